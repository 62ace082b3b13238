// SPDX-License-Identifier: MIT
// Real web servers from Debian's packages, started on 127.0.0.1 with a free
// port to serve a site folder's cgi-bin/, and stopped when the object goes.
#ifndef TESTS_E2E_WEB_SERVER_H
#define TESTS_E2E_WEB_SERVER_H

#include <string>
#include <sys/types.h>
#include <vector>

enum class server_kind {
  lighttpd,
  busybox,
  nginx_fcgiwrap,
  apache,                 // event MPM with mod_cgid, as Debian enables it
  apache_trusting_length, // the same, keeping the CGI's Content-Length
};

const char *server_name(server_kind kind);

// Whether the server sends the CGI program's own Content-Length. Apache by
// default frames the body itself: chunked over HTTP/1.1, a length it
// counts over HTTP/1.0, and none for HEAD.
bool keeps_content_length(server_kind kind);

// Whether the server closes every connection after its reply without
// saying so (no "Connection: close"), so that a client which keeps
// connections for reuse now and then sends a request on a dead one.
bool closes_connections_unannounced(server_kind kind);

// The largest request body the server is set to accept, in bytes, or -1 for
// no limit; larger ones it refuses with 413. The endpoint reads no body, and
// some servers fail a request whose body the program leaves unread:
// fcgiwrap once the body outgrows a pipe (so nginx takes 16 KB at most), and
// Apache's mod_cgid at random, as the program's exit resets the socket that
// carried the body (so Apache takes none).
long request_body_limit(server_kind kind);

class web_server {
public:
  // site holds cgi-bin/; work is a folder for the server's own files.
  web_server(server_kind kind, const std::string &site,
             const std::string &work);
  ~web_server();
  web_server(const web_server &) = delete;
  web_server &operator=(const web_server &) = delete;

  std::string url(const std::string &path) const;
  // The server's error log, for failure messages.
  std::string log() const;

private:
  void start_lighttpd(const std::string &site);
  void start_busybox(const std::string &site);
  void start_nginx(const std::string &site);
  void start_apache(const std::string &site, bool trust_length);
  void wait_until_listening();
  void stop_all();

  std::string work_;
  int port_;
  std::string fcgi_socket_;   // nginx's FastCGI peer, when there is one
  std::vector<pid_t> groups_; // process groups we started, stopped in reverse
};

#endif
