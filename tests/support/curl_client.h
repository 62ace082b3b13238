// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// HTTP requests through the curl command, and what came back, split into
// the parts the tests compare.
#ifndef TESTS_SUPPORT_CURL_CLIENT_H
#define TESTS_SUPPORT_CURL_CLIENT_H

#include <string>
#include <vector>

struct http_response {
  std::string status_line; // "HTTP/1.1 200 OK", without CR LF
  int status = 0;          // 200; 0 when curl got no response
  std::string content_type;
  std::string content_length;    // as sent; empty when absent
  std::string transfer_encoding; // "chunked" when the server framed the body
  std::string body;
  std::string raw;

  // Whether Content-Length is present and equals the body's byte count.
  bool length_exact() const;
};

// Splits what `curl -i` wrote for one transfer.
http_response parse_response(const std::string &raw);

// One request: curl -i with extra arguments (method, data...) and url.
// An empty status line means curl got no response; error says why.
http_response fetch(const std::string &url,
                    const std::vector<std::string> &curl_args = {},
                    std::string *error = nullptr);

// count GET requests, parallel at once, in one curl process; every
// transfer's response is kept in folder. Returns them in request order;
// curl_error gets what curl said about failed transfers.
// fresh_connections: a new connection for each request, for servers that
// close every connection after the reply without saying so (busybox httpd).
// curl would keep such a connection for the next request, which then meets
// a reset, and its retry may take another dead one from its pool
// ("Connection died, tried 5 times before giving up", exit 55). So each
// request asks for the close ("Connection: close"), which the endpoint
// never reads.
std::vector<http_response> fetch_many(const std::string &url, int count,
                                      int parallel, const std::string &folder,
                                      int *curl_exit = nullptr,
                                      bool fresh_connections = false,
                                      std::string *curl_error = nullptr);

// Runs curl with the given arguments; returns its exit status.
int run_curl(const std::vector<std::string> &args);

#endif
