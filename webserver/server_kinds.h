// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// What the tests know of each web server kind, in one table. Adding a kind
// takes, besides the enumerator and its row here (the static_asserts below
// hold those two together, nothing checks the rest):
//  - a template in conf/, where the server reads a configuration file;
//  - its program and Debian package in tests/e2e/CMakeLists.txt's
//    e2e_tools, so that a configure without it says what to install, and
//    the command's first word runs by the path found there;
//  - that package in scripts/install-deps.sh's test set;
//  - the kind's name in docs/testing.md's e2e label, README.md's layout
//    and docs/deploy.md's setups (with packaging/README.Debian.in's list).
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
  count, // not a kind: how many there are, so that each must have a row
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
  // The largest request body the server lets through, by its own default
  // or the package's setup, in bytes, or -1 for none that the tests reach; a
  // larger one gets a prompt 413 before the endpoint runs (nginx's
  // client_max_body_size, 1 MiB; lighttpd's max-request-size, 16 MiB).
  long body_limit;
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
// Each field named where it is set, as the struct declares them.
inline constexpr server_traits server_table[] = {
  {/*kind=*/server_kind::lighttpd, /*name=*/"lighttpd",
   /*length=*/length_handling::kept, /*closes_unannounced=*/false,
   /*body_limit=*/16 * 1024 * 1024, /*load_parallel=*/16, /*kills_cgi_runs=*/false,
   /*conf_template=*/"lighttpd.conf.in",
   /*command=*/{"lighttpd", "-D", "-f", "@CONF@"},
   /*helper=*/{}, /*helper_socket=*/nullptr},
  {/*kind=*/server_kind::busybox, /*name=*/"busybox_httpd",
   /*length=*/length_handling::kept, /*closes_unannounced=*/true,
   /*body_limit=*/-1, /*load_parallel=*/8, /*kills_cgi_runs=*/false,
   /*conf_template=*/nullptr,
   /*command=*/{"busybox", "httpd", "-f", "-p", "127.0.0.1:@PORT@", "-h",
                "@SITE@"},
   /*helper=*/{}, /*helper_socket=*/nullptr},
  {/*kind=*/server_kind::nginx_fcgiwrap, /*name=*/"nginx_fcgiwrap",
   /*length=*/length_handling::kept, /*closes_unannounced=*/false,
   /*body_limit=*/1024 * 1024, /*load_parallel=*/16, /*kills_cgi_runs=*/false,
   /*conf_template=*/"nginx.conf.in",
   /*command=*/{"nginx", "-p", "@WORK@", "-c", "@CONF@", "-e",
                "@WORK@/server.log"},
   /*helper=*/{"fcgiwrap", "-c", "16", "-s", "unix:@WORK@/fcgiwrap.sock"},
   /*helper_socket=*/"@WORK@/fcgiwrap.sock"},
  {/*kind=*/server_kind::apache, /*name=*/"apache",
   /*length=*/length_handling::framed, /*closes_unannounced=*/false,
   /*body_limit=*/-1, /*load_parallel=*/16, /*kills_cgi_runs=*/false,
   /*conf_template=*/"apache.conf.in",
   /*command=*/{"apache2", "-DFOREGROUND", "-f", "@CONF@"},
   /*helper=*/{}, /*helper_socket=*/nullptr},
  {/*kind=*/server_kind::apache_trusting_length,
   /*name=*/"apache_trusting_length",
   /*length=*/length_handling::kept, /*closes_unannounced=*/false,
   /*body_limit=*/-1, /*load_parallel=*/16, /*kills_cgi_runs=*/false,
   /*conf_template=*/"apache.conf.in",
   /*command=*/{"apache2", "-DFOREGROUND", "-DTRUST_LENGTH", "-f",
                "@CONF@"},
   /*helper=*/{}, /*helper_socket=*/nullptr},
  {/*kind=*/server_kind::civetweb, /*name=*/"civetweb",
   /*length=*/length_handling::kept, /*closes_unannounced=*/true,
   /*body_limit=*/-1, /*load_parallel=*/16, /*kills_cgi_runs=*/true,
   /*conf_template=*/"civetweb.conf.in",
   /*command=*/{"civetweb", "@CONF@"},
   /*helper=*/{}, /*helper_socket=*/nullptr},
};
// clang-format on

constexpr std::size_t server_kind_count =
    sizeof server_table / sizeof server_table[0];

// The table is indexed by the kind: row i is for kind i, and every kind has
// one.
constexpr bool table_in_kind_order() {
  for (std::size_t i = 0; i < server_kind_count; ++i)
    if (static_cast<std::size_t>(server_table[i].kind) != i)
      return false;
  return true;
}
static_assert(table_in_kind_order(), "server_table rows out of kind order");
static_assert(server_kind_count == static_cast<std::size_t>(server_kind::count),
              "a server_kind without a row in server_table, or one too many");

inline const server_traits &traits(server_kind kind) {
  return server_table[static_cast<std::size_t>(kind)];
}

#endif
