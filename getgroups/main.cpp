// SPDX-License-Identifier: MIT
#include "cgi_response.h"
#include "owned.h"
#include "reply.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#ifndef GETGROUPS_DATA_FILE
#error "GETGROUPS_DATA_FILE must name the data file"
#endif

namespace {

// Sent when the data file does not load, and when memory ran out while the
// reply was built or encoded. Static: never released.
const char fallback_reply[] = "{\"Status\": 4}";

void print_to_stderr(const gchar *text) {
  std::fputs(text, stderr);
}

// The most of a body we read. The reply never depends on the body; it is
// read only because a server that can't hand a body over may drop the reply
// (its write to a full pipe fails, or it gives up on the request). The cap
// bounds what one process reads whatever the header says; a server limit
// below it (nginx's client_max_body_size, Apache's LimitRequestBody) is
// what keeps larger bodies away.
constexpr std::uint64_t body_cap = 16 * 1024 * 1024;

// CONTENT_LENGTH as RFC 3875 4.2 writes it, decimal digits only. Anything
// else (empty, a sign, blanks, a value past 64 bits) announces no body we
// could trust, so none is read.
std::uint64_t announced_body_length() {
  const char *text = std::getenv("CONTENT_LENGTH");
  if (text == nullptr || *text == '\0')
    return 0;
  std::uint64_t length = 0;
  for (const char *c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9')
      return 0;
    const std::uint64_t digit = static_cast<std::uint64_t>(*c - '0');
    if (length > (UINT64_MAX - digit) / 10)
      return 0;
    length = length * 10 + digit;
  }
  return length;
}

// Reads and drops the announced body, never a byte past it: what follows on
// standard input is not ours. Stops early at end of file or on any error but
// an interrupted read; a short body is the server's business.
void drop_request_body() {
  std::uint64_t left = announced_body_length();
  if (left > body_cap)
    left = body_cap;
  // Static: its pages are touched only when a body comes.
  static char buffer[65536];
  while (left > 0) {
    const size_t want =
        left < sizeof buffer ? static_cast<size_t>(left) : sizeof buffer;
    const ssize_t got = read(STDIN_FILENO, buffer, want);
    if (got > 0)
      left -= static_cast<std::uint64_t>(got);
    else if (got == 0 || errno != EINTR)
      break;
  }
}

} // namespace

int main() {
  // A client that goes away must not kill us mid-write: the failed write is
  // ignored like any other and we still exit 0.
  std::signal(SIGPIPE, SIG_IGN);
  // A failed GLib assertion also prints "Bail out! ..." through g_print; on
  // standard output the web server would take it for our response.
  g_set_print_handler(print_to_stderr);
  // Before any file is opened: were standard input closed, the data file
  // would get descriptor 0 and be taken for the body.
  drop_request_body();

  GUniquePtr<gchar> encoded;
  {
    GUniquePtr<GKeyFile> key_file(g_key_file_new());
    if (g_key_file_load_from_file(key_file.get(), GETGROUPS_DATA_FILE,
                                  G_KEY_FILE_NONE, nullptr))
      encoded.reset(create_json_reply(key_file.get()));
  }
  const char *reply = encoded ? encoded.get() : fallback_reply;

  cgi_response_print_content_type("application/json");
  cgi_response_print_content_length(std::strlen(reply));
  cgi_response_print_crlf();
  cgi_response_print("%s", reply);
  return 0;
}
