// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Every reply the endpoint gives in the black-box cases, and under memory
// failing at each allocation, meets the OpenAPI contract's schema, checked by
// a real JSON Schema validator.
#include "alloc_sweep.h"
#include "reply_cases.h"
#include "run_endpoint.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(contract, every_reply_meets_the_openapi_schema) {
  scratch_dir replies;
  std::ofstream out(replies.file("replies.jsonl"), std::ios::binary);
  for (const reply_case &c : reply_cases()) {
    scratch_dir dir;
    endpoint_options options;
    std::vector<std::string> command = target_command(TEST_ENDPOINT);
    prepare(c, dir, options);
    endpoint_run run = run_endpoint(command, options);
    ASSERT_TRUE(run.exited_zero()) << c.name << ": " << run.describe();
    size_t end = run.out.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << c.name << ": " << run.out;
    out << run.out.substr(end + 4) << '\n';
  }
  for (exhaustion mode : {exhaustion::transient, exhaustion::lasting}) {
    alloc_sweep sweep =
        sweep_allocations(target_command(TEST_FAULTS_ENDPOINT), mode);
    ASSERT_FALSE(sweep.bodies.empty());
    for (const std::string &body : sweep.bodies)
      out << body << '\n';
  }
  out.close();

  process_result check =
      run_process({"/usr/bin/python3", CHECK_REPLIES, OPENAPI_YAML,
                   replies.file("replies.jsonl")});
  EXPECT_TRUE(check.exited_zero()) << check.out << check.err;
  std::printf("%s", check.out.c_str());
}

} // namespace
