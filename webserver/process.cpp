// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "process.h"

#include "os.h"
#include "timeouts.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Finds a port for a server, starts programs and stops them again. A spawned child leads its own
// process group, so the pid that spawn returns is also the group id that stop_group takes.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still 0, so bind lets the kernel choose one and getsockname writes it
  // back.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
    fail("free port");
  close(fd);
  return ntohs(addr.sin_port);
}

pid_t spawn(const std::vector<std::string> &argv, const std::string &log,
            bool open_umask) {
  // Said in the log, which a server that fails to start shows.
  const std::string cannot_run =
      argv.at(0) + ": can't be run (no such program, or not executable)\n";
  pid_t pid = fork();
  if (pid < 0)
    fail("fork");
  if (pid == 0) {
    setpgid(0, 0);
    // Should the test process die without stopping us, stop too.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    if (open_umask)
      umask(0);
    std::vector<char *> args;
    for (const auto &a : argv)
      args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    (void)!write(2, cannot_run.data(), cannot_run.size());
    // Reached only if execvp failed; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // Both sides set the group, so it exists whichever runs first after the fork.
  setpgid(pid, pid);
  return pid;
}

void stop_group(pid_t pgid) {
  kill(-pgid, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + timeouts::stop_grace;
  int status;
  // 0 means the leader still runs; -1, as for one already reaped while waiting for its start, ends
  // the loop too.
  while (waitpid(pgid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pgid, SIGKILL);
      waitpid(pgid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(timeouts::poll);
  }
  kill(-pgid, SIGKILL); // anything of the group that outlived its leader
}
