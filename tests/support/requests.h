// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// The requests every server must answer with the same reply: the endpoint
// reads nothing of them. They are the table in requests.json, which the
// installed package's test reads too.
#ifndef TESTS_SUPPORT_REQUESTS_H
#define TESTS_SUPPORT_REQUESTS_H

#include "curl_client.h"

#include <gtest/gtest.h>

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

// Other spellings of the endpoint's URL that a server may map to it: path
// info, encoded slashes and letters, a query, doubled slashes and dot
// segments. A setup that applies to the endpoint must apply to all of them.
struct endpoint_url {
  const char *name;
  const char *path;  // sent as it is (curl --path-as-is)
  bool every_server; // maps it to the endpoint; others may refuse it
};

const std::vector<endpoint_url> &endpoint_urls();

// The curl arguments that ask for a byte range of a URL sent as it is.
std::vector<std::string> range_request();

// What a range request to url.path must get: the endpoint's whole reply
// (200, JSON, body; length_kept: its Content-Length; otherwise any
// Content-Length sent is exact), or, where not every server maps the URL to
// the endpoint, the server's own 403 or 404.
testing::AssertionResult whole_reply_or_refused(const http_response &response,
                                                const endpoint_url &url,
                                                const std::string &body,
                                                bool length_kept);

#endif
