// SPDX-License-Identifier: MIT
#include "requests.h"

namespace {

const std::string post_body = "name=value&file=other.conf";

} // namespace

const std::vector<request_case> &request_cases() {
  static const std::vector<request_case> cases = {
      {"get", {}, "", false, 0},
      {"get_with_query", {}, "?file=/etc/passwd&x=%25s", false, 0},
      {"post_without_body", {"--data-binary", ""}, "", false, 0},
      {"post_with_body",
       {"--data-binary", post_body},
       "",
       false,
       post_body.size()},
      {"head", {"-I"}, "", true, 0},
      // A byte range of a JSON document is no document: the whole reply.
      {"range", {"-H", "Range: bytes=0-3"}, "", false, 0},
  };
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
  if (refused && !url.every_server &&
      response.body.find("\"Status\"") == std::string::npos)
    return testing::AssertionSuccess();
  const bool length_ok =
      length_kept ? response.content_length == std::to_string(body.size())
                  : response.content_length.empty() || response.length_exact();
  if (response.status == 200 && response.content_type == "application/json" &&
      length_ok && response.body == body)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << url.path << " got other than the whole reply: " << response.raw;
}
