// SPDX-License-Identifier: MIT
// The requests every server must answer with the same reply: the endpoint
// reads nothing of them.
#ifndef TESTS_SUPPORT_REQUESTS_H
#define TESTS_SUPPORT_REQUESTS_H

#include <cstddef>
#include <string>
#include <vector>

struct request_case {
  const char *name;
  std::vector<std::string> curl_args; // method, body
  std::string query;                  // appended to the endpoint's URL
  bool head;                          // no body comes back
  size_t body_size;                   // of the request
};

const std::vector<request_case> &request_cases();

#endif
