// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "cgi_response.h"
#include "owned.h"
#include "reply.h"

#include <csignal>
#include <cstdio>
#include <cstring>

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

} // namespace

int main() {
  // A client that goes away must not kill us mid-write: the failed write is
  // ignored like any other and we still exit 0.
  std::signal(SIGPIPE, SIG_IGN);
  // A failed GLib assertion also prints "Bail out! ..." through g_print; on
  // standard output the web server would take it for our response.
  g_set_print_handler(print_to_stderr);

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
