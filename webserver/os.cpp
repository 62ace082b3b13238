// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "os.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

// Reads and writes whole files through strings, with failed writes ending in an exception that
// carries errno's text.
void fail(const std::string &what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string &path, const std::string &content,
                std::filesystem::perms perms) {
  // Private until the content is complete; the final mode is set by permissions at the end, which
  // the umask doesn't narrow.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    fail("open " + path);
  const char *p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // close may change errno, which fail reads.
      int error = errno;
      close(fd);
      errno = error;
      fail("write " + path);
    }
    // write may take fewer bytes than asked, so go on with the rest.
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (close(fd) != 0)
    fail("close " + path);
  std::filesystem::permissions(path, perms);
}
