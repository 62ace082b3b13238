// SPDX-License-Identifier: MIT
#include "files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::string &what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  chmod(path, 0700);
  return remove(path);
}

} // namespace

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string &path, const std::string &content,
                std::filesystem::perms perms) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    fail("open " + path);
  const char *p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      close(fd);
      fail("write " + path);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  close(fd);
  std::filesystem::permissions(path, perms);
}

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
