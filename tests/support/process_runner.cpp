// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "process_runner.h"

#include "os.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child with a chosen standard output, environment and folder, collects what it writes
// and reports how it ended. run_process prepares strings and pipes before the fork, lets the child
// redirect and exec, then has read_all empty the pipes to end of file before it waits. The raw
// wait status and both texts go back in a process_result, whose methods decode the status for the
// tests.
extern char **environ;

namespace {

// Drains both pipes together so neither can fill up and stall the child.
void read_all(int out_fd, int err_fd, std::string &out, std::string &err) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string *bufs[2] = {&out, &err};
  // Counts the pipes still to be drained: 2 when capturing, 1 for the other sinks, which leave
  // only standard error. poll skips negative descriptors, which is also how a finished pipe drops
  // out.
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

} // namespace

bool process_result::exited_zero() const {
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

int process_result::exit_code() const {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

std::string process_result::describe() const {
  std::ostringstream text;
  if (WIFEXITED(wait_status))
    text << "exit status " << WEXITSTATUS(wait_status);
  else if (WIFSIGNALED(wait_status))
    text << "killed by signal " << WTERMSIG(wait_status);
  text << "; stderr: " << err;
  return text.str();
}

process_result run_process(std::vector<std::string> argv,
                           const process_options &options) {
  // The pointer arrays below point into these strings, so the vector must be complete before a
  // pointer is taken: growth could move them.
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
  // Close-on-exec keeps the original descriptors out of the program; the copies dup2 makes in the
  // child don't carry the flag.
  if (pipe2(err_pipe, O_CLOEXEC) != 0)
    fail("pipe");
  if (options.sink == output_sink::capture ||
      options.sink == output_sink::reader_gone) {
    if (pipe2(out_pipe, O_CLOEXEC) != 0)
      fail("pipe");
    if (options.sink == output_sink::reader_gone) {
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
    case output_sink::reader_gone:
      dup2(out_pipe[1], 1);
      break;
    case output_sink::dev_full: {
      int fd = open("/dev/full", O_WRONLY);
      dup2(fd, 1);
      break;
    }
    case output_sink::stdout_closed:
      close(1);
      break;
    }
    // A web server starts us with SIGPIPE at its default.
    signal(SIGPIPE, SIG_DFL);
    // Status 126 means the folder could not be entered, 127 below that the exec failed. _exit
    // leaves stdio buffers inherited from the parent unflushed, so their text isn't written twice.
    if (chdir(options.working_dir.c_str()) != 0)
      _exit(126);
    if (options.child_setup)
      options.child_setup();
    execvpe(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
    _exit(127);
  }

  // While the parent held a write end, read_all would never see end of file.
  close(err_pipe[1]);
  if (out_pipe[1] >= 0)
    close(out_pipe[1]);
  process_result run;
  read_all(out_pipe[0], err_pipe[0], run.out, run.err);
  while (waitpid(pid, &run.wait_status, 0) < 0)
    if (errno != EINTR)
      fail("waitpid");
  return run;
}
