// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "files.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

namespace {

// A case may leave folders unreadable or unwritable, so each is opened to
// its owner before it is read. Only real folders: a link in the scratch
// folder (a browser profile's, say) may point anywhere, and its target
// must keep its mode. AT_SYMLINK_NOFOLLOW refuses a link even if an entry
// is swapped for one after nftw looked at it (glibc changes the mode
// through an O_PATH descriptor, which needs no read permission).
// nftw doesn't enter a folder it found unreadable: one more pass then.
bool opened_unreadable = false;

int open_folder(const char *path, const struct stat *, int type, struct FTW *) {
  if ((type == FTW_D || type == FTW_DNR) &&
      fchmodat(AT_FDCWD, path, 0700, AT_SYMLINK_NOFOLLOW) == 0 &&
      type == FTW_DNR)
    opened_unreadable = true;
  return 0;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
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
  // Folders before what they hold, then everything, deepest first; links
  // are removed, never followed (FTW_PHYS).
  for (int pass = 0; pass < 64; ++pass) {
    opened_unreadable = false;
    nftw(path_.c_str(), open_folder, 16, FTW_PHYS);
    if (!opened_unreadable)
      break;
  }
  nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void scratch_dir::write(const std::string &name,
                        const std::string &content) const {
  write_file(file(name), content);
}
