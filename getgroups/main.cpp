// SPDX-FileCopyrightText: 2026 The getgroups authors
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
#include <ctime>
#include <poll.h>
#include <sys/stat.h>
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

// How long a body may take. The reply never depends on the body; it is
// read only because a server that can't hand a body over may drop the reply
// (its write to a full pipe fails, or it gives up on the request). So it is
// read whatever its size, as far as the server lets it through (its own
// body limit), but a client that stalls or drags does not hold the process:
// past either bound we stop reading and reply.
constexpr int body_idle_ms = 10 * 1000;           // no byte for this long
constexpr std::int64_t body_total_ms = 30 * 1000; // the whole body

// CONTENT_LENGTH as RFC 3875 4.2 writes it, decimal digits only; false for
// anything else: empty, a sign, blanks or a value past 64 bits.
bool parse_length(const char *text, std::uint64_t *length) {
  if (*text == '\0')
    return false;
  std::uint64_t value = 0;
  for (const char *c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9')
      return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(*c - '0');
    if (value > (UINT64_MAX - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  *length = value;
  return true;
}

// How much of standard input is the body. Without CONTENT_LENGTH a body may
// still come: Apache and civetweb pass a chunked one on as it arrives, with
// Transfer-Encoding alone, and end it with end of file. A CONTENT_LENGTH
// that is no length announces no body we could trust.
std::uint64_t body_to_read() {
  if (const char *text = std::getenv("CONTENT_LENGTH")) {
    std::uint64_t length = 0;
    return parse_length(text, &length) ? length : 0;
  }
  return std::getenv("HTTP_TRANSFER_ENCODING") != nullptr ? UINT64_MAX : 0;
}

std::int64_t now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads and drops the body, never a byte past it: what follows on standard
// input is not ours. Stops early at end of file, on any error but an
// interrupted call, and past the time bounds; a short body is the server's
// business.
void drop_request_body() {
  std::uint64_t left = body_to_read();
  if (left == 0)
    return;
  const std::int64_t deadline = now_ms() + body_total_ms;
  // Static: its pages are touched only when a body comes.
  static char buffer[65536];
  while (left > 0) {
    const std::int64_t time_left = deadline - now_ms();
    if (time_left <= 0)
      break;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(
        &in, 1,
        time_left < body_idle_ms ? static_cast<int>(time_left) : body_idle_ms);
    if (ready == 0)
      break;
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    // Readable, at its end, or broken: the read tells which.
    const size_t want =
        left < sizeof buffer ? static_cast<size_t>(left) : sizeof buffer;
    const ssize_t got = read(STDIN_FILENO, buffer, want);
    if (got > 0)
      left -= static_cast<std::uint64_t>(got);
    else if (got == 0 || errno != EINTR)
      break;
  }
}

// Opening a FIFO (or some devices) for reading blocks until a writer comes,
// and GLib opens the data file before it checks what it is; so anything but
// a regular file, through any links, is refused before the load.
bool is_regular_file(const char *path) {
  struct stat status {};
  return stat(path, &status) == 0 && S_ISREG(status.st_mode);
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
    if (is_regular_file(GETGROUPS_DATA_FILE) &&
        g_key_file_load_from_file(key_file.get(), GETGROUPS_DATA_FILE,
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
