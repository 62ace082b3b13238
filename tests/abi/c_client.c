/* SPDX-FileCopyrightText: 2026 The getgroups authors */
/* SPDX-License-Identifier: MIT */
/* A C program of the platform's kind, built against the writer's header as
 * C99 with warnings as errors: the header must stay plain C. */
#include "cgi_response.h"

#include <stdarg.h>
#include <string.h>

/* A platform's writer needs only the four functions the endpoint calls;
 * where the library has cgi_response_vprint, it is used too. */
#ifdef WRITER_HAS_VPRINT
static int print_body(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int written = cgi_response_vprint(format, args);
  va_end(args);
  return written;
}
#else
#define print_body cgi_response_print
#endif

int main(void) {
  const char *body = "{\"from\": \"C\", \"percent\": \"100%\"}";
  cgi_response_print_content_type("application/json");
  cgi_response_print_content_length(strlen(body));
  cgi_response_print_crlf();
  cgi_response_print("%s", "{\"from\": \"C\", ");
  print_body("%s", "\"percent\": \"100%\"}");
  return 0;
}
