// SPDX-License-Identifier: MIT
#include "web_server.h"

#include "process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

bool accepts(const sockaddr *addr, socklen_t len, int family) {
  int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ok = fd >= 0 && connect(fd, addr, len) == 0;
  if (fd >= 0)
    close(fd);
  return ok;
}

void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

} // namespace

const char *server_name(server_kind kind) {
  switch (kind) {
  case server_kind::lighttpd:
    return "lighttpd";
  case server_kind::busybox:
    return "busybox_httpd";
  case server_kind::nginx_fcgiwrap:
    return "nginx_fcgiwrap";
  case server_kind::apache:
    return "apache";
  case server_kind::apache_trusting_length:
    return "apache_trusting_length";
  }
  return "unknown";
}

bool keeps_content_length(server_kind kind) {
  return kind != server_kind::apache;
}

bool closes_connections_unannounced(server_kind kind) {
  return kind == server_kind::busybox;
}

long request_body_limit(server_kind kind) {
  switch (kind) {
  case server_kind::nginx_fcgiwrap:
    return 16 * 1024;
  case server_kind::apache:
  case server_kind::apache_trusting_length:
    return 0;
  default:
    return -1;
  }
}

web_server::web_server(server_kind kind, const std::string &site,
                       const std::string &work)
    : work_(work), port_(0) {
  // The free port can be taken between our probe and the server's bind:
  // then start again on another.
  for (int attempt = 1;; ++attempt) {
    port_ = free_port();
    try {
      switch (kind) {
      case server_kind::lighttpd:
        start_lighttpd(site);
        break;
      case server_kind::busybox:
        start_busybox(site);
        break;
      case server_kind::nginx_fcgiwrap:
        start_nginx(site);
        break;
      case server_kind::apache:
      case server_kind::apache_trusting_length:
        start_apache(site, kind == server_kind::apache_trusting_length);
        break;
      }
      wait_until_listening();
      return;
    } catch (...) {
      stop_all();
      if (attempt == 3)
        throw;
    }
  }
}

void web_server::stop_all() {
  for (auto it = groups_.rbegin(); it != groups_.rend(); ++it)
    stop_group(*it);
  groups_.clear();
  if (!fcgi_socket_.empty())
    unlink(fcgi_socket_.c_str());
  fcgi_socket_.clear();
}

web_server::~web_server() {
  stop_all();
}

