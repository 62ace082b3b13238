// SPDX-License-Identifier: MIT
// What the tests know of each web server kind, in one table. Adding a kind
// is a row here and, where the server reads one, a template in conf/.
#ifndef WEBSERVER_SERVER_KINDS_H
#define WEBSERVER_SERVER_KINDS_H

#include <cstddef>

enum class server_kind {
  lighttpd,
  busybox,
  nginx_fcgiwrap,
  apache,                 // event MPM with mod_cgid, as Debian enables it
  apache_trusting_length, // the same, keeping the CGI's Content-Length
  civetweb,
};

// What the server does to the endpoint's Content-Length.
enum class length_handling {
  kept,   // sent as the endpoint wrote it
  framed, // dropped; the server frames the body itself (Apache by default:
          // chunked over HTTP/1.1, a length it counts over HTTP/1.0 when the
          // whole output came at once, none for HEAD)
};

// Up to this many words of a command line; unused ones are null.
// Placeholders: @PORT@, @SITE@ (holds cgi-bin/), @WORK@ (the server's own
// files), @CONF@ (the template's output), @LIGHTTPD_SETUP@ and
// @APACHE_SETUP@ (the server setups the package ships, which the templates
// include).
constexpr std::size_t max_words = 10;
using command_words = const char *const[max_words];

struct server_traits {
  server_kind kind;
  const char *name; // for test names and messages
  length_handling length;
  // Closes every connection after its reply without saying so (no
  // "Connection: close"), so that a client which keeps connections for
  // reuse now and then sends a request on a dead one: such loads open a
  // fresh connection per request.
  bool closes_unannounced;
  // The largest request body the server takes, in bytes, or -1 for no
  // limit. The endpoint reads no body, and some servers fail a request whose
  // body the program leaves unread once it outgrows a pipe (fcgiwrap,
  // civetweb), or at random (Apache's mod_cgid, whose socket carrying the
  // body is reset by the program's exit; the setup drops bodies in Apache
  // with mod_sed, which holds a line of one in memory, up to 1 MiB).
  long body_limit;
  // What a larger body gets: 413 where the setup refuses it, or the status
  // of the server's own failure.
  int over_limit_status;
  // Requests at once in a load; busybox httpd listens with a backlog of 9.
  int load_parallel;
  // Ends with SIGKILL a CGI run whose client has gone, before the run can
  // end on its own.
  bool kills_cgi_runs;
  const char *conf_template; // file in conf/, or null
  command_words command;
  // A process the server passes requests to, and the socket it listens on
  // (nginx's FastCGI peer), started first with umask 0 so that the server's
  // workers, which may run as another user, can connect.
  command_words helper;
  const char *helper_socket;
};

// clang-format off
inline constexpr server_traits server_table[] = {
  // kind, name,
  //   length, closes_unannounced, body_limit, over_limit_status,
  //   load_parallel, kills_cgi_runs, conf_template,
  //   command,
  //   helper, helper_socket
  {server_kind::lighttpd, "lighttpd",
     length_handling::kept, false, -1, 0,
     16, false, "lighttpd.conf.in",
     {"lighttpd", "-D", "-f", "@CONF@"},
     {}, nullptr},
  {server_kind::busybox, "busybox_httpd",
     length_handling::kept, true, -1, 0,
     8, false, nullptr,
     {"busybox", "httpd", "-f", "-p", "127.0.0.1:@PORT@", "-h", "@SITE@"},
     {}, nullptr},
  {server_kind::nginx_fcgiwrap, "nginx_fcgiwrap",
     length_handling::kept, false, 16 * 1024, 413,
     16, false, "nginx.conf.in",
     {"nginx", "-p", "@WORK@", "-c", "@CONF@", "-e", "@WORK@/server.log"},
     {"fcgiwrap", "-c", "16", "-s", "unix:@WORK@/fcgiwrap.sock"},
     "@WORK@/fcgiwrap.sock"},
  {server_kind::apache, "apache",
     length_handling::framed, false, 1024 * 1024, 413,
     16, false, "apache.conf.in",
     {"/usr/sbin/apache2", "-DFOREGROUND", "-f", "@CONF@"},
     {}, nullptr},
  {server_kind::apache_trusting_length, "apache_trusting_length",
     length_handling::kept, false, 1024 * 1024, 413,
     16, false, "apache.conf.in",
     {"/usr/sbin/apache2", "-DFOREGROUND", "-DTRUST_LENGTH", "-f", "@CONF@"},
     {}, nullptr},
  {server_kind::civetweb, "civetweb",
     length_handling::kept, true, 64 * 1024, 500,
     16, true, "civetweb.conf.in",
     {"civetweb", "@CONF@"},
     {}, nullptr},
};
// clang-format on

constexpr std::size_t server_kind_count =
    sizeof server_table / sizeof server_table[0];

// The table is indexed by the kind.
constexpr bool table_in_kind_order() {
  for (std::size_t i = 0; i < server_kind_count; ++i)
    if (static_cast<std::size_t>(server_table[i].kind) != i)
      return false;
  return true;
}
static_assert(table_in_kind_order(), "server_table rows out of kind order");

inline const server_traits &traits(server_kind kind) {
  return server_table[static_cast<std::size_t>(kind)];
}

#endif
