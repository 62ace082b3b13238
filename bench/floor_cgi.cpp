// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// The cheapest CGI program with the endpoint's response shape: a constant
// 27-byte reply behind the same header fields, linked statically. The
// benchmark measures the endpoint against it.
#include "cgi_response.h"

#include <cstring>

int main() {
  static const char reply[] = "{\"Status\": 0, \"Groups\": []}";
  cgi_response_print_content_type("application/json");
  cgi_response_print_content_length(std::strlen(reply));
  cgi_response_print_crlf();
  cgi_response_print("%s", reply);
  return 0;
}
