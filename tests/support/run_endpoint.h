// SPDX-License-Identifier: MIT
// Runs an endpoint executable the way a web server would and collects what
// it wrote.
#ifndef TESTS_RUN_ENDPOINT_H
#define TESTS_RUN_ENDPOINT_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

enum class output_sink {
  capture,     // a pipe we read to the end
  closed_pipe, // a pipe whose reader is already gone
  full_device, // /dev/full: every write fails with ENOSPC
  closed,      // descriptor 1 not open at all
};

struct endpoint_run {
  int wait_status = 0; // as waitpid gives it
  // Standard output as written. Linked with the platform's writer, whose
  // header bytes are its own, the header block is rewritten in our writer's
  // form (field names, CR LF); the body is never touched.
  std::string out;
  std::string err;

  bool exited_zero() const;
  std::string describe() const; // for failure messages
};

struct endpoint_options {
  std::string working_dir = ".";
  output_sink sink = output_sink::capture;
  std::vector<std::string> env; // NAME=value added to the environment
  // Runs in the child just before exec; _exit(77) from it means the
  // environment can't be made and the test should be skipped.
  std::function<void()> child_setup;
};

// The command that runs an executable built for the target: the
// cross-compiling emulator, if any, and then the path.
std::vector<std::string> target_command(const std::string &executable);

endpoint_run run_endpoint(std::vector<std::string> argv,
                          const endpoint_options &options = {});

// "Content-Type: application/json" CR LF "Content-Length: N" CR LF CR LF body
std::string cgi_response(const std::string &body);

// A whole file's bytes; empty if it can't be read.
std::string read_file(const std::string &path);

// Writes a file, readable by everyone unless perms say otherwise; throws if
// it can't.
void write_file(
    const std::string &path, const std::string &content,
    std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                   std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);

// A fresh folder of its own for a test case, removed by the destructor.
class scratch_dir {
public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir &) = delete;
  scratch_dir &operator=(const scratch_dir &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  void write(const std::string &name, const std::string &content) const;

private:
  std::string path_;
};

#endif
