// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// What the test machinery asks of the system beyond processes: whole files,
// and failed calls reported with errno's text.
#ifndef WEBSERVER_OS_H
#define WEBSERVER_OS_H

#include <filesystem>
#include <string>

// Throws std::runtime_error "what: <errno's text>"; call it right after the
// call that failed, before anything else can change errno.
[[noreturn]] void fail(const std::string &what);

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

#endif
