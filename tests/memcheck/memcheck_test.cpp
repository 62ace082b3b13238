// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// The endpoint under valgrind's memcheck on every path: each reply case, each
// output fault and each allocation failure that does not abort. Any error or
// block definitely or indirectly lost fails the run.
#include "alloc_sweep.h"
#include "reply_cases.h"
#include "run_endpoint.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int memcheck_error = 99;

std::vector<std::string> under_memcheck(const char *executable) {
  // Configuring found it; a run without it would say only "exit status 127".
  if (access(VALGRIND, X_OK) != 0)
    throw std::runtime_error(
        std::string(VALGRIND) +
        " is missing: install the Debian package valgrind");
  return {VALGRIND,
          "--quiet",
          "--error-exitcode=" + std::to_string(memcheck_error),
          "--leak-check=full",
          "--show-leak-kinds=definite,indirect",
          "--errors-for-leak-kinds=definite,indirect",
          executable};
}

class memcheck : public testing::TestWithParam<reply_case> {};

TEST_P(memcheck, clean_reply) {
  scratch_dir dir;
  endpoint_options options;
  std::vector<std::string> command = under_memcheck(TEST_ENDPOINT);
  prepare(GetParam(), dir, options);
  endpoint_run run = run_endpoint(command, options);
  EXPECT_TRUE(run.exited_zero()) << run.describe();
  EXPECT_EQ(run.out, cgi_response(GetParam().body));
}

INSTANTIATE_TEST_SUITE_P(cases, memcheck, testing::ValuesIn(reply_cases()),
                         testing::PrintToStringParamName());

class memcheck_output : public testing::TestWithParam<output_sink> {};

TEST_P(memcheck_output, clean_when_output_fails) {
  endpoint_run run =
      run_with_failing_output(under_memcheck(TEST_ENDPOINT), GetParam());
  EXPECT_TRUE(run.exited_zero()) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(sinks, memcheck_output,
                         testing::ValuesIn(failing_outputs),
                         testing::PrintToStringParamName());

class memcheck_alloc_failure : public testing::TestWithParam<exhaustion> {};

TEST_P(memcheck_alloc_failure, clean_at_every_allocation) {
  expect_sound(
      sweep_allocations(under_memcheck(TEST_FAULTS_ENDPOINT), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(modes, memcheck_alloc_failure,
                         testing::Values(exhaustion::transient,
                                         exhaustion::lasting),
                         testing::PrintToStringParamName());

} // namespace
