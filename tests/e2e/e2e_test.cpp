// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// The endpoint behind real web servers, through a real HTTP client.
#include "curl_client.h"
#include "reply_cases.h"
#include "requests.h"
#include "run_endpoint.h"
#include "site.h"
#include "web_server.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// Names for CTest's listing instead of the parameter's bytes.
void PrintTo(server_kind kind, std::ostream *out) {
  *out << traits(kind).name;
}

namespace {

namespace fs = std::filesystem;

const std::string endpoint_path = "/cgi-bin/getgroups.cgi";

// A data file whose reply (about 1.2 MB) is far more than a pipe holds.
std::string fifty_thousand_groups() {
  std::string text;
  for (int i = 0; i < 50000; ++i)
    text += "[group number " + std::to_string(i) + "]\n";
  return text;
}

std::string reply_of(const std::string &data) {
  scratch_dir dir;
  dir.write("data.conf", data);
  endpoint_options options;
  options.working_dir = dir.path();
  std::string out = run_endpoint(target_command(TEST_ENDPOINT), options).out;
  return out.substr(out.find("\r\n\r\n") + 4);
}

class e2e : public testing::TestWithParam<server_kind> {
protected:
  void SetUp() override {
    site_.write_data("[alpha]\n[beta gamma]\n[caf\xc3\xa9]\n");
    server_ =
        std::make_unique<web_server>(GetParam(), site_.root(), site_.work());
  }

  std::string url() const { return server_->url(endpoint_path); }

