// SPDX-License-Identifier: MIT
// The requests every server must answer with the same reply: the endpoint
// reads nothing of them. They are the table in requests.json, which the
// installed package's test reads too.
#ifndef TESTS_SUPPORT_REQUESTS_H
#define TESTS_SUPPORT_REQUESTS_H

#include <cstddef>
#include <string>
#include <vector>

struct request_case {
  std::string name;
  std::vector<std::string> curl_args; // with the body's file, if it has one
  bool head;                          // no body comes back
  size_t body_size;                   // of the request
};

// The table's rows, in its order; their bodies are files that last as long
// as the program. Throws if the table can't be read.
const std::vector<request_case> &request_cases();

#endif
