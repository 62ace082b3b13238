// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "alloc_sweep.h"

#include "reply_cases.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>

// Runs the endpoint once without faults to learn how many allocations a reply takes, then once for
// each of them with that one set to fail, and sorts each ending into abort, fallback, whole reply
// or problem. The clean run comes first because its count bounds the loop and its output is the
// yardstick for a whole reply. Sweeping asserts nothing itself; expect_sound turns the collected
// counts and problems into test failures.
alloc_sweep sweep_allocations(const std::vector<std::string> &command,
                              exhaustion mode,
                              const std::string &fixture_content,
                              const std::string &clean_body) {
  alloc_sweep sweep;
  scratch_dir dir;
  dir.write("data.conf", fixture_content);
  endpoint_options options;
  options.working_dir = dir.path();
  options.env = {"GETGROUPS_COUNT_ALLOC=1"};
  endpoint_run clean = run_endpoint(command, options);
  if (!clean.exited_zero() || clean.out != cgi_response(clean_body) ||
      std::sscanf(clean.err.c_str(), "jansson allocations: %lu",
                  &sweep.allocations) != 1) {
    sweep.problems.push_back("run without faults: " + clean.describe());
    return sweep;
  }

  // Memory that runs out may stop the endpoint before it writes, or give the
  // fallback reply; any other answer than the whole reply is a failure
  // reported as something else.
  for (unsigned long n = 1; n <= sweep.allocations; ++n) {
    // Assigning replaces the counting variable, so these runs don't ask for the count report. For
    // n = 3 the value is "3" when transient and "3+" when lasting.
    options.env = {"GETGROUPS_FAIL_ALLOC=" + std::to_string(n) +
                   (mode == exhaustion::lasting ? "+" : "")};
    endpoint_run run = run_endpoint(command, options);
    bool aborted =
        WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == SIGABRT;
    char outcome = '?';
    // An abort is sound only with nothing on standard output and some message on standard error.
    if (aborted && run.out.empty() && !run.err.empty()) {
      ++sweep.aborted;
      outcome = 'A';
    } else if (run.exited_zero() && run.out == cgi_response(not_loaded_body)) {
      ++sweep.fallback;
      outcome = 'F';
    } else if (run.exited_zero() && run.out == clean.out) {
      ++sweep.whole;
      outcome = 'W';
    } else {
      sweep.problems.push_back("allocation " + std::to_string(n) + ": " +
                               run.describe() + "; stdout: " + run.out);
    }
    // One letter a run, so the letter at index n - 1 belongs to allocation n.
    sweep.outcomes += outcome;
    // A run that sent no complete head, such as a sound abort, adds no body, so bodies can be
    // shorter than outcomes.
    size_t body = run.out.find("\r\n\r\n");
    if (body != std::string::npos)
      sweep.bodies.push_back(run.out.substr(body + 4));
  }
  return sweep;
}

void expect_sound(const alloc_sweep &sweep) {
  ASSERT_GT(sweep.allocations, 0u);
  EXPECT_GT(sweep.aborted, 0u) << "the document's own allocation never failed";
  EXPECT_GT(sweep.fallback, 0u) << "no failure after it gave the fallback";
  for (const std::string &problem : sweep.problems)
    ADD_FAILURE() << problem;
  std::printf("%lu allocations: %lu aborted, %lu fallback, %lu whole reply "
              "(%s)\n",
              sweep.allocations, sweep.aborted, sweep.fallback, sweep.whole,
              sweep.outcomes.c_str());
}

void PrintTo(exhaustion mode, std::ostream *out) {
  *out << (mode == exhaustion::transient ? "transient" : "lasting");
}