  site site_;
  std::unique_ptr<web_server> server_;
};

const std::string alpha_body =
    "{\"Status\": 0, \"Groups\": [\"alpha\", \"beta gamma\", "
    "\"caf\xc3\xa9\"]}";

bool keeps_length(server_kind kind) {
  return traits(kind).length == length_handling::kept;
}

// What a client may rely on for the body's length: any Content-Length sent
// is the body's exact byte count, and without one the server frames the
// body itself (chunked over HTTP/1.1, as Apache does). A server that keeps
// the endpoint's Content-Length must send it on every reply.
::testing::AssertionResult length_holds(const http_response &r,
                                        server_kind kind) {
  if (r.length_exact())
    return ::testing::AssertionSuccess();
  if (r.content_length.empty() && !keeps_length(kind))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "Content-Length \"" << r.content_length << "\" for a "
         << r.body.size() << "-byte body: " << r.raw;
}

// Whether the server's own limit refuses a body of this size.
bool over_limit(server_kind kind, size_t body_size) {
  long limit = traits(kind).body_limit;
  return body_size > 0 && limit >= 0 && body_size > static_cast<size_t>(limit);
}

// The exact reply, or the server's own prompt 413 for a body over its
// limit. Empty when it holds; otherwise what came instead.
std::string body_reply_problem(server_kind kind, size_t body_size, bool head,
                               const http_response &response,
                               const std::string &error) {
  if (over_limit(kind, body_size))
    return response.status == 413 ? "" : "not 413: " + response.raw + error;
  if (response.status != 200 || response.content_type != "application/json")
    return response.raw + error;
  if (keeps_length(kind)
          ? response.content_length != std::to_string(alpha_body.size())
          : !head && !length_holds(response, kind))
    return "length: " + response.raw;
  if (response.body != (head ? "" : alpha_body))
    return "body: " + response.raw;
  return "";
}

TEST_P(e2e, every_method_gets_the_same_exact_reply) {
  for (const request_case &request : request_cases()) {
    SCOPED_TRACE(request.name);
    std::string error;
    http_response response = fetch(url(), request.curl_args, &error);
    EXPECT_EQ(body_reply_problem(GetParam(), request.body_size, request.head,
                                 response, error),
              "")
        << server_->log();
  }
}

// Each body of the table, and chunked bodies (which come without a length),
// sent 20 times: a reply lost now and then is as much a fault as one lost
// every time, and a retry is no pass.
TEST_P(e2e, every_body_twenty_times) {
  std::vector<request_case> bodies;
  for (const request_case &request : request_cases()) {
    if (request.body_size == 0 && request.name != "post_without_body")
      continue;
    bodies.push_back(request);
    if (request.body_size > 0) {
      request_case chunked = request;
      chunked.name += "_chunked";
      chunked.curl_args.insert(chunked.curl_args.begin(),
                               {"-H", "Transfer-Encoding: chunked"});
      bodies.push_back(chunked);
    }
  }
  for (const request_case &request : bodies) {
    int failed = 0;
    std::string first;
    for (int i = 0; i < 20; ++i) {
      std::string error;
      http_response response = fetch(url(), request.curl_args, &error);
      std::string problem = body_reply_problem(GetParam(), request.body_size,
                                               false, response, error);
      if (!problem.empty() && failed++ == 0)
        first = problem;
    }
    EXPECT_EQ(failed, 0) << request.name << ": " << failed
                         << " of 20 not as they must be; the first: " << first
                         << server_->log();
  }
}

// lighttpd runs the endpoint for any path info after its name, and a setup
// that matched the plain URL alone let a range through there.
TEST_P(e2e, no_url_of_the_endpoint_gets_a_range) {
  int reached = 0;
  for (const endpoint_url &u : endpoint_urls()) {
    SCOPED_TRACE(u.name);
    http_response response = fetch(server_->url(u.path), range_request());
    EXPECT_TRUE(whole_reply_or_refused(response, u, alpha_body,
                                       keeps_length(GetParam())))
        << server_->log();
    reached += response.status != 403 && response.status != 404;
  }
  std::printf("%s: %d of %zu URLs reach the endpoint\n",
              traits(GetParam()).name, reached, endpoint_urls().size());
}

// How the body reaches an HTTP/1.1 and an HTTP/1.0 client: with the
// endpoint's length, or framed by the server. Apache counts the length
// itself when the whole output arrives at once, and otherwise sends chunks
// over HTTP/1.1 and ends the connection over HTTP/1.0, which has no chunks;
// a reply of over a megabyte never arrives at once.
TEST_P(e2e, framing_over_http_1_1_and_1_0) {
  const std::string big = fifty_thousand_groups();
  const std::string big_body = reply_of(big);

  for (bool large : {false, true}) {
    SCOPED_TRACE(large ? "large reply" : "small reply");
    if (large)
      site_.write_data(big);
    const std::string &body = large ? big_body : alpha_body;
    http_response v11 = fetch(url(), {"--http1.1"});
    http_response v10 = fetch(url(), {"--http1.0"});
    for (const http_response *r : {&v11, &v10}) {
      ASSERT_EQ(r->status_line.substr(0, 7), "HTTP/1.") << r->raw;
      ASSERT_EQ(r->status, 200) << r->raw << server_->log();
      EXPECT_EQ(r->body, body);
      EXPECT_TRUE(length_holds(*r, GetParam()));
    }
    EXPECT_EQ(v10.transfer_encoding, "");
    if (keeps_length(GetParam())) {
      EXPECT_EQ(v11.transfer_encoding, "");
    } else if (large || v11.content_length.empty()) {
      EXPECT_EQ(v11.content_length, "");
      EXPECT_EQ(v11.transfer_encoding, "chunked");
    }
  }
}

// A body larger than a pipe holds, which the server has to hand over whole
// before it can deliver the reply.
TEST_P(e2e, large_request_body) {
  const size_t size = 256 * 1024;
  std::string body_file = site_.work() + "/large_body";
  write_file(body_file, std::string(size, 'x'));
  std::string error;
  http_response response =
      fetch(url(), {"--data-binary", "@" + body_file}, &error);
  EXPECT_EQ(body_reply_problem(GetParam(), size, false, response, error), "")
      << server_->log();
}

// Bodies around and far past 16 MiB, where an endpoint that stopped reading
// lost the reply behind Apache's mod_cgid: with a length (curl asks
// "Expect: 100-continue" for a large one, or not), and chunked. Each gets
// the exact reply, or the server's prompt 413 past its own limit; those
// around 16 MiB three times over, as the loss was not every time.
TEST_P(e2e, bodies_past_16_mib_get_the_reply_or_413) {
  const size_t mib = 1024 * 1024;
  struct way {
    const char *name;
    std::vector<std::string> curl_args;
  };
  const way ways[] = {
      {"with a length", {}},
      {"with a length, no Expect", {"-H", "Expect:"}},
      {"chunked", {"-H", "Transfer-Encoding: chunked"}},
  };
  for (size_t size : {16 * mib, 16 * mib + 1, 64 * mib}) {
    const std::string body_file = site_.work() + "/body";
    write_file(body_file, std::string(size, 'x'));
    for (const way &w : ways) {
      SCOPED_TRACE(std::to_string(size) + " bytes " + w.name);
      std::vector<std::string> args = w.curl_args;
      args.insert(args.end(),
                  {"--max-time", "60", "--data-binary", "@" + body_file});
      for (int i = 0; i < (size < 64 * mib ? 3 : 1); ++i) {
        std::string error;
        http_response response = fetch(url(), args, &error);
        EXPECT_EQ(body_reply_problem(GetParam(), size, false, response, error),
                  "")
            << server_->log();
      }
    }
  }
}

TEST_P(e2e, missing_data_file_is_fallback_with_200) {
  fs::remove(site_.data_file());
  http_response response = fetch(url());
  ASSERT_EQ(response.status, 200) << response.raw << server_->log();
  EXPECT_EQ(response.content_type, "application/json");
  if (keeps_length(GetParam())) {
    EXPECT_EQ(response.content_length, "13");
  }
  EXPECT_TRUE(length_holds(response, GetParam()));
  EXPECT_EQ(response.body, not_loaded_body);
}

// The exit statuses site::record_exit_statuses logged, once at least
// `least` runs have left theirs or 5 s have passed: a run may write its
// line after the server has sent the whole reply.
std::string exit_statuses(const std::string &log_path, int least) {
  std::string log;
  for (auto deadline =
           std::chrono::steady_clock::now() + std::chrono::seconds(5);
       std::count(log.begin(), log.end(), '\n') < least &&
       std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    log = read_file(log_path);
  return log;
}

// A FIFO as the data file: opening it would wait for a writer that never
// comes. Each request gets the fallback reply at once, and every run of the
// endpoint ends, leaving its exit status.
TEST_P(e2e, fifo_data_file_is_fallback_at_once) {
  fs::remove(site_.data_file());
  ASSERT_EQ(mkfifo(site_.data_file().c_str(), 0644), 0);
  const std::string statuses = site_.record_exit_statuses();
  const int runs = 5;
  for (int i = 0; i < runs; ++i) {
    std::string error;
    http_response response = fetch(url(), {"--max-time", "5"}, &error);
    ASSERT_EQ(response.status, 200) << response.raw << error << server_->log();
    EXPECT_TRUE(length_holds(response, GetParam()));
    EXPECT_EQ(response.body, not_loaded_body);
  }
  EXPECT_EQ(exit_statuses(statuses, runs), "0\n0\n0\n0\n0\n")
      << "exit statuses of the endpoint's runs";
}

// Changes the data file between two versions until stopped, in one of two
// ways: replacing it whole with rename(2), or rewriting it in place. A
// change that fails stops the churn, and stop() says what failed.
class file_churn {
public:
  file_churn(const site &s, bool in_place, const std::string &a,
             const std::string &b)
      : thread_([this, &s, in_place, a, b] {
          const std::string target = s.data_file();
          const std::string next = s.work() + "/data.next";
          for (unsigned long i = 0; !stop_; ++i) {
            const std::string &content = i % 2 ? b : a;
            const std::string &written = in_place ? target : next;
            if (!(std::ofstream(written, std::ios::binary | std::ios::trunc)
                  << content)) {
              error_ = "can't write " + written;
              return;
            }
            if (!in_place && std::rename(next.c_str(), target.c_str()) != 0) {
              error_ = "rename to " + target + ": " + std::strerror(errno);
              return;
            }
            changes_ = i + 1;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
        }) {}
  ~file_churn() { stop(); }
  // The number of changes made, and the failure that ended them, if any.
  unsigned long stop(std::string *error = nullptr) {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (error != nullptr)
      *error = error_;
    return changes_;
  }

private:
  std::atomic<bool> stop_{false};
  std::atomic<unsigned long> changes_{0};
  std::string error_; // written by the thread, read once it has ended
  std::thread thread_;
};

constexpr int load_requests = 2000;

struct load_run {
  std::string body_a, body_b; // the replies to the two versions
  std::vector<http_response> responses;
  int curl_exit = -1;
  std::string curl_error;
  unsigned long changes = 0;
  std::string change_error; // why a change of the file failed, if one did
};

// A response whose framing holds: 200, JSON, its length as it should be.
bool well_formed(const http_response &r, server_kind kind) {
  return r.status == 200 && r.content_type == "application/json" &&
         length_holds(r, kind);
}

// Sends the load while the data file changes between two versions.
load_run run_load(const site &s, const std::string &url, bool in_place,
                  server_kind kind) {
  const std::string a = "[alpha]\n[beta]\n", b = twenty_groups_file();
  load_run run;
  run.body_a = reply_of(a);
  run.body_b = reply_of(b);
  s.write_data(a);
  std::string folder = s.work() + "/responses";
  fs::create_directories(folder);

  file_churn churn(s, in_place, a, b);
  run.responses = fetch_many(url, load_requests, traits(kind).load_parallel,
                             folder, &run.curl_exit,
                             traits(kind).closes_unannounced, &run.curl_error);
  run.changes = churn.stop(&run.change_error);
  return run;
}

TEST_P(e2e, load_while_the_file_is_replaced) {
  load_run run = run_load(site_, url(), false, GetParam());

  int failed = 0, seen_a = 0, seen_b = 0;
  for (const http_response &r : run.responses) {
    bool ok = well_formed(r, GetParam()) &&
              (r.body == run.body_a || r.body == run.body_b);
    if (!ok && failed++ < 3)
      ADD_FAILURE() << "bad response: " << r.raw;
    seen_a += r.body == run.body_a;
    seen_b += r.body == run.body_b;
  }
  EXPECT_EQ(run.curl_exit, 0) << run.curl_error;
  EXPECT_EQ(run.change_error, "");
  EXPECT_EQ(failed, 0);
  // Both versions were served: the file really changed under the load.
  EXPECT_GT(seen_a, 0);
  EXPECT_GT(seen_b, 0);
  std::printf("%d requests, %d failed, %d of one version, %d of the other, "
              "%lu renames\n",
              load_requests, failed, seen_a, seen_b, run.changes);
}

TEST_P(e2e, load_while_the_file_is_rewritten_in_place) {
  load_run run = run_load(site_, url(), true, GetParam());

  int failed = 0, partial = 0;
  for (const http_response &r : run.responses) {
    json_t *doc = json_loadb(r.body.data(), r.body.size(), 0, nullptr);
    json_t *status = json_object_get(doc, "Status");
    bool ok =
        well_formed(r, GetParam()) && json_is_integer(status) &&
        (json_integer_value(status) == 0 || json_integer_value(status) == 4);
    json_decref(doc);
    if (!ok && failed++ < 3)
      ADD_FAILURE() << "bad response: " << r.raw;
    partial += r.body != run.body_a && r.body != run.body_b;
  }
  EXPECT_EQ(run.curl_exit, 0) << run.curl_error;
  EXPECT_EQ(run.change_error, "");
  EXPECT_EQ(failed, 0);
  std::printf("%d requests, %d failed, %d saw a partial file, %lu rewrites\n",
              load_requests, failed, partial, run.changes);
}

// The client reads the headers, finds the body too large and hangs up, so the
// endpoint's writes meet a closed pipe.
TEST_P(e2e, client_that_hangs_up_leaves_the_server_healthy) {
  const std::string big = fifty_thousand_groups();
  site_.write_data(big);
  std::string statuses = site_.record_exit_statuses();

  for (int i = 0; i < 5; ++i) {
    if (keeps_length(GetParam())) {
      EXPECT_EQ(run_curl({"--max-filesize", "1024", "-o", "/dev/null", url()}),
                63); // curl: maximum file size exceeded
    } else {
      // A body of unknown length: stop reading after 1 KB instead.
      process_result run = run_process(
          {"/bin/bash", "-c",
           "set -o pipefail; curl -s --max-time 30 \"$1\" | head -c 1024 "
           ">/dev/null",
           "bash", url()});
      EXPECT_EQ(WEXITSTATUS(run.wait_status), 23) // curl: write error
          << run.err;
    }
  }

  http_response response = fetch(url());
  ASSERT_EQ(response.status, 200) << response.raw << server_->log();
  EXPECT_TRUE(length_holds(response, GetParam()));
  EXPECT_EQ(response.body, reply_of(big));

  // No run ended by SIGPIPE, and each of the six left its exit status, but
  // for those a server killed outright. A run may write its line after the
  // server has sent the whole reply.
  const int runs = 6;
  const int least = traits(GetParam()).kills_cgi_runs ? 1 : runs;
  std::istringstream lines_of(exit_statuses(statuses, least));
  int lines = 0;
  for (std::string line; std::getline(lines_of, line); ++lines)
    EXPECT_EQ(line, "0") << "an endpoint run ended with status " << line;
  EXPECT_GE(lines, least) << "endpoint runs that left their exit status";
  EXPECT_LE(lines, runs);
}

std::vector<server_kind> every_server_kind() {
  std::vector<server_kind> kinds;
  for (const server_traits &t : server_table)
    kinds.push_back(t.kind);
  return kinds;
}

INSTANTIATE_TEST_SUITE_P(servers, e2e, testing::ValuesIn(every_server_kind()),
                         testing::PrintToStringParamName());

} // namespace
