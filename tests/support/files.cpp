// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "files.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>

namespace {

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  chmod(path, 0700);
  return remove(path);
}

} // namespace

scratch_dir::scratch_dir() {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp ? tmp : "/tmp") + "/getgroups.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    fail("mkdtemp");
  path_ = pattern;
  // Open to every user: some cases run the endpoint as another user.
  chmod(path_.c_str(), 0755);
}

scratch_dir::~scratch_dir() {
  nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void scratch_dir::write(const std::string &name,
                        const std::string &content) const {
  write_file(file(name), content);
}
