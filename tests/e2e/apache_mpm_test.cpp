// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// No request can stop Apache, and every body it passes gets the reply:
// under each MPM Debian's Apache offers (event and worker with mod_cgid,
// prefork with mod_cgi), each with and without mod_ssl serving HTTPS and
// mod_http2. A client that sends a large body a few bytes a second, many
// clients at once with large bodies, and bodies past Apache's own limit
// must leave the server answering others, and a new request answered once
// they are done. Up means answered, never a pid that exists.
#include "curl_client.h"
#include "files.h"
#include "process_runner.h"
#include "site.h"
#include "web_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <dirent.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct apache_setup {
  std::string name;
  std::vector<std::string> defines; // for apache.conf.in
  bool tls;
  bool http2;
};

std::vector<apache_setup> apache_setups() {
  std::vector<apache_setup> setups;
  for (const char *mpm : {"event", "worker", "prefork"})
    for (bool tls : {false, true})
      for (bool http2 : {false, true}) {
        apache_setup s{mpm, {}, tls, http2};
        if (s.name != "event")
          s.defines.push_back(s.name == "worker" ? "-DWORKER" : "-DPREFORK");
        if (tls) {
          s.defines.push_back("-DTLS");
          s.name += "_ssl";
        }
        if (http2) {
          s.defines.push_back("-DHTTP2");
          s.name += "_http2";
        }
        setups.push_back(s);
      }
  return setups;
}

void PrintTo(const apache_setup &s, std::ostream *out) {
  *out << s.name;
}

const std::string endpoint_path = "/cgi-bin/getgroups.cgi";
const std::string alpha_body = "{\"Status\": 0, \"Groups\": [\"alpha\"]}";

// A self-signed certificate and its key in one file, as mod_ssl reads them.
void make_certificate(const std::string &work) {
  process_result run =
      run_process({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                   "-days", "2", "-subj", "/CN=127.0.0.1", "-keyout",
                   work + "/tls.key", "-out", work + "/tls.crt"});
  if (!run.exited_zero())
    throw std::runtime_error("openssl: " + run.describe());
  write_file(work + "/tls.pem",
             read_file(work + "/tls.key") + read_file(work + "/tls.crt"));
}

class apache_mpm : public testing::TestWithParam<apache_setup> {
protected:
  void SetUp() override {
    site_.write_data("[alpha]\n");
    if (GetParam().tls)
      make_certificate(site_.work());
    server_ = std::make_unique<web_server>(server_kind::apache_trusting_length,
                                           site_.root(), site_.work(),
                                           GetParam().defines);
  }

  // The URLs and curl arguments of every way the setup serves: plain
  // HTTP/1.1, h2c where mod_http2 is loaded, HTTPS with HTTP/2 or 1.1.
  std::vector<std::pair<std::string, std::vector<std::string>>> ways() const {
    std::vector<std::pair<std::string, std::vector<std::string>>> all = {
        {server_->url(endpoint_path), {}}};
    if (GetParam().http2)
      all.push_back({server_->url(endpoint_path), {"--http2-prior-knowledge"}});
    if (GetParam().tls)
      all.push_back(
          {server_->tls_url(endpoint_path),
           {"--insecure", GetParam().http2 ? "--http2" : "--http1.1"}});
    return all;
  }

  // Whether a new request gets the exact reply every way the server serves,
  // within curl's limit; what came instead goes to why.
  bool answered(std::string *why) const {
    for (const auto &[url, args] : ways()) {
      std::vector<std::string> with_limit = args;
      with_limit.insert(with_limit.end(), {"--max-time", "20"});
      std::string error;
      http_response r = fetch(url, with_limit, &error);
      if (r.status != 200 || r.body != alpha_body) {
        *why = url + " " + (args.empty() ? "" : args.back()) + ": " + r.raw +
               error;
        return false;
      }
    }
    return true;
  }

  site site_;
  std::unique_ptr<web_server> server_;
};

// A body of size bytes in the work folder, once.
std::string body_file(const std::string &work, size_t size) {
  std::string path = work + "/body_" + std::to_string(size);
  write_file(path, std::string(size, 'x'));
  return path;
}

