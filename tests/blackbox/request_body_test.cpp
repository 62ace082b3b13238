// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// The request body on standard input, as each server hands it over: a file
// (a server that buffers the body first), a pipe and a socket (servers that
// stream it). The endpoint reads exactly the CONTENT_LENGTH it is given, or
// nothing, or a chunked body without one to its end, whatever the size, and
// its reply never changes. What is left on standard input after it exits is
// read back, so a byte too many is seen. A body that stalls or drags is
// given up after the endpoint's time bounds, and the reply still comes.
#include "run_endpoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum class stdin_kind { file, pipe, socket, closed };

struct body_case {
  std::string name;
  std::optional<std::string> content_length; // nullopt: not set at all
  size_t body_size;                          // bytes on standard input
  size_t consumed;                           // of them, what the endpoint reads
  bool ends_at_body = false; // end of file right after the body, no more
  // HTTP_TRANSFER_ENCODING=chunked: a server that passes a chunked body on
  // without a length (Apache, civetweb) and ends it with end of file.
  bool chunked = false;
};

// After the body a server has nothing more to send; these bytes stand for
// whatever else shares the descriptor and must stay unread.
const std::string after_body = "<not the body's>";

std::vector<body_case> body_cases() {
  std::vector<body_case> cases = {
      {"no_content_length", std::nullopt, 30, 0},
      {"empty", "", 30, 0},
      {"zero", "0", 30, 0},
      {"negative", "-5", 30, 0},
      {"garbage", "abc", 30, 0},
      {"digits_then_garbage", "12abc", 30, 0},
      {"hexadecimal", "0x10", 30, 0},
      {"leading_plus", "+5", 30, 0},
      {"leading_space", " 5", 30, 0},
      {"trailing_space", "5 ", 30, 0},
      {"past_64_bits", "18446744073709551616", 30, 0},
      {"far_past_64_bits", "99999999999999999999999", 30, 0},
      {"leading_zeros", "0005", 30, 5},
      {"larger_than_body", "100", 30, 30, true},
      {"largest_64_bit", "18446744073709551615", 30, 30, true},
      {"chunked", std::nullopt, 30, 30, true, true},
      {"chunked_2097152", std::nullopt, 2097152, 2097152, true, true},
      {"chunked_empty", std::nullopt, 0, 0, true, true},
      {"chunked_with_length", "5", 30, 5, false, true},
      {"chunked_with_garbage_length", "x", 30, 0, false, true},
  };
  for (size_t size :
       {size_t{1}, size_t{30}, size_t{16384}, size_t{204800}, size_t{2097152}})
    cases.push_back(
        {"body_" + std::to_string(size), std::to_string(size), size, size});
  return cases;
}

std::string body_bytes(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i)
    body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// What the endpoint gets on standard input: the body, then after_body unless
// the case's point is an end of file before the announced length.
std::string stdin_bytes(const body_case &c) {
  std::string bytes = body_bytes(c.body_size);
  if (!c.ends_at_body)
    bytes += after_body;
  return bytes;
}

struct fd_closer {
  int fd;
  ~fd_closer() {
    if (fd >= 0)
      close(fd);
  }
};

void write_all(int fd, const std::string &bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return; // the reader went away; what's left is compared below
    done += static_cast<size_t>(n);
  }
}

std::string read_rest(int fd) {
  std::string rest;
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return rest;
    rest.append(chunk, static_cast<size_t>(n));
  }
}

struct stdin_run {
  endpoint_run run;
  std::string left; // what the endpoint left unread on standard input
};

