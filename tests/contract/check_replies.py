#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
"""Checks replies against the OpenAPI contract's reply schema (JSON Schema
Draft 2020-12): every reply in REPLIES (one JSON document a line) must pass,
and replies that break the contract must fail, so the schema can't be
vacuous. Also checks that the path offers GET, HEAD and POST.

Usage: check_replies.py OPENAPI_YAML REPLIES
"""
import json
import sys
import warnings

try:
    import jsonschema
    import yaml
except ImportError as e:
    sys.exit(f"FAIL: {e}: install the Debian packages python3-jsonschema "
             "and python3-yaml")

PATH = "/cgi-bin/getgroups.cgi"

# The first and the "no Status" entries are what a reply built while memory
# ran out could look like, if the endpoint sent it.
BROKEN = [
    ('status 0 without Groups', '{"Status": 0}'),
    ('status 4 with Groups', '{"Status": 4, "Groups": []}'),
    ('status 6 with Groups', '{"Status": 6, "Groups": ["a"]}'),
    ('unknown status', '{"Status": 5}'),
    ('status as a string', '{"Status": "0", "Groups": []}'),
    ('status as a boolean', '{"Status": false, "Groups": []}'),
    ('a number in Groups', '{"Status": 0, "Groups": ["a", 1]}'),
    ('Groups not an array', '{"Status": 0, "Groups": "a"}'),
    ('an extra member', '{"Status": 0, "Groups": [], "Count": 0}'),
    ('an extra member beside status 4', '{"Status": 4, "Error": "x"}'),
    ('no Status', '{"Groups": []}'),
    ('not an object', '[0]'),
]


def main(openapi_path, replies_path):
    with open(openapi_path, encoding="utf-8") as f:
        document = yaml.safe_load(f)
    assert document["openapi"].startswith("3.1"), document["openapi"]
    methods = set(document["paths"][PATH])
    missing = {"get", "head", "post"} - methods
    if missing:
        sys.exit(f"FAIL: {PATH} lacks {sorted(missing)}")

    schema = document["components"]["schemas"]["Reply"]
    jsonschema.Draft202012Validator.check_schema(schema)
    # $refs point into the whole OpenAPI document. Debian 12's jsonschema
    # (4.10) resolves them with RefResolver, which newer ones deprecate.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    resolver = jsonschema.RefResolver.from_schema(document)
    validator = jsonschema.Draft202012Validator(schema, resolver=resolver)

    failures = 0
    with open(replies_path, encoding="utf-8") as f:
        replies = [line.rstrip("\n") for line in f if line.strip()]
    # The contract's own examples must meet it too.
    examples = document["components"]["responses"]["Reply"]["content"][
        "application/json"]["examples"]
    replies += [json.dumps(e["value"]) for e in examples.values()]
    for text in replies:
        errors = list(validator.iter_errors(json.loads(text)))
        if errors:
            failures += 1
            print(f"FAIL: a real reply breaks the contract: {text}: "
                  f"{errors[0].message}")
    for what, text in BROKEN:
        if validator.is_valid(json.loads(text)):
            failures += 1
            print(f"FAIL: the schema accepts {what}: {text}")
    print(f"{len(replies)} real replies checked, {len(BROKEN)} broken ones "
          f"rejected" if failures == 0 else f"{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
