// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Removing a scratch folder never follows a link out of it: the targets
// keep their modes and contents.
#include "files.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t mode_of(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

} // namespace

TEST(scratch_dir, removal_leaves_what_links_point_to_as_it_was) {
  scratch_dir outside;
  outside.write("file", "kept");
  chmod(outside.file("file").c_str(), 0644);
  ASSERT_EQ(mkdir(outside.file("folder").c_str(), 0755), 0);
  std::string removed;
  {
    scratch_dir dir;
    removed = dir.path();
    // As a browser profile has them: links to a file and to a folder, and
    // folders of the case's own that it left unreadable,
    // one inside the other.
    ASSERT_EQ(
        symlink(outside.file("file").c_str(), dir.file("file_link").c_str()),
        0);
    ASSERT_EQ(symlink(outside.file("folder").c_str(),
                      dir.file("folder_link").c_str()),
              0);
    ASSERT_EQ(mkdir(dir.file("closed").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("closed/deeper").c_str(), 0700), 0);
    dir.write("closed/deeper/inside", "x");
    chmod(dir.file("closed/deeper").c_str(), 0);
    chmod(dir.file("closed").c_str(), 0);
  }
  EXPECT_NE(access(removed.c_str(), F_OK), 0) << removed << " is still there";
  EXPECT_EQ(mode_of(outside.file("file")), 0644u);
  EXPECT_EQ(mode_of(outside.file("folder")), 0755u);
  EXPECT_EQ(read_file(outside.file("file")), "kept");
}
