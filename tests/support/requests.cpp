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