std::string web_server::url(const std::string &path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string web_server::log() const {
  std::ifstream in(work_ + "/server.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void web_server::start_lighttpd(const std::string &site) {
  std::string conf = work_ + "/lighttpd.conf";
  write_file(conf, "server.modules = (\"mod_cgi\")\n"
                   "index-file.names = (\"index.html\")\n"
                   "mimetype.assign = (\".html\" => \"text/html; "
                   "charset=utf-8\", \".js\" => \"text/javascript\")\n"
                   "server.bind = \"127.0.0.1\"\n"
                   "server.port = " +
                       std::to_string(port_) +
                       "\n"
                       "server.document-root = \"" +
                       site +
                       "\"\n"
                       "server.errorlog = \"" +
                       work_ +
                       "/server.log\"\n"
                       "$HTTP[\"url\"] =~ \"^/cgi-bin/\" {\n"
                       "  cgi.assign = (\".cgi\" => \"\")\n"
                       "}\n");
  groups_.push_back(
      spawn({"lighttpd", "-D", "-f", conf}, work_ + "/server.log"));
}

void web_server::start_busybox(const std::string &site) {
  groups_.push_back(spawn({"busybox", "httpd", "-f", "-p",
                           "127.0.0.1:" + std::to_string(port_), "-h", site},
                          work_ + "/server.log"));
}

void web_server::start_nginx(const std::string &site) {
  std::string socket_path = work_ + "/fcgiwrap.sock";
  // Open socket mode: nginx's workers may run as another user.
  groups_.push_back(spawn({"fcgiwrap", "-c", "16", "-s", "unix:" + socket_path},
                          work_ + "/server.log", true));
  std::string conf = work_ + "/nginx.conf";
  std::string temp = work_ + "/temp";
  mkdir(temp.c_str(), 0777);
  chmod(temp.c_str(), 0777);
  std::string temp_paths;
  for (const char *kind : {"client_body", "fastcgi", "proxy", "uwsgi", "scgi"})
    temp_paths +=
        std::string("  ") + kind + "_temp_path " + temp + "/" + kind + ";\n";
  write_file(conf, "daemon off;\n"
                   "worker_processes 2;\n"
                   "pid " +
                       work_ +
                       "/nginx.pid;\n"
                       "error_log " +
                       work_ +
                       "/server.log;\n"
                       "events { worker_connections 512; }\n"
                       "http {\n"
                       "  access_log off;\n" +
                       temp_paths +
                       "  server {\n"
                       "    listen 127.0.0.1:" +
                       std::to_string(port_) +
                       ";\n"
                       "    location /cgi-bin/ {\n"
                       // fcgiwrap fails a request whose body the program
                       // leaves unread once it outgrows a pipe: refuse those.
                       "      client_max_body_size 16k;\n"
                       "      include /etc/nginx/fastcgi_params;\n"
                       "      fastcgi_param SCRIPT_FILENAME " +
                       site +
                       "$fastcgi_script_name;\n"
                       "      fastcgi_pass unix:" +
                       socket_path +
                       ";\n"
                       "    }\n"
                       "  }\n"
                       "}\n");
  groups_.push_back(
      spawn({"nginx", "-p", work_, "-c", conf, "-e", work_ + "/server.log"},
            work_ + "/server.log"));
  fcgi_socket_ = socket_path;
}

// Debian's apache2 with a configuration of its own: every runtime file in
// work, the event MPM and mod_cgid (whose daemon runs the CGI programs) as
// Debian enables them. Started as root it drops to nobody, which must be
// able to reach the site.
void web_server::start_apache(const std::string &site, bool trust_length) {
  std::string run = work_ + "/run";
  mkdir(run.c_str(), 0755);
  std::string modules;
  for (const char *module :
       {"mpm_event", "authz_core", "alias", "cgid", "env", "rewrite"})
    modules += std::string("LoadModule ") + module + "_module modules/mod_" +
               module + ".so\n";
  std::string user =
      geteuid() == 0 ? "User nobody\nGroup nogroup\n" : std::string();
  std::string conf = work_ + "/apache.conf";
  write_file(conf,
             "ServerRoot /usr/lib/apache2\n" + modules + user +
                 "ServerName 127.0.0.1\n"
                 "Listen 127.0.0.1:" +
                 std::to_string(port_) + "\nPidFile " + work_ +
                 "/apache.pid\n"
                 "DefaultRuntimeDir " +
                 run + "\nMutex file:" + run + " default\nScriptSock " + run +
                 "/cgid.sock\nErrorLog " + work_ +
                 "/server.log\n"
                 "LogLevel warn\n"
                 "DocumentRoot " +
                 site +
                 "\n"
                 "<Directory />\n  Require all denied\n</Directory>\n"
                 "ScriptAlias /cgi-bin/ " +
                 site + "/cgi-bin/\n<Directory " + site +
                 "/cgi-bin>\n"
                 "  Require all granted\n"
                 // mod_cgid loses the reply at random when the program
                 // leaves a body unread: refuse bodies (see deploy.md).
                 "  RewriteEngine On\n"
                 "  RewriteCond %{HTTP:Content-Length} ^0*[1-9] [OR]\n"
                 "  RewriteCond %{HTTP:Transfer-Encoding} .\n"
                 "  RewriteRule ^ - [R=413,L]\n" +
                 (trust_length ? "  SetEnv ap_trust_cgilike_cl 1\n" : "") +
                 "</Directory>\n");
  groups_.push_back(spawn({"/usr/sbin/apache2", "-DFOREGROUND", "-f", conf},
                          work_ + "/server.log"));
}

void web_server::wait_until_listening() {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockaddr_un fcgi{};
  fcgi.sun_family = AF_UNIX;
  std::strncpy(fcgi.sun_path, fcgi_socket_.c_str(), sizeof fcgi.sun_path - 1);
  auto listening = [&] {
    return accepts(reinterpret_cast<sockaddr *>(&addr), sizeof addr, AF_INET) &&
           (fcgi_socket_.empty() ||
            accepts(reinterpret_cast<sockaddr *>(&fcgi), sizeof fcgi, AF_UNIX));
  };
  for (auto deadline = std::chrono::steady_clock::now() + 10s; !listening();
       std::this_thread::sleep_for(10ms)) {
    for (pid_t pid : groups_)
      if (waitpid(pid, nullptr, WNOHANG) == pid)
        throw std::runtime_error("server exited at start: " + log());
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("server not listening: " + log());
  }
}
