// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "web_server.h"

#include "os.h"
#include "process.h"
#include "timeouts.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool accepts(const sockaddr *addr, socklen_t len, int family) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ok = fd >= 0 && connect(fd, addr, len) == 0;
  if (fd >= 0)
    close(fd);
  return ok;
}

// Whether an HTTP server answers on the port. A connection alone could be
// to another program that took the port first; ours then fails to bind.
bool answers_http(const sockaddr_in &addr) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  timeval wait{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const char request[] = "HEAD / HTTP/1.0\r\n\r\n";
  char reply[5] = {};
  bool ok = connect(fd, reinterpret_cast<const sockaddr *>(&addr),
                    sizeof addr) == 0 &&
            send(fd, request, sizeof request - 1, MSG_NOSIGNAL) ==
                static_cast<ssize_t>(sizeof request - 1) &&
            recv(fd, reply, sizeof reply, MSG_WAITALL) ==
                static_cast<ssize_t>(sizeof reply) &&
            std::memcmp(reply, "HTTP/", sizeof reply) == 0;
  close(fd);
  return ok;
}

void replace_all(std::string &text, const std::string &from,
                 const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The path of a command word: one of the programs the configure found
// (WEBSERVER_PROGRAMS, their paths joined by ':'), whose file name the
// word is, so that the servers in the sbin folders run for a user whose
// PATH lacks those; any other word as it is.
std::string program(const std::string &word) {
  const std::string found = WEBSERVER_PROGRAMS;
  for (size_t start = 0; start < found.size();) {
    size_t end = found.find(':', start);
    if (end == std::string::npos)
      end = found.size();
    std::string path = found.substr(start, end - start);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && path.substr(slash + 1) == word)
      return path;
    start = end + 1;
  }
  return word;
}

// What every server says when its port is taken: "Address already in use"
// (busybox: "Address in use").
bool port_was_taken(const std::string &log) {
  return log.find("in use") != std::string::npos;
}

} // namespace

web_server::web_server(server_kind kind, const std::string &site,
                       const std::string &work,
                       const std::vector<std::string> &extra_args)
    : work_(work), log_(work + "/server.log"), extra_args_(extra_args) {
  const server_traits &t = traits(kind);
  // The free port can be taken between our probe and the server's bind:
  // only then start again, on another.
  for (int attempt = 1;; ++attempt) {
    port_ = free_port();
    do
      tls_port_ = free_port();
    while (tls_port_ == port_);
    if (start(t, site))
      return;
    if (attempt == timeouts::port_taken_attempts)
      throw std::runtime_error(std::string(t.name) + ": port taken " +
                               std::to_string(attempt) + " times: " + log());
    std::fprintf(stderr, "%s: port %d was taken, starting again\n", t.name,
                 port_);
  }
}

std::string web_server::fill(const std::string &text,
                             const std::string &site) const {
  std::string out = text;
  replace_all(out, "@PORT@", std::to_string(port_));
  replace_all(out, "@TLS_PORT@", std::to_string(tls_port_));
  replace_all(out, "@SITE@", site);
  replace_all(out, "@WORK@", work_);
  replace_all(out, "@CONF@", conf_);
  replace_all(out, "@LIGHTTPD_SETUP@", SHIPPED_LIGHTTPD_SETUP);
  replace_all(out, "@APACHE_SETUP@", SHIPPED_APACHE_SETUP);
  return out;
}

std::vector<std::string> web_server::words(const command_words &command,
                                           const std::string &site) const {
  std::vector<std::string> argv;
  for (const char *word : command)
    if (word != nullptr)
      argv.push_back(fill(word, site));
  if (!argv.empty())
    argv[0] = program(argv[0]);
  return argv;
}

bool web_server::start(const server_traits &t, const std::string &site) {
  unlink(log_.c_str());
  // Folders some servers keep their runtime and temporary files in; the
  // temporary one for workers that run as another user.
  std::string temp = work_ + "/temp";
  mkdir((work_ + "/run").c_str(), 0755);
  mkdir(temp.c_str(), 0777);
  chmod(temp.c_str(), 0777);
  if (t.conf_template != nullptr) {
    conf_ = work_ + "/" + t.name + ".conf";
    write_file(conf_, fill(read_file(std::string(WEBSERVER_CONF_DIR) + "/" +
                                     t.conf_template),
                           site));
  }
  std::string socket_path;
  if (t.helper_socket != nullptr) {
    socket_path = fill(t.helper_socket, site);
    helper_socket_ = socket_path;
    groups_.push_back(spawn(words(t.helper, site), log_, true));
  }
  std::vector<std::string> command = words(t.command, site);
  command.insert(command.end(), extra_args_.begin(), extra_args_.end());
  groups_.push_back(spawn(command, log_));
  try {
    wait_until_listening(socket_path);
    return true;
  } catch (...) {
    std::string said = log();
    stop_all();
    if (port_was_taken(said))
      return false;
    throw;
  }
}

void web_server::stop_all() {
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
    stop_group(*it);
  groups_.clear();
  if (!helper_socket_.empty())
    unlink(helper_socket_.c_str());
  helper_socket_.clear();
}

web_server::~web_server() {
  stop_all();
}

std::string web_server::url(const std::string &path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string web_server::tls_url(const std::string &path) const {
  return "https://127.0.0.1:" + std::to_string(tls_port_) + path;
}

std::string web_server::log() const {
  return read_file(log_);
}

void web_server::wait_until_listening(const std::string &socket_path) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockaddr_un unix_addr{};
  unix_addr.sun_family = AF_UNIX;
  std::strncpy(unix_addr.sun_path, socket_path.c_str(),
               sizeof unix_addr.sun_path - 1);
  auto listening = [&] {
    return answers_http(addr) &&
           (socket_path.empty() ||
            accepts(reinterpret_cast<sockaddr *>(&unix_addr), sizeof unix_addr,
                    AF_UNIX));
  };
  for (auto deadline =
           std::chrono::steady_clock::now() + timeouts::server_start;
       !listening(); std::this_thread::sleep_for(timeouts::poll)) {
    for (pid_t pid : groups_)
      if (waitpid(pid, nullptr, WNOHANG) == pid)
        throw std::runtime_error("server exited at start: " + log());
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("server not listening: " + log());
  }
}
