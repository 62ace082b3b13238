/* SPDX-FileCopyrightText: 2026 The getgroups authors */
/* SPDX-License-Identifier: MIT */
/*
 * CGI response writer: header fields, the blank line and the body, written
 * to standard output in the order the caller makes the calls.
 *
 * The declarations of a C library: the endpoint links either this project's
 * writer (cgi_response.cpp) or the platform's own libcgihelper through them.
 *
 * Every operation returns the number of bytes it wrote or handed on, or a
 * negative value if the output refused them. A writer may buffer: a closed or
 * full standard output then shows up, if at all, only as that value.
 */
#ifndef CGIHELPER_CGI_RESPONSE_H
#define CGIHELPER_CGI_RESPONSE_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the content-type header field: "Content-Type: <media_type>". */
int cgi_response_print_content_type(const char *media_type);

/* Writes the content-length header field, the length in decimal. */
int cgi_response_print_content_length(size_t length);

/* Writes CR LF; after the header fields it ends the header block. */
int cgi_response_print_crlf(void);

/* Formats like printf and writes the result as body text, nothing added. */
int cgi_response_print(const char *format, ...)
    __attribute__((format(printf, 1, 2)));
int cgi_response_vprint(const char *format, va_list args)
    __attribute__((format(printf, 1, 0)));

#ifdef __cplusplus
}
#endif

#endif
