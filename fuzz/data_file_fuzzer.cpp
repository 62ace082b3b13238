// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// libFuzzer target: the input is the data file's bytes. It goes through the
// endpoint's own path (GLib's file loader, then create_json_reply) and the
// reply is checked against its contract on every input.
#include "owned.h"
#include "reply.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void contract_broken(const char *what, const char *reply) {
  std::fprintf(stderr, "contract broken: %s\nreply: %s\n", what,
               reply ? reply : "(null)");
  std::abort();
}

// The input as a file that GLib opens by path, without touching the disk.
class memory_file {
public:
  memory_file() : fd_(memfd_create("data.conf", MFD_CLOEXEC)) {
    if (fd_ < 0)
      std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~memory_file() { close(fd_); }
  const char *fill(const uint8_t *data, size_t size) {
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != ssize_t(size))
      std::abort();
    return path_.c_str();
  }

private:
  int fd_;
  std::string path_;
};

// The group names GLib gives that JSON can hold, in GLib's order.
std::vector<std::string> expected_names(GKeyFile *key_file) {
  std::vector<std::string> names;
  GUniquePtr<gchar *> groups(g_key_file_get_groups(key_file, nullptr));
  for (gchar **name = groups.get(); name && *name; ++name)
    if (g_utf8_validate(*name, -1, nullptr))
      names.emplace_back(*name);
  return names;
}

void check_reply(const char *reply, const std::vector<std::string> &names) {
  if (reply == nullptr)
    contract_broken("no reply text", reply);
  size_t length = std::strlen(reply); // what Content-Length would say
  if (std::strchr(reply, '\n') != nullptr)
    contract_broken("newline in the reply", reply);
  json_error_t error;
  JsonPtr doc(json_loadb(reply, length, 0, &error));
  if (!doc || !json_is_object(doc.get()))
    contract_broken("reply is not a JSON object", reply);
  if (json_object_size(doc.get()) != 2)
    contract_broken("members other than Status and Groups", reply);
  json_t *status = json_object_get(doc.get(), "Status");
  json_t *groups = json_object_get(doc.get(), "Groups");
  if (!json_is_integer(status) || json_integer_value(status) != 0)
    contract_broken("Status is not 0", reply);
  if (!json_is_array(groups) || json_array_size(groups) != names.size())
    contract_broken("Groups is not the valid group names", reply);
  for (size_t i = 0; i < names.size(); ++i) {
    json_t *name = json_array_get(groups, i);
    if (!json_is_string(name) || json_string_length(name) != names[i].size() ||
        std::memcmp(json_string_value(name), names[i].data(),
                    names[i].size()) != 0)
      contract_broken("a name differs or is out of order", reply);
  }
  // The encoding the endpoint promises: exactly this prefix and spacing.
  const char prefix[] = "{\"Status\": 0, \"Groups\": [";
  if (std::strncmp(reply, prefix, sizeof prefix - 1) != 0 ||
      std::strcmp(reply + length - 2, "]}") != 0)
    contract_broken("reply not in the expected form", reply);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static memory_file file;
  const char *path = file.fill(data, size);

  GUniquePtr<GKeyFile> key_file(g_key_file_new());
  if (!g_key_file_load_from_file(key_file.get(), path, G_KEY_FILE_NONE,
                                 nullptr))
    return 0; // the endpoint sends its constant fallback reply
  std::vector<std::string> names = expected_names(key_file.get());
  GUniquePtr<gchar> reply(create_json_reply(key_file.get()));
  check_reply(reply.get(), names);
  return 0;
}
