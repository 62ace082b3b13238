// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "cgi_response.h"

#include <cstdio>

// CR LF on every line: some servers (busybox httpd) pass the script's header
// bytes to the client unchanged.

int cgi_response_print_content_type(const char *media_type) {
  return std::printf("Content-Type: %s\r\n", media_type);
}

int cgi_response_print_content_length(size_t length) {
  return std::printf("Content-Length: %zu\r\n", length);
}

int cgi_response_print_crlf(void) {
  return std::fputs("\r\n", stdout) < 0 ? -1 : 2;
}

int cgi_response_vprint(const char *format, va_list args) {
  return std::vprintf(format, args);
}

int cgi_response_print(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int written = cgi_response_vprint(format, args);
  va_end(args);
  return written;
}
