// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// create_json_reply on its own, for what a loaded data file can't show. This
// binary links with --wrap for the GLib calls below, so a test can take the
// group list away and see what is released.
#include "files.h"
#include "owned.h"
#include "reply.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool hide_groups;
gchar **last_groups;
int groups_freed; // g_strfreev calls on the list the reply asked for
int key_files_freed;

} // namespace

extern "C" {
gchar **__real_g_key_file_get_groups(GKeyFile *, gsize *);
void __real_g_strfreev(gchar **);
void __real_g_key_file_free(GKeyFile *);

gchar **__wrap_g_key_file_get_groups(GKeyFile *key_file, gsize *length) {
  last_groups =
      hide_groups ? nullptr : __real_g_key_file_get_groups(key_file, length);
  return last_groups;
}

void __wrap_g_strfreev(gchar **strings) {
  if (strings != nullptr && strings == last_groups)
    ++groups_freed;
  __real_g_strfreev(strings);
}

void __wrap_g_key_file_free(GKeyFile *key_file) {
  ++key_files_freed;
  __real_g_key_file_free(key_file);
}
}

namespace {

GUniquePtr<GKeyFile> load_data(const char *data) {
  GUniquePtr<GKeyFile> key_file(g_key_file_new());
  EXPECT_TRUE(g_key_file_load_from_data(key_file.get(), data, -1,
                                        G_KEY_FILE_NONE, nullptr));
  return key_file;
}

std::string reply_for(GKeyFile *key_file) {
  GUniquePtr<gchar> text(create_json_reply(key_file));
  EXPECT_NE(text, nullptr);
  return text ? text.get() : "";
}

class reply : public testing::Test {
protected:
  void SetUp() override {
    hide_groups = false;
    last_groups = nullptr;
    groups_freed = 0;
  }
  void TearDown() override { json_set_alloc_funcs(std::malloc, std::free); }
};

TEST_F(reply, no_group_list_is_status_6_alone) {
  auto key_file = load_data("[a]\n[b]\n");
  hide_groups = true;
  EXPECT_EQ(reply_for(key_file.get()), "{\"Status\": 6}");
}

TEST_F(reply, group_list_released_once) {
  auto key_file = load_data("[a]\n[b]\n");
  EXPECT_EQ(reply_for(key_file.get()),
            "{\"Status\": 0, \"Groups\": [\"a\", \"b\"]}");
  EXPECT_NE(last_groups, nullptr);
  EXPECT_EQ(groups_freed, 1);
}

TEST_F(reply, key_file_stays_the_callers) {
  key_files_freed = 0;
  {
    auto key_file = load_data("[a]\n");
    reply_for(key_file.get());
    EXPECT_EQ(key_files_freed, 0);
    EXPECT_TRUE(g_key_file_has_group(key_file.get(), "a"));
  }
  EXPECT_EQ(key_files_freed, 1) << "GUniquePtr<GKeyFile> must free it";
}

unsigned long allocations, fail_at;
void *failing_malloc(size_t size) {
  return ++allocations == fail_at ? nullptr : std::malloc(size);
}

void fail_allocation(unsigned long n) {
  allocations = 0;
  fail_at = n;
  json_set_alloc_funcs(failing_malloc, std::free);
}

// jansson's last allocation of a reply is made while it is encoded.
TEST_F(reply, encoding_out_of_memory_gives_null) {
  auto key_file = load_data("[a]\n[b]\n");
  fail_allocation(0);
  reply_for(key_file.get());
  unsigned long last = allocations;
  ASSERT_GT(last, 2u);

  fail_allocation(last);
  GUniquePtr<gchar> text(create_json_reply(key_file.get()));
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(groups_freed, 2) << "list kept on the failing path";
}

// Behaviour, not GLib's wording: an abort, nothing on standard output, and a
// message on standard error. GLib's assertion also prints through g_print,
// which main sends to standard error; so does the dying child here.
TEST_F(reply, document_out_of_memory_aborts_with_a_message) {
  auto key_file = load_data("[a]\n");
  scratch_dir dir;
  std::string out = dir.file("stdout");
  dir.write("stdout", "");
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        if (std::freopen(out.c_str(), "w", stdout) == nullptr)
          std::_Exit(2);
        g_set_print_handler(
            [](const gchar *text) { std::fputs(text, stderr); });
        fail_allocation(1);
        create_json_reply(key_file.get());
        std::fflush(stdout);
      },
      testing::KilledBySignal(SIGABRT), testing::ContainsRegex("."));
  EXPECT_EQ(read_file(out), "");
}

// Past the document's own allocations, memory that runs out at any one of
// them gives no text, never a reply with a member or a name missing.
struct out_of_memory_case {
  const char *name;
  const char *data;
  bool hide_groups;
  const char *reply;
};

