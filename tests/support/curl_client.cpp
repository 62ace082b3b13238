// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "curl_client.h"

#include "files.h"
#include "process_runner.h"

#include <cstdlib>
#include <limits>
#include <sstream>
#include <strings.h>
#include <sys/wait.h>

namespace {

// max_seconds bounds each transfer. Errors only on stderr: -s leaves
// --parallel's progress meter on.
std::vector<std::string> curl_command(const std::vector<std::string> &args,
                                      int max_seconds = 30) {
  std::vector<std::string> argv = {"/usr/bin/curl", "--no-progress-meter",
                                   "--max-time", std::to_string(max_seconds)};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Without the spaces, tabs and CR around it, as a field's name or value is
// read.
std::string trimmed(const std::string &text) {
  const char *blank = " \t\r";
  size_t first = text.find_first_not_of(blank);
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(blank) + 1 - first);
}

} // namespace

bool http_response::length_exact() const {
  return !content_length.empty() &&
         content_length == std::to_string(body.size());
}

http_response parse_response(const std::string &raw) {
  http_response response;
  // Before the final response, curl -i writes the interim "100 Continue"
  // that came before it sent a body, head and all: skip those heads.
  size_t start = 0, end;
  for (;;) {
    end = raw.find("\r\n\r\n", start);
    if (end == std::string::npos) {
      http_response none; // curl got no (whole) response
      none.raw = raw;
      return none;
    }
    response.status_line = raw.substr(start, raw.find("\r\n", start) - start);
    // "HTTP/1.1 200 OK": the code after the first space.
    size_t space = response.status_line.find(' ');
    response.status = space == std::string::npos
                          ? 0
                          : std::atoi(response.status_line.c_str() + space + 1);
    if (response.status != 100)
      break;
    start = end + 4;
  }
  response.body = raw.substr(end + 4);
  response.raw = raw;
  std::istringstream head(raw.substr(start, end + 2 - start));
  head.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  for (std::string line; std::getline(head, line);) {
    size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    std::string name = trimmed(line.substr(0, colon));
    std::string value = trimmed(line.substr(colon + 1));
    if (strcasecmp(name.c_str(), "Content-Type") == 0)
      response.content_type = value;
    else if (strcasecmp(name.c_str(), "Content-Length") == 0)
      response.content_length = value;
    else if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0)
      response.transfer_encoding = value;
  }
  return response;
}

http_response fetch(const std::string &url,
                    const std::vector<std::string> &curl_args,
                    std::string *error) {
  std::vector<std::string> args = curl_args;
  args.push_back("-i");
  args.push_back(url);
  process_result run = run_process(curl_command(args));
  if (error != nullptr)
    *error = run.err;
  return parse_response(run.out);
}

std::vector<http_response> fetch_many(const std::string &url, int count,
                                      int parallel, const std::string &folder,
                                      int *curl_exit, bool fresh_connections,
                                      std::string *curl_error) {
  process_result run;
  if (fresh_connections) {
    // parallel curls side by side, each sending its share of the requests
    // one after another, asking the server to close each connection: the
    // curl closes it too then, and the next request takes a new one. (A
    // curl for each request cost about 15 ms of CPU, most of a load's.)
    std::string ranges;
    for (int i = 0, first = 1; i < parallel; ++i) {
      int share = count / parallel + (i < count % parallel ? 1 : 0);
      if (share > 0)
        ranges += std::to_string(first) + "-" +
                  std::to_string(first + share - 1) + "\n";
      first += share;
    }
    std::string list = folder + "/requests";
    write_file(list, ranges);
    std::vector<std::string> argv = {
        "/usr/bin/xargs", "-a", list, "-P", std::to_string(parallel), "-I{}"};
    for (const std::string &arg :
         curl_command({"-H", "Connection: close", "-i", "-o",
                       folder + "/response_#1", url + "?request=[{}]"}))
      argv.push_back(arg);
    run = run_process(argv);
  } else {
    // One URL glob: curl numbers the transfers and names each output after
    // it. In a parallel run curl starts every transfer's clock at once,
    // queued or not, so the bound grows with the count.
    std::string glob = url + "?request=[1-" + std::to_string(count) + "]";
    run = run_process(
        curl_command({"--parallel", "--parallel-max", std::to_string(parallel),
                      "-i", "-o", folder + "/response_#1", glob},
                     30 + count));
  }
  if (curl_exit != nullptr)
    *curl_exit = run.exit_code();
  if (curl_error != nullptr)
    *curl_error = run.err;
  std::vector<http_response> responses;
  for (int i = 1; i <= count; ++i)
    responses.push_back(
        parse_response(read_file(folder + "/response_" + std::to_string(i))));
  return responses;
}

int run_curl(const std::vector<std::string> &args) {
  return run_process(curl_command(args)).exit_code();
}
