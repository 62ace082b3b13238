// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// A site folder for a web server: the endpoint in cgi-bin/ with its data
// file beside it (the servers run CGI programs in their own folder), and a
// work folder for the server's own files.
#ifndef TESTS_E2E_SITE_H
#define TESTS_E2E_SITE_H

#include "run_endpoint.h"

#include <filesystem>
#include <string>

// The endpoint is copied into cgi-bin/, so a server that drops to another
// user needs nothing of the build tree; where it is built for another
// machine, cgi-bin/getgroups.cgi is a script that runs the copy under the
// emulator.
class site {
public:
  site();

  std::string cgi_bin() const { return dir_.path() + "/site/cgi-bin"; }
  std::string root() const { return dir_.path() + "/site"; }
  std::string work() const { return dir_.path() + "/work"; }
  std::string data_file() const { return cgi_bin() + "/data.conf"; }
  void write_data(const std::string &content) const {
    write_file(data_file(), content);
  }

  // Runs the endpoint through a script that records each run's exit status;
  // returns the log's path. Some servers end a CGI run with SIGTERM once
  // its reply is complete or its client gone: the script and the endpoint
  // ignore it, so that every run ends on its own and leaves its line.
  std::string record_exit_statuses() const;

private:
  scratch_dir dir_;
};

#endif
