// SPDX-License-Identifier: MIT
// The built endpoint, run as a web server runs it, byte for byte. This build
// reads "data.conf" in its working directory, so every case gets a folder of
// its own and the cases can run in parallel.
#include "reply_cases.h"
#include "run_endpoint.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

class reply_bytes : public testing::TestWithParam<reply_case> {};

TEST_P(reply_bytes, exact_response_and_exit_zero) {
  const reply_case &c = GetParam();
  scratch_dir dir;
  endpoint_options options;
  std::vector<std::string> command = target_command(TEST_ENDPOINT);
  prepare(c, dir, options);

  endpoint_run run = run_endpoint(command, options);

  ASSERT_TRUE(run.exited_zero()) << run.describe();
  EXPECT_EQ(run.out, cgi_response(c.body));
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(cases, reply_bytes, testing::ValuesIn(reply_cases()),
                         testing::PrintToStringParamName());

TEST(reply_bytes_literal, fallback_and_empty_replies) {
  scratch_dir dir;
  endpoint_options options;
  options.working_dir = dir.path();
  EXPECT_EQ(run_endpoint(target_command(TEST_ENDPOINT), options).out,
            "Content-Type: application/json\r\nContent-Length: 13\r\n\r\n"
            "{\"Status\": 4}");
  dir.write("data.conf", "");
  EXPECT_EQ(run_endpoint(target_command(TEST_ENDPOINT), options).out,
            "Content-Type: application/json\r\nContent-Length: 27\r\n\r\n"
            "{\"Status\": 0, \"Groups\": []}");
}

// Nothing of the request counts: arguments, CGI variables and the body.
TEST(request_ignored, same_reply_whatever_the_request) {
  scratch_dir dir;
  dir.write("data.conf", "[a]\n");
  dir.write("other.conf", "[other]\n");
  endpoint_options options;
  options.working_dir = dir.path();
  options.env = {"REQUEST_METHOD=POST", "QUERY_STRING=file=other.conf",
                 "CONTENT_LENGTH=5", "PATH_INFO=/other.conf"};
  // The body announced is there to be read, as a server hands it over.
  dir.write("body", "other");
  std::string body_path = dir.file("body");
  options.child_setup = [&body_path] {
    int fd = open(body_path.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, STDIN_FILENO) < 0)
      _exit(126);
  };
  std::vector<std::string> argv = target_command(TEST_ENDPOINT);
  argv.push_back("other.conf");

  endpoint_run run = run_endpoint(argv, options);

  ASSERT_TRUE(run.exited_zero()) << run.describe();
  EXPECT_EQ(run.out, cgi_response("{\"Status\": 0, \"Groups\": [\"a\"]}"));
}

// A client that goes away, or output that can't be written, is not our
// failure to report: the process still ends normally with 0.
class output_fault : public testing::TestWithParam<output_sink> {};

TEST_P(output_fault, exit_zero_without_signal) {
  endpoint_run run =
      run_with_failing_output(target_command(TEST_ENDPOINT), GetParam());
  EXPECT_TRUE(run.exited_zero()) << run.describe();
}

INSTANTIATE_TEST_SUITE_P(sinks, output_fault,
                         testing::ValuesIn(failing_outputs),
                         testing::PrintToStringParamName());

} // namespace
