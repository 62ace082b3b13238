/* SPDX-FileCopyrightText: 2026 The getgroups authors */
/* SPDX-License-Identifier: MIT */
/* A vendor's writer header: the four functions, no vprint. */
#ifndef VENDOR_CGI_RESPONSE_H
#define VENDOR_CGI_RESPONSE_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
int cgi_response_print_content_type(const char *media_type);
int cgi_response_print_content_length(size_t length);
int cgi_response_print_crlf(void);
int cgi_response_print(const char *format, ...);
#ifdef __cplusplus
}
#endif
#endif
