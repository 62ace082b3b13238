// SPDX-License-Identifier: MIT
// Files and scratch folders for test cases.
#ifndef TESTS_SUPPORT_FILES_H
#define TESTS_SUPPORT_FILES_H

#include <filesystem>
#include <string>

// A whole file's bytes; empty if it can't be read.
std::string read_file(const std::string &path);

// Writes a file, readable by everyone unless perms say otherwise; throws if
// it can't.
void write_file(
    const std::string &path, const std::string &content,
    std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                   std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);

// A fresh folder of its own for a test case, removed by the destructor.
class scratch_dir {
public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir &) = delete;
  scratch_dir &operator=(const scratch_dir &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  void write(const std::string &name, const std::string &content) const;

private:
  std::string path_;
};

#endif
