// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "requests.h"

#include "files.h"

#include <jansson.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Frees the parsed table on every way out of read_table, throws included. The rows, argument lists
// and strings taken from it are borrowed, so they must be copied before it goes.
struct json_deleter {
  void operator()(json_t *json) const { json_decref(json); }
};
using owned_json = std::unique_ptr<json_t, json_deleter>;

[[noreturn]] void bad_table(const std::string &why) {
  throw std::runtime_error(std::string(REQUEST_TABLE) + ": " + why);
}

// A string member, or a throw naming it.
std::string text(json_t *object, const char *key) {
  // Null both for an absent member and for one that is no string, so one check covers the two.
  const char *value = json_string_value(json_object_get(object, key));
  if (value == nullptr)
    bad_table(std::string("no string \"") + key + "\"");
  return value;
}

// pattern repeated and cut to size bytes.
std::string body_of(const std::string &pattern, size_t size) {
  std::string body;
  // "abc" for 7 bytes grows to "abcabcabc" and is cut to "abcabca". The pattern needs at least one
  // byte, or the loop never ends.
  while (body.size() < size)
    body += pattern;
  body.resize(size);
  return body;
}

std::vector<request_case> read_table(const scratch_dir &bodies) {
  json_error_t error;
  owned_json table(json_load_file(REQUEST_TABLE, 0, &error));
  if (!table)
    bad_table(std::to_string(error.line) + ": " + error.text);
  std::string pattern = text(table.get(), "body_pattern");
  json_t *rows = json_object_get(table.get(), "requests");
  // The size is 0 for a missing member, a value that is no array and an empty array alike, so a
  // table without rows can't pass as tests that ran.
  if (json_array_size(rows) == 0)
    bad_table("no \"requests\"");
  std::vector<request_case> cases;
  size_t i;
  json_t *row;
  json_array_foreach(rows, i, row) {
    request_case c{text(row, "name"), {}, false, 0};
    json_t *args = json_object_get(row, "curl");
    // Looping over something that is no array would run zero times and silently drop the row's
    // arguments.
    if (!json_is_array(args))
      bad_table(c.name + ": no \"curl\" list");
    size_t j;
    json_t *arg;
    json_array_foreach(args, j, arg) {
      if (!json_is_string(arg))
        bad_table(c.name + ": a curl argument that is no string");
      c.curl_args.push_back(json_string_value(arg));
    }
    c.head = std::find(c.curl_args.begin(), c.curl_args.end(), "-I") !=
             c.curl_args.end();
    if (json_t *size = json_object_get(row, "body_bytes")) {
      // Checked before the cast, which would turn a negative number into a huge size.
      if (!json_is_integer(size) || json_integer_value(size) <= 0)
        bad_table(c.name + ": body_bytes is no positive integer");
      c.body_size = static_cast<size_t>(json_integer_value(size));
      // The file takes the row's name, so rows with a body need distinct names.
      std::string file = bodies.file(c.name);
      write_file(file, body_of(pattern, c.body_size));
      // Unlike -d, this sends the file's bytes with newlines kept.
      c.curl_args.push_back("--data-binary");
      c.curl_args.push_back("@" + file);
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

} // namespace

const std::vector<request_case> &request_cases() {
  // Must be declared before cases: read_table writes into this folder, and statics are destroyed
  // in reverse order.
  static const scratch_dir bodies;
  static const std::vector<request_case> cases = read_table(bodies);
  return cases;
}

const std::vector<endpoint_url> &endpoint_urls() {
  static const std::vector<endpoint_url> urls = {
      {"plain", "/cgi-bin/getgroups.cgi", true},
      {"query", "/cgi-bin/getgroups.cgi?a=b", true},
      {"path_info", "/cgi-bin/getgroups.cgi/x", false},
      {"trailing_slash", "/cgi-bin/getgroups.cgi/", false},
      {"path_info_and_query", "/cgi-bin/getgroups.cgi/x?a=b", false},
      {"double_slash_in_path_info", "/cgi-bin/getgroups.cgi//x", false},
      {"encoded_slash", "/cgi-bin/getgroups.cgi%2F", false},
      {"encoded_slash_lower_case", "/cgi-bin/getgroups.cgi%2fx", false},
      {"double_slashes", "//cgi-bin//getgroups.cgi", false},
      {"dot_segments", "/cgi-bin/./x/../getgroups.cgi", false},
      {"encoded_letters", "/%63gi-bin/getgroups%2Ecgi", false},
  };
  return urls;
}

std::vector<std::string> range_request() {
  return {"--path-as-is", "-H", "Range: bytes=0-9"};
}

testing::AssertionResult whole_reply_or_refused(const http_response &response,
                                                const endpoint_url &url,
                                                const std::string &body,
                                                bool length_kept) {
  const bool refused = response.status == 403 || response.status == 404;
  // A refusal that still carries the endpoint's "Status" is not accepted here and then fails the
  // 200 check below.
  if (refused && !url.every_server &&
      response.body.find("\"Status\"") == std::string::npos)
    return testing::AssertionSuccess();
  // For the 13-byte body {"Status": 4}, a kept length must read "13"; otherwise a missing header
  // passes too.
  const bool length_ok =
      length_kept ? response.content_length == std::to_string(body.size())
                  : response.content_length.empty() || response.length_exact();
  // A 206 with ten bytes fails on both status and body.
  if (response.status == 200 && response.content_type == "application/json" &&
      length_ok && response.body == body)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << url.path << " got other than the whole reply: " << response.raw;
}
