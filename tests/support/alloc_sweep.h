// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Runs the fault-injecting endpoint build once per jansson allocation of a
// small reply, making that allocation fail (alone, or with all after it), and
// checks each outcome.
#ifndef TESTS_ALLOC_SWEEP_H
#define TESTS_ALLOC_SWEEP_H

#include "run_endpoint.h"

#include <ostream>
#include <string>
#include <vector>

struct alloc_sweep {
  unsigned long allocations = 0;   // made by a run without faults
  unsigned long aborted = 0;       // stopped by SIGABRT before any output
  unsigned long fallback = 0;      // sent {"Status": 4}, its length exact
  unsigned long whole = 0;         // sent the reply of a run without faults
  std::string outcomes;            // one letter a run: A, F, W or ? (a problem)
  std::vector<std::string> bodies; // every body sent, sound or not
  std::vector<std::string> problems;
};

enum class exhaustion {
  transient, // only the Nth allocation fails
  lasting,   // the Nth and every later one fail
};

// command runs the fault-injecting build on a data file of fixture_content,
// whose reply without faults has the body clean_body. The default holds a
// name that is not valid UTF-8, so that a refused name and a failed
// allocation meet in one sweep.
alloc_sweep sweep_allocations(
    const std::vector<std::string> &command, exhaustion mode,
    const std::string &fixture_content =
        "[one]\n[caf\xc3\xa9]\n[bad\xff]\n[two]\n",
    const std::string &clean_body =
        "{\"Status\": 0, \"Groups\": [\"one\", \"caf\xc3\xa9\", \"two\"]}");

// The test's verdict on a sweep: it reached both the abort and the fallback
// reply, and every run ended in one of the three sound ways. Prints the
// counts for the test log.
void expect_sound(const alloc_sweep &sweep);

// Names for test listings: "transient", "lasting".
void PrintTo(exhaustion mode, std::ostream *out);

#endif
