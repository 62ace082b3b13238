// SPDX-License-Identifier: MIT
#include "alloc_sweep.h"

#include "reply_cases.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>

namespace {

// jansson 2.14 ignores a failure while writing an object's key: when growing
// its buffer fails there, the key and its closing quote are left out and the
// encoding goes on. We recognise exactly that so that anything else fails.
bool is_lost_key(const std::string &out, const std::string &clean_out) {
  std::string body = out.substr(out.find("\r\n\r\n") + 4);
  std::string clean_body = clean_out.substr(clean_out.find("\r\n\r\n") + 4);
  size_t pos = body.find(", \": ");
  return pos != std::string::npos &&
         body.insert(pos + 3, "Groups\"") == clean_body &&
         out == cgi_response(body.erase(pos + 3, 7));
}

} // namespace

std::string check_response(const std::string &out) {
  const std::string header_end = "\r\n\r\n";
  size_t split = out.find(header_end);
  if (split == std::string::npos)
    return "no end of header block";
  std::string body = out.substr(split + header_end.size());
  if (out != cgi_response(body))
    return "headers or length wrong: " + out;
  json_error_t error;
  json_t *doc = json_loadb(body.data(), body.size(), 0, &error);
  if (doc == nullptr)
    return "body is not JSON: " + body;
  bool ok = json_is_object(doc);
  json_decref(doc);
  return ok ? "" : "body is not an object: " + body;
}

alloc_sweep sweep_allocations(const std::vector<std::string> &command,
                              exhaustion mode,
                              const std::string &fixture_content) {
  alloc_sweep sweep;
  scratch_dir dir;
  dir.write("data.conf", fixture_content);
  endpoint_options options;
  options.working_dir = dir.path();
  options.env = {"GETGROUPS_COUNT_ALLOC=1"};
  endpoint_run clean = run_endpoint(command, options);
  if (std::sscanf(clean.err.c_str(), "jansson allocations: %lu",
                  &sweep.allocations) != 1) {
    sweep.problems.push_back("no allocation count: " + clean.describe());
    return sweep;
  }

  for (unsigned long n = 1; n <= sweep.allocations; ++n) {
    options.env = {"GETGROUPS_FAIL_ALLOC=" + std::to_string(n) +
                   (mode == exhaustion::lasting ? "+" : "")};
    endpoint_run run = run_endpoint(command, options);
    std::string where = "allocation " + std::to_string(n) + ": ";
    if (WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == SIGABRT) {
      ++sweep.aborted;
      if (!run.out.empty())
        sweep.problems.push_back(where + "wrote before aborting: " + run.out);
      if (run.err.find("root != NULL") == std::string::npos)
        sweep.problems.push_back(where +
                                 "aborted without the assertion: " + run.err);
      continue;
    }
    if (!run.exited_zero()) {
      sweep.problems.push_back(where + run.describe());
      continue;
    }
    std::string problem = check_response(run.out);
    if (!problem.empty() && is_lost_key(run.out, clean.out))
      ++sweep.lost_key;
    else if (!problem.empty())
      sweep.problems.push_back(where + problem);
    else if (run.out == cgi_response(not_loaded_body))
      ++sweep.fallback;
    else
      ++sweep.partial;
  }
  return sweep;
}

void expect_sound(const alloc_sweep &sweep, exhaustion mode) {
  ASSERT_GT(sweep.allocations, 0u);
  EXPECT_GT(sweep.aborted, 0u) << "the document's own allocation never failed";
  EXPECT_GT(sweep.fallback, 0u) << "encoding never failed";
  EXPECT_LE(sweep.lost_key, mode == exhaustion::transient ? 1u : 0u);
  for (const std::string &problem : sweep.problems)
    ADD_FAILURE() << problem;
  std::printf("%lu allocations: %lu aborted, %lu fallback, %lu other JSON, "
              "%lu lost key\n",
              sweep.allocations, sweep.aborted, sweep.fallback, sweep.partial,
              sweep.lost_key);
}

void PrintTo(exhaustion mode, std::ostream *out) {
  *out << (mode == exhaustion::transient ? "transient" : "lasting");
}
