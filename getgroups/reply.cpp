// SPDX-License-Identifier: MIT
#include "reply.h"

#include "owned.h"

#include <utility>

namespace {

enum status { STATUS_OK = 0, STATUS_NO_GROUP_LIST = 6 };

void add_groups(json_t *root, gchar **names) {
  json_object_set_new(root, "Status", json_integer(STATUS_OK));
  // Our own reference keeps the array alive even if attaching it fails, so
  // the appends below never touch a freed array.
  JsonPtr groups(json_array());
  json_object_set_new(root, "Groups", json_incref(groups.get()));
  // Each name goes as soon as its copy exists, so that the next copy can
  // reuse its memory; the emptied vector stays its owner's to free.
  for (gchar **name = names; *name != nullptr; ++name) {
    json_array_append_new(groups.get(), json_string(*name));
    g_free(std::exchange(*name, nullptr));
  }
}

} // namespace

char *create_json_reply(GKeyFile *key_file) {
  json_t *root = json_object();
  g_assert(root != NULL);
  JsonPtr owned_root(root);

  {
    // The array holds copies of the names: the list goes once it is built.
    GUniquePtr<gchar *> names(g_key_file_get_groups(key_file, nullptr));
    if (names)
      add_groups(root, names.get());
    else
      json_object_set_new(root, "Status", json_integer(STATUS_NO_GROUP_LIST));
  }

  return json_dumps(root, JSON_PRESERVE_ORDER);
}
