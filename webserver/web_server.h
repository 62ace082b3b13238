// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Real web servers from Debian's packages, started on 127.0.0.1 with a free
// port to serve a site folder's cgi-bin/, and stopped by their pid when the
// object goes. What each kind does is in server_kinds.h.
#ifndef WEBSERVER_WEB_SERVER_H
#define WEBSERVER_WEB_SERVER_H

#include "server_kinds.h"

#include <string>
#include <sys/types.h>
#include <vector>

class web_server {
public:
  // site holds cgi-bin/; work is a folder for the server's own files.
  // extra_args go after the kind's command (Apache's -D names).
  web_server(server_kind kind, const std::string &site, const std::string &work,
             const std::vector<std::string> &extra_args = {});
  ~web_server();
  web_server(const web_server &) = delete;
  web_server &operator=(const web_server &) = delete;

  std::string url(const std::string &path) const;
  // The same over HTTPS, on the second port (@TLS_PORT@) of a template
  // that listens there.
  std::string tls_url(const std::string &path) const;
  // The server's error log, for failure messages.
  std::string log() const;

private:
  // Starts the server and waits until it listens; false if it could not
  // bind its port because another process took it first.
  bool start(const server_traits &traits, const std::string &site);
  std::string fill(const std::string &text, const std::string &site) const;
  std::vector<std::string> words(const command_words &command,
                                 const std::string &site) const;
  void wait_until_listening(const std::string &socket_path);
  void stop_all();

  std::string work_, log_, conf_;
  std::vector<std::string> extra_args_;
  int port_ = 0, tls_port_ = 0;
  std::string helper_socket_; // removed when the server stops
  std::vector<pid_t> groups_; // process groups we started, stopped in reverse
};

#endif
