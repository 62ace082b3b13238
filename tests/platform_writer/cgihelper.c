/* SPDX-FileCopyrightText: 2026 The getgroups authors */
/* SPDX-License-Identifier: MIT */
/* An independent CGI response writer with the platform library's C ABI. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* Writes a CGI response straight to descriptor 1 with no stdio buffer, so bytes leave in the order
   of the calls. Everything that takes a format, the two header functions included, meets in
   write_formatted, which builds the whole text before it hands it to write_all; the bare line end
   goes to write_all directly. Each call returns the byte count or -1. */
#define EXPORT __attribute__((visibility("default")))

/* Every byte, across short writes and signals; -1 on the first failure. */
static int write_all(const char *bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(STDOUT_FILENO, bytes + done, count - done);
    if (n < 0 && errno == EINTR)
      continue;
    /* A return of 0 counts as failure too, since retrying it could spin for ever. */
    if (n <= 0)
      return -1;
    done += (size_t)n;
  }
  return (int)count;
}

static int write_formatted(const char *format, va_list args) {
  char small[256];
  va_list again;
  /* The first vsnprintf uses up args, so a second pass needs a copy taken beforehand. A length of
     255 fits small with its terminator; 256 goes to the heap. */
  va_copy(again, args);
  int length = vsnprintf(small, sizeof small, format, args);
  int result = -1;
  if (length >= 0 && (size_t)length < sizeof small) {
    result = write_all(small, (size_t)length);
  } else if (length >= 0) {
    char *large = malloc((size_t)length + 1);
    if (large != NULL) {
      vsnprintf(large, (size_t)length + 1, format, again);
      result = write_all(large, (size_t)length);
      free(large);
    }
  }
  va_end(again);
  return result;
}

EXPORT int cgi_response_print(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int result = write_formatted(format, args);
  va_end(args);
  return result;
}

EXPORT int cgi_response_print_content_type(const char *media_type) {
  return cgi_response_print("content-type: %s\n", media_type);
}

EXPORT int cgi_response_print_content_length(size_t length) {
  return cgi_response_print("content-length: %zu\n", length);
}

EXPORT int cgi_response_print_crlf(void) {
  return write_all("\r\n", 2);
}

EXPORT int cgi_response_vprint(const char *format, va_list args) {
  return write_formatted(format, args);
}
