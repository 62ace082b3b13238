// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// What the tests read of curl -i's output: the final response's status and
// fields, whatever came before it and however a field is spaced.
#include "curl_client.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Runs raw curl output through parse_response and compares the result field by field with a table
// row. Each row of cases pairs the input with the values expected from it, and the instantiation
// at the end makes every row a test of its own. A new case therefore needs only a new row.
struct parse_case {
  const char *name;
  std::string raw;
  int status;
  std::string status_line, content_type, content_length, transfer_encoding,
      body;
};

// A std::string, so that the rows can join literals to it with +. It must stay above cases, which
// copies it while being initialized.
const std::string ok = "HTTP/1.1 200 OK\r\n";

// Status 0 with empty fields means no complete final response: cut_in_the_head has its 200 line
// but no blank line after the fields. In after_two_interim_heads both 100 heads are passed over
// and 413 is reported.
const parse_case cases[] = {
    {"plain",
     ok + "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}", 200,
     "HTTP/1.1 200 OK", "application/json", "2", "", "{}"},
    {"after_100_continue",
     "HTTP/1.1 100 Continue\r\n\r\n" + ok +
         "Content-Length: 2\r\nContent-Type: application/json\r\n\r\n{}",
     200, "HTTP/1.1 200 OK", "application/json", "2", "", "{}"},
    {"after_two_interim_heads",
     std::string("HTTP/1.1 100 Continue\r\n\r\n") +
         "HTTP/1.1 100 Continue\r\nX-A: b\r\n\r\n" +
         "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n\r\n",
     413, "HTTP/1.1 413 Payload Too Large", "", "0", "", ""},
    {"100_continue_and_no_more", "HTTP/1.1 100 Continue\r\n\r\n", 0, "", "", "",
     "", ""},
    {"empty_field_values",
     ok + "X-Empty:\r\nContent-Type:\r\nContent-Length: \r\n\r\nx", 200,
     "HTTP/1.1 200 OK", "", "", "", "x"},
    {"spaces_and_tabs_around_values",
     ok + "content-type:\t application/json \r\nCONTENT-LENGTH:5 \r\n\r\n12345",
     200, "HTTP/1.1 200 OK", "application/json", "5", "", "12345"},
    {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n{}", 200,
     "HTTP/1.1 200 OK", "", "", "chunked", "{}"},
    {"http_2", "HTTP/2 200\r\ncontent-type: application/json\r\n\r\n{}", 200,
     "HTTP/2 200", "application/json", "", "", "{}"},
    {"body_holding_a_blank_line",
     ok + "Content-Length: 8\r\n\r\na\r\n\r\nb\r\n", 200, "HTTP/1.1 200 OK", "",
     "8", "", "a\r\n\r\nb\r\n"},
    {"line_without_colon", ok + "garbage\r\nContent-Length: 1\r\n\r\nx", 200,
     "HTTP/1.1 200 OK", "", "1", "", "x"},
    {"nothing", "", 0, "", "", "", "", ""},
    {"cut_in_the_head", ok + "Content-Length: 2\r\n", 0, "", "", "", "", ""},
};

// The case's name in failure messages instead of its bytes.
void PrintTo(const parse_case &c, std::ostream *out) {
  *out << c.name;
}

class response_parser : public testing::TestWithParam<parse_case> {};

TEST_P(response_parser, reads_the_final_response) {
  const parse_case &c = GetParam();
  http_response r = parse_response(c.raw);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.status_line, c.status_line);
  EXPECT_EQ(r.content_type, c.content_type);
  EXPECT_EQ(r.content_length, c.content_length);
  EXPECT_EQ(r.transfer_encoding, c.transfer_encoding);
  EXPECT_EQ(r.body, c.body);
  // The input must come back unchanged even where nothing could be parsed from it, as in
  // cut_in_the_head.
  EXPECT_EQ(r.raw, c.raw);
}

INSTANTIATE_TEST_SUITE_P(raw, response_parser, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<parse_case> &info) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name once in the suite.
                           return std::string(info.param.name);
                         });

} // namespace