TEST_P(apache_mpm, no_request_stops_the_server) {
  std::string why;
  ASSERT_TRUE(answered(&why)) << why << server_->log();

  const std::string work = site_.work();
  const std::string two_mib = body_file(work, 2 * 1024 * 1024);
  const std::string twenty_mib = body_file(work, 20 * 1024 * 1024);
  std::vector<std::pair<std::string, std::vector<std::string>>> targets =
      ways();

  std::vector<std::thread> clients;
  // A large body at 16 bytes a second; curl gives up after 10 s.
  for (const auto &[url, args] : targets) {
    std::vector<std::string> slow = args;
    slow.insert(slow.end(),
                {"--limit-rate", "16", "--max-time", "10", "--data-binary",
                 "@" + two_mib, "-o", "/dev/null", url});
    clients.emplace_back([slow] { run_curl(slow); });
  }
  // Many at once, with bodies of 2 MiB and 20 MiB: each gets the reply.
  std::vector<int> big_status(24, -1);
  for (int i = 0; i < 24; ++i) {
    const auto &[url, args] = targets[static_cast<size_t>(i) % targets.size()];
    std::vector<std::string> big = args;
    big.insert(big.end(), {"--max-time", "60", "--data-binary",
                           "@" + (i % 2 == 0 ? twenty_mib : two_mib)});
    clients.emplace_back([big, url = url, &big_status, i] {
      std::string error;
      http_response r = fetch(url, big, &error);
      big_status[static_cast<size_t>(i)] =
          r.status == 200 && r.body == alpha_body ? 200 : r.status;
    });
  }
  // The others are answered while all that goes on.
  for (int round = 0; round < 5; ++round)
    EXPECT_TRUE(answered(&why)) << "during the bodies: " << why;
  for (std::thread &t : clients)
    t.join();

  for (size_t i = 0; i < big_status.size(); ++i)
    EXPECT_EQ(big_status[i], 200)
        << (i % 2 == 0 ? "20" : "2") << " MiB body " << i;
  EXPECT_TRUE(answered(&why)) << "after the bodies: " << why << server_->log();
}

// Bodies far past 16 MiB, every way the setup serves: with a length, and
// without one (chunked over HTTP/1.1; over HTTP/2 curl sends no length
// then). Each gets the exact reply; 17 MiB twice, as the loss was not
// every time.
TEST_P(apache_mpm, every_large_body_gets_the_reply) {
  const std::string work = site_.work();
  const std::string seventeen_mib = body_file(work, 17 * 1024 * 1024);
  const std::string sixty_four_mib = body_file(work, 64 * 1024 * 1024);
  for (const auto &[url, args] : ways())
    for (const std::string &body : {seventeen_mib, sixty_four_mib})
      for (bool chunked : {false, true}) {
        SCOPED_TRACE(url + " " + (args.empty() ? "" : args.back()) + " " +
                     body + (chunked ? " chunked" : ""));
        std::vector<std::string> request = args;
        if (chunked)
          request.insert(request.end(), {"-H", "Transfer-Encoding: chunked"});
        request.insert(request.end(),
                       {"--max-time", "60", "--data-binary", "@" + body});
        for (int i = 0; i < (body == seventeen_mib ? 2 : 1); ++i) {
          std::string error;
          http_response r = fetch(url, request, &error);
          EXPECT_EQ(r.status, 200) << r.raw << error;
          EXPECT_EQ(r.body, alpha_body);
        }
      }
  std::string why;
  EXPECT_TRUE(answered(&why)) << why << server_->log();
}

// The port of a URL http://127.0.0.1:PORT/...
int port_of(const std::string &url) {
  return std::stoi(url.substr(url.rfind(':') + 1));
}

// Sends bytes on one connection and reads until the server closes it.
std::string exchange(int port, const std::string &bytes) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return "socket failed";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  std::string got;
  if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) ==
      0) {
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n =
          send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0)
        break;
      done += static_cast<size_t>(n);
    }
    char chunk[65536];
    for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, 0)) > 0;)
      got.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return got;
}

