// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Processes the tests start and must stop, whatever happens: servers and
// emulated machines, each in a process group of its own.
#ifndef WEBSERVER_PROCESS_H
#define WEBSERVER_PROCESS_H

#include <string>
#include <sys/types.h>
#include <vector>

// A TCP port on 127.0.0.1 that was free a moment ago.
int free_port();

// Starts argv in a process group of its own, so that stopping the group also
// stops whatever the program forked; it is stopped too should the caller die
// first. Standard output and error are appended to log; open_umask starts it
// with umask 0.
pid_t spawn(const std::vector<std::string> &argv, const std::string &log,
            bool open_umask = false);

// Stops the group: SIGTERM, then SIGKILL after timeouts::stop_grace;
// reaps its leader.
void stop_group(pid_t pgid);

#endif
