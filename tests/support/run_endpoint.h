// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Runs an endpoint executable the way a web server would and collects what
// it wrote.
#ifndef TESTS_SUPPORT_RUN_ENDPOINT_H
#define TESTS_SUPPORT_RUN_ENDPOINT_H

#include "files.h"
#include "process_runner.h"

#include <string>
#include <vector>

using endpoint_run = process_result;
using endpoint_options = process_options;

// The command that runs an executable built for the target: the
// cross-compiling emulator, if any, and then the path.
std::vector<std::string> target_command(const std::string &executable);

// run_process for an endpoint. Linked with the platform's writer, whose
// header bytes are its own, the header block of out is rewritten in our
// writer's form (field names, CR LF); the body is never touched.
endpoint_run run_endpoint(std::vector<std::string> argv,
                          const endpoint_options &options = {});

// "Content-Type: application/json" CR LF "Content-Length: N" CR LF CR LF body
std::string cgi_response(const std::string &body);

#endif
