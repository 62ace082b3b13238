// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "site.h"

#include <vector>

namespace fs = std::filesystem;

namespace {

// Joins with single spaces and no quoting, so no word may hold a space or a character special to
// the shell.
std::string words(const std::vector<std::string> &argv) {
  std::string text;
  for (const auto &word : argv)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

const fs::perms executable = fs::perms::owner_all | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;

} // namespace

site::site() {
  fs::create_directories(cgi_bin());
  fs::create_directories(work());
  std::vector<std::string> command = target_command(TEST_ENDPOINT);
  if (command.size() == 1) {
    fs::copy_file(TEST_ENDPOINT, cgi_bin() + "/getgroups.cgi");
  } else {
    // The last word names the endpoint, so it is pointed at the copy; the words before it run that
    // copy.
    command.back() = cgi_bin() + "/getgroups.target";
    fs::copy_file(TEST_ENDPOINT, command.back());
    write_file(cgi_bin() + "/getgroups.cgi",
               "#!/bin/sh\nexec " + words(command) + " \"$@\"\n", executable);
  }
}

// Call it at most once per site: a second call would rename the script over the real endpoint, and
// the script would then run itself.
std::string site::record_exit_statuses() const {
  std::string real = cgi_bin() + "/getgroups-real.cgi";
  fs::rename(cgi_bin() + "/getgroups.cgi", real);
  std::string log = work() + "/exit_statuses";
  write_file(log, "", fs::perms::all);
  // No exec here: the shell has to outlive the endpoint to write its status.
  write_file(cgi_bin() + "/getgroups.cgi",
             "#!/bin/sh\ntrap '' TERM\n" + real + " \"$@\"\necho $? >>" + log +
                 "\n",
             executable);
  return log;
}
