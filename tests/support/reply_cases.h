// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Data files and the reply body the endpoint must send for each.
#ifndef TESTS_REPLY_CASES_H
#define TESTS_REPLY_CASES_H

#include "run_endpoint.h"

#include <ostream>
#include <string>
#include <vector>

enum class data_file {
  missing,
  regular,
  directory,
  unreadable,
  fifo,         // opening it for reading waits for a writer
  link_to_fifo, // the same through a symbolic link
  device,       // a symbolic link to /dev/zero, which never ends
  dangling,     // a symbolic link to nothing
};

struct reply_case {
  const char *name;
  data_file kind;
  std::string content;
  std::string body;
};

// Names for test listings instead of the parameter's bytes.
void PrintTo(const reply_case &c, std::ostream *out);
void PrintTo(output_sink sink, std::ostream *out);

extern const std::string not_loaded_body; // {"Status": 4}
extern const std::string no_groups_body;  // {"Status": 0, "Groups": []}

const std::vector<reply_case> &reply_cases();

std::string twenty_groups_file();
std::string twenty_groups_body();

// Standard outputs that refuse the response: reader gone, full, closed.
extern const output_sink failing_outputs[3];

// Runs command in a folder with a 20-group data file, output going to sink.
endpoint_run run_with_failing_output(const std::vector<std::string> &command,
                                     output_sink sink);

// Makes the case's data file as "data.conf" in dir and sets the options to
// run the endpoint there (as root, without the capabilities that would let
// it read an unreadable file).
void prepare(const reply_case &c, const scratch_dir &dir,
             endpoint_options &options);

#endif
