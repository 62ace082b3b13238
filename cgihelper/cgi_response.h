// CGI response writer: header fields, the blank line and the body, written
// to standard output in the order the caller makes the calls.
//
// Every operation returns the number of bytes it handed to stdio, or a
// negative value if stdio refused them. Output is buffered and reaches the
// web server when the process exits, so a closed or full standard output
// shows up, if at all, only as that negative value.
#ifndef CGIHELPER_CGI_RESPONSE_H
#define CGIHELPER_CGI_RESPONSE_H

#include <cstdarg>
#include <cstddef>

// Writes "Content-Type: <media_type>" CR LF.
int cgi_response_print_content_type(const char *media_type);

// Writes "Content-Length: <length>" CR LF, the length in decimal.
int cgi_response_print_content_length(size_t length);

// Writes CR LF; after the header fields it ends the header block.
int cgi_response_print_crlf();

// Formats like printf and writes the result as body text, nothing added.
int cgi_response_print(const char *format, ...)
    __attribute__((format(printf, 1, 2)));
int cgi_response_vprint(const char *format, va_list args)
    __attribute__((format(printf, 1, 0)));

#endif
