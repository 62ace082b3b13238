// SPDX-License-Identifier: MIT
#include "run_endpoint.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ftw.h>
#include <strings.h>

extern char **environ;

namespace {

[[noreturn]] void fail(const std::string &what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::vector<std::string> split_words(const std::string &text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// Drains both pipes together so neither can fill up and stall the child.
void read_all(int out_fd, int err_fd, std::string &out, std::string &err) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string *bufs[2] = {&out, &err};
  int open_count = (out_fd >= 0) + 1;
  if (out_fd < 0)
    fds[0].fd = -1;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      fail("poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char chunk[65536];
      ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        bufs[i]->append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// The header block in the form our own writer gives it: "Name: value" CR LF
// with the usual capitals, then CR LF. Another writer may use LF alone or
// other capitals (CGI/1.1 allows both); the body is left as it is. Output
// without a header block is returned unchanged, so comparisons still fail.
[[maybe_unused]] std::string canonical_header_block(const std::string &raw) {
  std::string head;
  size_t pos = 0;
  for (;;) {
    size_t eol = raw.find('\n', pos);
    if (eol == std::string::npos)
      return raw;
    std::string line = raw.substr(pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      return head + "\r\n" + raw.substr(pos);
    size_t colon = line.find(':');
    if (colon == std::string::npos)
      return raw;
    std::string name = line.substr(0, colon);
    size_t value = line.find_first_not_of(" \t", colon + 1);
    for (const char *known : {"Content-Type", "Content-Length"})
      if (strcasecmp(name.c_str(), known) == 0)
        name = known;
    head += name + ": " +
            (value == std::string::npos ? "" : line.substr(value)) + "\r\n";
  }
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  chmod(path, 0700);
  return remove(path);
}

} // namespace

bool endpoint_run::exited_zero() const {
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

std::string endpoint_run::describe() const {
  std::ostringstream text;
  if (WIFEXITED(wait_status))
    text << "exit status " << WEXITSTATUS(wait_status);
  else if (WIFSIGNALED(wait_status))
    text << "killed by signal " << WTERMSIG(wait_status);
  text << "; stderr: " << err;
  return text.str();
}

std::vector<std::string> target_command(const std::string &executable) {
  std::vector<std::string> argv = split_words(GETGROUPS_TEST_EMULATOR);
  argv.push_back(executable);
  return argv;
}

endpoint_run run_endpoint(std::vector<std::string> argv,
                          const endpoint_options &options) {
  std::vector<std::string> env_strings;
  for (char **e = environ; *e != nullptr; ++e)
    env_strings.emplace_back(*e);
  env_strings.insert(env_strings.end(), options.env.begin(), options.env.end());
  std::vector<char *> env_ptrs, arg_ptrs;
  for (auto &s : env_strings)
    env_ptrs.push_back(s.data());
  env_ptrs.push_back(nullptr);
  for (auto &s : argv)
    arg_ptrs.push_back(s.data());
  arg_ptrs.push_back(nullptr);

  int out_pipe[2] = {-1, -1}, err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0)
    fail("pipe");
  if (options.sink == output_sink::capture ||
      options.sink == output_sink::closed_pipe) {
    if (pipe2(out_pipe, O_CLOEXEC) != 0)
      fail("pipe");
    if (options.sink == output_sink::closed_pipe) {
      // No reader exists from before the child starts: every write is EPIPE.
      close(out_pipe[0]);
      out_pipe[0] = -1;
    }
  }

  pid_t pid = fork();
  if (pid < 0)
    fail("fork");
  if (pid == 0) {
    dup2(err_pipe[1], 2);
    switch (options.sink) {
    case output_sink::capture:
    case output_sink::closed_pipe:
      dup2(out_pipe[1], 1);
      break;
    case output_sink::full_device: {
      int fd = open("/dev/full", O_WRONLY);
      dup2(fd, 1);
      break;
    }
    case output_sink::closed:
      close(1);
      break;
    }
    // A web server starts us with SIGPIPE at its default.
    signal(SIGPIPE, SIG_DFL);
    if (chdir(options.working_dir.c_str()) != 0)
      _exit(126);
    if (options.child_setup)
      options.child_setup();
    execvpe(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
    _exit(127);
  }

  close(err_pipe[1]);
  if (out_pipe[1] >= 0)
    close(out_pipe[1]);
  endpoint_run run;
  read_all(out_pipe[0], err_pipe[0], run.out, run.err);
#ifdef GETGROUPS_TEST_PLATFORM_WRITER
  run.out = canonical_header_block(run.out);
#endif
  while (waitpid(pid, &run.wait_status, 0) < 0)
    if (errno != EINTR)
      fail("waitpid");
  return run;
}

std::string cgi_response(const std::string &body) {
  return "Content-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string &path, const std::string &content,
                std::filesystem::perms perms) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    fail("open " + path);
  const char *p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      close(fd);
      fail("write " + path);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  close(fd);
  std::filesystem::permissions(path, perms);
}

scratch_dir::scratch_dir() {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp ? tmp : "/tmp") + "/getgroups.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    fail("mkdtemp");
  path_ = pattern;
  // Open to every user: some cases run the endpoint as another user.
  chmod(path_.c_str(), 0755);
}

scratch_dir::~scratch_dir() {
  nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void scratch_dir::write(const std::string &name,
                        const std::string &content) const {
  write_file(file(name), content);
}