const out_of_memory_case out_of_memory_cases[] = {
    {"group_list", "[one]\n[caf\xe9]\n[two]\n", false,
     "{\"Status\": 0, \"Groups\": [\"one\", \"two\"]}"},
    {"no_group_list", "[a]\n", true, "{\"Status\": 6}"},
};

TEST_F(reply, any_later_allocation_failing_gives_null_or_the_whole_reply) {
  fail_allocation(0);
  JsonPtr(json_object()).reset();
  unsigned long document = allocations;
  ASSERT_GT(document, 0u);
  for (const out_of_memory_case &c : out_of_memory_cases) {
    auto key_file = load_data(c.data);
    hide_groups = c.hide_groups;
    fail_allocation(0);
    EXPECT_EQ(reply_for(key_file.get()), c.reply) << c.name;
    unsigned long total = allocations;
    unsigned long nulls = 0; // at least one failure must reach the reply
    for (unsigned long n = document + 1; n <= total; ++n) {
      fail_allocation(n);
      GUniquePtr<gchar> text(create_json_reply(key_file.get()));
      if (text == nullptr)
        ++nulls;
      else
        EXPECT_STREQ(text.get(), c.reply) << c.name << ", allocation " << n;
    }
    EXPECT_GT(nulls, 0u) << c.name;
  }
}

// The reply judges a name with GLib's UTF-8 check and then skips jansson's
// (json_string's), so the two must agree: on the forms each refuses and on
// what each lets through. A name either check refuses is left out.
struct utf8_case {
  const char *name;
  const char *bytes;
  bool valid;
};

const utf8_case utf8_cases[] = {
    {"ascii", "a", true},
    {"two_bytes", "\xc3\xa9", true},
    {"three_bytes", "\xe6\x97\xa5", true},
    {"four_bytes", "\xf0\x9f\x98\x80", true},
    {"smallest_two_bytes", "\xc2\x80", true},
    {"smallest_three_bytes", "\xe0\xa0\x80", true},
    {"smallest_four_bytes", "\xf0\x90\x80\x80", true},
    {"largest_code_point", "\xf4\x8f\xbf\xbf", true},
    {"noncharacter_fffe", "\xef\xbf\xbe", true},
    {"noncharacter_ffff", "\xef\xbf\xbf", true},
    {"noncharacter_fdd0", "\xef\xb7\x90", true},
    {"noncharacter_10fffe", "\xf4\x8f\xbf\xbe", true},
    {"before_surrogates", "\xed\x9f\xbf", true},
    {"after_surrogates", "\xee\x80\x80", true},
    {"overlong_nul", "\xc0\x80", false},
    {"overlong_two_bytes", "\xc1\xbf", false},
    {"overlong_three_bytes", "\xe0\x80\x80", false},
    {"overlong_three_bytes_largest", "\xe0\x9f\xbf", false},
    {"overlong_four_bytes", "\xf0\x80\x80\x80", false},
    {"overlong_four_bytes_largest", "\xf0\x8f\xbf\xbf", false},
    {"first_surrogate", "\xed\xa0\x80", false},
    {"last_surrogate", "\xed\xbf\xbf", false},
    {"surrogate_pair", "\xed\xa0\xbd\xed\xb8\x80", false},
    {"past_10ffff", "\xf4\x90\x80\x80", false},
    {"lead_f5", "\xf5\x80\x80\x80", false},
    {"lead_f7", "\xf7\xbf\xbf\xbf", false},
    {"five_bytes", "\xf8\x88\x80\x80\x80", false},
    {"six_bytes", "\xfc\x84\x80\x80\x80\x80", false},
    {"truncated_two_bytes", "\xc3", false},
    {"truncated_three_bytes", "\xe6\x97", false},
    {"truncated_four_bytes", "\xf0\x9f\x98", false},
    {"truncated_before_ascii",
     "\xc3"
     "a",
     false},
    {"lone_continuation", "\x80", false},
    {"last_continuation", "\xbf", false},
    {"byte_fe", "\xfe", false},
    {"byte_ff", "\xff", false},
    {"latin1", "caf\xe9", false},
};

TEST_F(reply, glib_and_jansson_agree_on_utf8) {
  for (const utf8_case &c : utf8_cases) {
    EXPECT_EQ(g_utf8_validate(c.bytes, -1, nullptr), c.valid) << c.name;
    JsonPtr string(json_string(c.bytes));
    EXPECT_EQ(string != nullptr, c.valid) << c.name;

    auto key_file = load_data(("[x" + std::string(c.bytes) + "]\n").c_str());
    std::string groups = c.valid ? "\"x" + std::string(c.bytes) + "\"" : "";
    EXPECT_EQ(reply_for(key_file.get()),
              "{\"Status\": 0, \"Groups\": [" + groups + "]}")
        << c.name;
  }
}

} // namespace