// Runs the endpoint with bytes on standard input the given way. A stream's
// writer is a thread that ends the stream once all is written, as a server
// does; the test reads what is left once the endpoint has exited.
stdin_run run_with_stdin(stdin_kind kind, const std::string &bytes,
                         endpoint_options options) {
  stdin_run result;
  if (kind == stdin_kind::closed) {
    options.child_setup = [] { close(STDIN_FILENO); };
    result.run = run_endpoint(target_command(TEST_ENDPOINT), options);
    return result;
  }
  if (kind == stdin_kind::file) {
    // The child shares the open file, and so its offset, with us.
    std::string path = options.working_dir + "/stdin";
    write_file(path, bytes);
    fd_closer in{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
      fail("open " + path);
    options.child_setup = [fd = in.fd] { dup2(fd, STDIN_FILENO); };
    result.run = run_endpoint(target_command(TEST_ENDPOINT), options);
    result.left = read_rest(in.fd);
    return result;
  }
  int ends[2];
  if (kind == stdin_kind::pipe
          ? pipe2(ends, O_CLOEXEC) != 0
          : socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    fail("pipe");
  fd_closer reader{ends[0]};
  std::thread writer([fd = ends[1], kind, &bytes] {
    write_all(fd, bytes);
    if (kind == stdin_kind::socket)
      shutdown(fd, SHUT_WR);
    close(fd);
  });
  options.child_setup = [fd = reader.fd] { dup2(fd, STDIN_FILENO); };
  result.run = run_endpoint(target_command(TEST_ENDPOINT), options);
  result.left = read_rest(reader.fd);
  writer.join();
  return result;
}

const std::string reply = cgi_response("{\"Status\": 0, \"Groups\": [\"a\"]}");

std::string kind_name(stdin_kind kind) {
  switch (kind) {
  case stdin_kind::file:
    return "file";
  case stdin_kind::pipe:
    return "pipe";
  case stdin_kind::socket:
    return "socket";
  case stdin_kind::closed:
    return "closed";
  }
  return "?";
}

void PrintTo(const body_case &c, std::ostream *out) {
  *out << c.name;
}

void PrintTo(stdin_kind kind, std::ostream *out) {
  *out << kind_name(kind);
}

class request_body
    : public testing::TestWithParam<std::tuple<stdin_kind, body_case>> {};

TEST_P(request_body, read_to_its_length_and_reply_unchanged) {
  const auto &[kind, c] = GetParam();
  scratch_dir dir;
  dir.write("data.conf", "[a]\n");
  endpoint_options options;
  options.working_dir = dir.path();
  options.env = {"REQUEST_METHOD=POST"};
  if (c.content_length)
    options.env.push_back("CONTENT_LENGTH=" + *c.content_length);
  if (c.chunked)
    options.env.push_back("HTTP_TRANSFER_ENCODING=chunked");
  const std::string bytes = stdin_bytes(c);

  stdin_run r = run_with_stdin(kind, bytes, options);

  ASSERT_TRUE(r.run.exited_zero()) << r.run.describe();
  EXPECT_EQ(r.run.out, reply);
  EXPECT_EQ(r.run.err, "");
  if (kind != stdin_kind::closed) {
    EXPECT_EQ(bytes.size() - r.left.size(), c.consumed);
    EXPECT_TRUE(r.left == bytes.substr(bytes.size() - r.left.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    cases, request_body,
    testing::Combine(testing::Values(stdin_kind::file, stdin_kind::pipe,
                                     stdin_kind::socket, stdin_kind::closed),
                     testing::ValuesIn(body_cases())),
    [](const auto &info) {
      return kind_name(std::get<0>(info.param)) + "_" +
             std::get<1>(info.param).name;
    });

// Bodies past 16 MiB, which an earlier endpoint stopped reading at, are read
// to their end: a server that can't hand over the rest loses the reply.
TEST(request_body_large, read_to_its_end) {
  const std::string body = body_bytes(16 * 1024 * 1024 + 4096);
  for (const std::string &announced :
       {"CONTENT_LENGTH=" + std::to_string(body.size()),
        std::string("HTTP_TRANSFER_ENCODING=chunked")}) {
    SCOPED_TRACE(announced);
    scratch_dir dir;
    dir.write("data.conf", "[a]\n");
    endpoint_options options;
    options.working_dir = dir.path();
    options.env = {"REQUEST_METHOD=POST", announced};

    stdin_run r = run_with_stdin(stdin_kind::file, body + after_body, options);

    ASSERT_TRUE(r.run.exited_zero()) << r.run.describe();
    EXPECT_EQ(r.run.out, reply);
    // A chunked body ends with end of file, so it takes all there is.
    EXPECT_EQ(r.left, announced[0] == 'C' ? after_body : "");
  }
}

// A client that stops sending, or sends a byte now and then, must not hold
// the process: it stops reading once no byte has come for 10 s, or 30 s
// after it began, and replies. The writer, a server relaying such a client,
// keeps the stream open all the while. The cases run at once, each waiting
// out its bound, so that the test takes the longest of them.
struct slow_body_case {
  std::string name;
  std::string announced;
  std::chrono::milliseconds gap; // between bytes after the first 30; 0: none
  double least_seconds, most_seconds;
};

struct slow_body_run {
  endpoint_run run;
  double seconds = 0;
};

slow_body_run run_slow_body(const slow_body_case &c) {
  slow_body_run result;
  scratch_dir dir;
  dir.write("data.conf", "[a]\n");
  endpoint_options options;
  options.working_dir = dir.path();
  options.env = {"REQUEST_METHOD=POST", c.announced};
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
    fail("pipe");
  fd_closer reader{ends[0]};
  std::atomic<bool> done{false};
  std::thread writer([fd = ends[1], &c, &done] {
    write_all(fd, std::string(30, 'x'));
    while (!done) {
      std::this_thread::sleep_for(
          c.gap.count() > 0 ? c.gap : std::chrono::milliseconds(50));
      if (c.gap.count() > 0)
        write_all(fd, "x");
    }
    close(fd);
  });
  // An endpoint that never gives up is ended by the alarm, and fails.
  options.child_setup = [fd = reader.fd] {
    dup2(fd, STDIN_FILENO);
    alarm(60);
  };
  const auto start = std::chrono::steady_clock::now();
  result.run = run_endpoint(target_command(TEST_ENDPOINT), options);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  done = true;
  writer.join();
  return result;
}

TEST(slow_body, given_up_in_time_and_replied) {
  const slow_body_case cases[] = {
      {"stalls_with_length", "CONTENT_LENGTH=1000",
       std::chrono::milliseconds(0), 9.5, 20},
      {"stalls_chunked", "HTTP_TRANSFER_ENCODING=chunked",
       std::chrono::milliseconds(0), 9.5, 20},
      {"drags_with_length", "CONTENT_LENGTH=1000000",
       std::chrono::milliseconds(500), 29.5, 40},
      {"drags_chunked", "HTTP_TRANSFER_ENCODING=chunked",
       std::chrono::milliseconds(500), 29.5, 40},
  };
  std::vector<slow_body_run> runs(std::size(cases));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::size(cases); ++i)
    threads.emplace_back(
        [&runs, &cases, i] { runs[i] = run_slow_body(cases[i]); });
  for (std::thread &t : threads)
    t.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(runs[i].run.exited_zero()) << runs[i].run.describe();
    EXPECT_EQ(runs[i].run.out, reply);
    EXPECT_GE(runs[i].seconds, cases[i].least_seconds);
    EXPECT_LE(runs[i].seconds, cases[i].most_seconds);
  }
}

} // namespace
