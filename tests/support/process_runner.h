// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Runs a program to its end and collects what it wrote: curl, scripts, the
// endpoint itself (see run_endpoint.h for the endpoint as a server runs it).
#ifndef TESTS_SUPPORT_PROCESS_RUNNER_H
#define TESTS_SUPPORT_PROCESS_RUNNER_H

#include <functional>
#include <string>
#include <vector>

enum class output_sink {
  capture,       // a pipe we read to the end
  reader_gone,   // a pipe whose reader is already gone
  dev_full,      // /dev/full: every write fails with ENOSPC
  stdout_closed, // descriptor 1 not open at all
};

struct process_result {
  int wait_status = 0; // as waitpid gives it
  std::string out;     // standard output as written
  std::string err;

  bool exited_zero() const;
  int exit_code() const;        // -1 when a signal ended it
  std::string describe() const; // for failure messages
};

struct process_options {
  std::string working_dir = ".";
  output_sink sink = output_sink::capture;
  std::vector<std::string> env; // NAME=value added to the environment
  // Runs in the child just before exec; _exit(77) from it means the
  // environment can't be made and the test should be skipped.
  std::function<void()> child_setup;
};

// Starts argv (searched on PATH) with SIGPIPE at its default, as a web
// server starts a CGI program, and waits for it.
process_result run_process(std::vector<std::string> argv,
                           const process_options &options = {});

#endif
