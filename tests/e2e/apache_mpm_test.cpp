// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// No request can stop Apache: under each MPM Debian's Apache offers (event
// and worker with mod_cgid, prefork with mod_cgi), each with and without
// mod_ssl serving HTTPS and mod_http2, a client that sends a large body a
// few bytes a second and many clients at once with bodies past what the
// endpoint reads must leave the server answering others, and a new request
// answered once they are done. Up means answered, never a pid that exists.
#include "curl_client.h"
#include "files.h"
#include "process_runner.h"
#include "site.h"
#include "web_server.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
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
  const std::string past_cap = body_file(work, 20 * 1024 * 1024);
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
  // Many at once: bodies past what the endpoint reads, whose rest the
  // server can't hand over, and 2 MiB bodies, which get the reply.
  std::vector<int> two_mib_status(24, -1);
  for (int i = 0; i < 24; ++i) {
    const auto &[url, args] = targets[static_cast<size_t>(i) % targets.size()];
    std::vector<std::string> big = args;
    big.insert(big.end(), {"--max-time", "60", "--data-binary"});
    if (i % 2 == 0) {
      big.push_back("@" + past_cap);
      big.insert(big.end(), {"-o", "/dev/null", url});
      clients.emplace_back([big] { run_curl(big); });
    } else {
      big.push_back("@" + two_mib);
      clients.emplace_back([big, url = url, &two_mib_status, i] {
        std::string error;
        http_response r = fetch(url, big, &error);
        two_mib_status[static_cast<size_t>(i)] =
            r.status == 200 && r.body == alpha_body ? 200 : r.status;
      });
    }
  }
  // The others are answered while all that goes on.
  for (int round = 0; round < 5; ++round)
    EXPECT_TRUE(answered(&why)) << "during the bodies: " << why;
  for (std::thread &t : clients)
    t.join();

  for (size_t i = 1; i < two_mib_status.size(); i += 2)
    EXPECT_EQ(two_mib_status[i], 200) << "2 MiB body " << i;
  EXPECT_TRUE(answered(&why)) << "after the bodies: " << why << server_->log();
}

INSTANTIATE_TEST_SUITE_P(setups, apache_mpm, testing::ValuesIn(apache_setups()),
                         [](const auto &info) { return info.param.name; });

} // namespace
