// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Validates each CycloneDX 1.6 JSON document named on the command line with
// the CycloneDX project's own library (its strict JSON schema); prints the
// errors of each that fails, and exits 1 if any did.
'use strict';
const fs = require('fs');
const { Spec, Validation } = require('@cyclonedx/cyclonedx-library');

async function main(files) {
  const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot6);
  let failed = false;
  for (const file of files) {
    const errors = await validator.validate(fs.readFileSync(file, 'utf8'));
    if (errors === null) {
      console.log(`valid: ${file}`);
    } else {
      failed = true;
      console.log(`invalid: ${file}\n${JSON.stringify(errors, null, 2)}`);
    }
  }
  return failed ? 1 : 0;
}

main(process.argv.slice(2)).then((status) => { process.exitCode = status; },
  (error) => { console.error(error); process.exitCode = 2; });