size_t count_of(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// A 20 MiB POST with two GETs sent behind it on the same connection, before
// any reply: all three replies come, in order.
TEST_P(apache_mpm, requests_behind_a_large_body_are_answered) {
  const std::string body(20 * 1024 * 1024, 'x');
  const std::string get =
      "GET " + endpoint_path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string last = "GET " + endpoint_path +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Connection: close\r\n\r\n";
  const std::string got = exchange(
      port_of(server_->url(endpoint_path)),
      "POST " + endpoint_path +
          " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body + get + last);
  EXPECT_EQ(count_of(got, "HTTP/1.1 200 OK\r\n"), 3u) << got;
  EXPECT_EQ(count_of(got, alpha_body), 3u) << got;
}

// Bodies Apache itself refuses: a length past its LimitRequestBody (1 GiB
// by default) gets its 413, from 24 clients at once, and the server stays
// up. Under prefork with mod_ssl, such refusals are what once stopped
// Apache. Over HTTP/1.1, plain and HTTPS: HTTP/2 refuses a length the data
// belies.
TEST_P(apache_mpm, bodies_past_apaches_limit_leave_it_up) {
  std::vector<std::pair<std::string, std::string>> http1 = {
      {server_->url(endpoint_path), "--http1.1"}};
  if (GetParam().tls)
    http1.push_back({server_->tls_url(endpoint_path), "--insecure"});
  for (const auto &[url, tls_arg] : http1) {
    std::vector<std::string> outcomes(24);
    std::vector<std::thread> clients;
    for (std::string &outcome : outcomes)
      clients.emplace_back([&outcome, url = url, tls_arg = tls_arg] {
        std::string error;
        http_response r =
            fetch(url,
                  {"--http1.1", tls_arg, "--max-time", "20", "-H",
                   "Content-Length: 2147483648", "--data-binary", "x"},
                  &error);
        outcome = r.status == 413 ? "" : r.raw + error;
      });
    for (std::thread &t : clients)
      t.join();
    for (const std::string &outcome : outcomes)
      EXPECT_EQ(outcome, "") << url;
    std::string why;
    EXPECT_TRUE(answered(&why)) << why << server_->log();
  }
}

// The endpoint's runs now alive: processes whose command line names the
// site's cgi-bin/ (the endpoint, or the emulator that runs it).
int live_runs(const std::string &cgi_bin) {
  int count = 0;
  DIR *proc = opendir("/proc");
  if (proc == nullptr)
    return -1;
  while (dirent *entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
      continue;
    std::string cmdline;
    try {
      cmdline = read_file(std::string("/proc/") + entry->d_name + "/cmdline");
    } catch (const std::exception &) {
      continue; // gone meanwhile
    }
    count += cmdline.find(cgi_bin) != std::string::npos;
  }
  closedir(proc);
  return count;
}

// Clients that send a body 2 bytes a second, over every way the setup
// serves: the endpoint gives each up 30 s after it began to read, so no run
// lives much past that, though the clients go on sending.
class apache_slow_body : public apache_mpm {};

TEST_P(apache_slow_body, no_run_lives_past_the_deadline) {
  const std::string body = body_file(site_.work(), 100 * 1000);
  std::vector<std::thread> clients;
  for (const auto &[url, args] : ways())
    for (int i = 0; i < 6; ++i) {
      std::vector<std::string> slow = args;
      slow.insert(slow.end(),
                  {"--limit-rate", "2", "--max-time", "45", "--data-binary",
                   "@" + body, "-o", "/dev/null", url});
      clients.emplace_back([slow] { run_curl(slow); });
    }
  const auto start = std::chrono::steady_clock::now();
  int most = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    most = std::max(most, live_runs(site_.cgi_bin()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // 30 s to the deadline, from when each run began, and time to end.
  std::this_thread::sleep_until(start + std::chrono::seconds(38));
  const int left = live_runs(site_.cgi_bin());
  for (std::thread &t : clients)
    t.join();
  EXPECT_GT(most, 0) << "no endpoint run was seen reading a slow body";
  EXPECT_EQ(left, 0) << "endpoint runs alive 38 s after slow clients began";
  std::string why;
  EXPECT_TRUE(answered(&why)) << why << server_->log();
}

INSTANTIATE_TEST_SUITE_P(setups, apache_mpm, testing::ValuesIn(apache_setups()),
                         [](const auto &info) { return info.param.name; });

// The slow clients take 40 s: run where mod_http2 serves h2c beside
// HTTP/1.1, under the event MPM, Debian's default. The deadline is the
// endpoint's own, the same under every MPM.
std::vector<apache_setup> h2c_setups() {
  std::vector<apache_setup> setups;
  for (const apache_setup &s : apache_setups())
    if (s.name == "event_http2")
      setups.push_back(s);
  return setups;
}

INSTANTIATE_TEST_SUITE_P(setups, apache_slow_body,
                         testing::ValuesIn(h2c_setups()),
                         [](const auto &info) { return info.param.name; });

} // namespace
