// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "run_endpoint.h"

#include <sstream>
#include <strings.h>

namespace {

std::vector<std::string> split_words(const std::string &text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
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

} // namespace

std::vector<std::string> target_command(const std::string &executable) {
  std::vector<std::string> argv = split_words(GETGROUPS_TEST_EMULATOR);
  argv.push_back(executable);
  return argv;
}

endpoint_run run_endpoint(std::vector<std::string> argv,
                          const endpoint_options &options) {
  endpoint_run run = run_process(std::move(argv), options);
#ifdef GETGROUPS_TEST_PLATFORM_WRITER
  run.out = canonical_header_block(run.out);
#endif
  return run;
}

std::string cgi_response(const std::string &body) {
  return "Content-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}
