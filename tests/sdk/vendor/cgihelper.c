/* SPDX-FileCopyrightText: 2026 The getgroups authors */
/* SPDX-License-Identifier: MIT */
/* A vendor's libcgihelper as small as the endpoint allows: the four
 * functions it calls, through stdio. -DWITHOUT_CRLF leaves one out, as a
 * platform library that lacks it would. */
#include <stdarg.h>
#include <stdio.h>

#include "cgi_response.h"

int cgi_response_print_content_type(const char *media_type) {
  return printf("Content-Type: %s\r\n", media_type);
}

int cgi_response_print_content_length(size_t length) {
  return printf("Content-Length: %zu\r\n", length);
}

#ifndef WITHOUT_CRLF
int cgi_response_print_crlf(void) {
  return printf("\r\n");
}
#endif

int cgi_response_print(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int written = vprintf(format, args);
  va_end(args);
  return fflush(stdout) == 0 ? written : -1;
}
