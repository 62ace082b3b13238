// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// How long the tests wait on the processes they start.
#ifndef WEBSERVER_TIMEOUTS_H
#define WEBSERVER_TIMEOUTS_H

#include <chrono>

namespace timeouts {
using namespace std::chrono_literals;
// From a server's start until it accepts connections.
constexpr auto server_start = 10s;
// From SIGTERM until SIGKILL.
constexpr auto stop_grace = 5s;
// Between two looks at a process or a socket.
constexpr auto poll = 10ms;
// Starts of a server whose free port was taken before it could bind.
constexpr int port_taken_attempts = 3;
} // namespace timeouts

#endif
