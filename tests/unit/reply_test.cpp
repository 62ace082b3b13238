// SPDX-License-Identifier: MIT
// create_json_reply on its own, for what a loaded data file can't show. This
// binary links with --wrap for the GLib calls below, so a test can take the
// group list away and see what is released.
#include "owned.h"
#include "reply.h"

#include <gtest/gtest.h>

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

// jansson's last allocation of a reply is the encoded text itself.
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

TEST_F(reply, document_out_of_memory_asserts) {
  auto key_file = load_data("[a]\n");
  EXPECT_DEATH(
      {
        fail_allocation(1);
        create_json_reply(key_file.get());
      },
      "getgroups:ERROR:.*assertion failed: \\(root != NULL\\)");
}

} // namespace
