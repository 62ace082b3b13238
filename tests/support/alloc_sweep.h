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
  unsigned long allocations = 0; // made by a run without faults
  unsigned long aborted = 0;     // runs stopped by the assertion
  unsigned long fallback = 0;    // runs that sent {"Status": 4}
  unsigned long partial = 0;     // runs that sent other valid JSON
  unsigned long lost_key = 0;    // jansson dropped an object key: not JSON
  std::vector<std::string> problems;
};

enum class exhaustion {
  transient, // only the Nth allocation fails
  lasting,   // the Nth and every later one fail
};

// command runs the fault-injecting build; the reply comes from the data file
// fixture_content.
alloc_sweep sweep_allocations(
    const std::vector<std::string> &command, exhaustion mode,
    const std::string &fixture_content = "[one]\n[caf\xc3\xa9]\n[two]\n");

// Checks that out is a whole CGI response, its length exact, whose body is a
// JSON object; returns what is wrong, or "" if nothing.
std::string check_response(const std::string &out);

// The test's verdict on a sweep: it reached the assertion and the fallback
// reply, and every outcome was sound. With transient failures, jansson may
// also have dropped the "Groups" key once: its buffer grows inside it.
// Prints the counts for the test log.
void expect_sound(const alloc_sweep &sweep, exhaustion mode);

// Names for test listings: "transient", "lasting".
void PrintTo(exhaustion mode, std::ostream *out);

#endif
