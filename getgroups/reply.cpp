// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "reply.h"

#include "owned.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

enum status { STATUS_OK = 0, STATUS_NO_GROUP_LIST = 6 };

// Every call that can run out of memory while the document is built is
// checked: a document with a member or a name missing would go out as a
// success.
bool set_status(json_t *root, status code) {
  return json_object_set_new(root, "Status", json_integer(code)) == 0;
}

bool add_groups(json_t *root, gchar **names) {
  if (!set_status(root, STATUS_OK))
    return false;
  // Our own reference keeps the array alive even if attaching it fails, so
  // the appends below never touch a freed array.
  JsonPtr groups(json_array());
  if (!groups || json_object_set(root, "Groups", groups.get()) != 0)
    return false;
  // Each name goes as soon as its copy exists, so that the next copy can
  // reuse its memory; the emptied vector stays its owner's to free. Its
  // first entry is then NULL, so after a failure the loop goes on freeing
  // the names that its owner's g_strfreev would no longer reach.
  bool built = true;
  for (gchar **name = names; *name != nullptr; ++name) {
    // A name JSON can't hold is left out. Judged here, so that a missing
    // value below can only mean that memory ran out; jansson's own check
    // agrees with GLib's (the unit test's table) and would only repeat it.
    const gchar *end;
    bool add = built && g_utf8_validate(*name, -1, &end);
    json_t *value = add ? json_stringn_nocheck(*name, end - *name) : nullptr;
    g_free(std::exchange(*name, nullptr));
    if (add && json_array_append_new(groups.get(), value) != 0)
      built = false;
  }
  return built;
}

// The reply text lives in memory from jansson's allocator, as json_dumps's
// would, so the caller releases it with g_free all the same.
struct JsonMemoryDeleter {
  void operator()(char *bytes) const {
    json_malloc_t malloc_fn;
    json_free_t free_fn;
    json_get_alloc_funcs(&malloc_fn, &free_fn);
    free_fn(bytes);
  }
};

struct text_buffer {
  std::unique_ptr<char, JsonMemoryDeleter> bytes;
  size_t length = 0;
  size_t capacity = 0; // always more than length: room for the NUL
  // jansson writes on after a failed write of an object key, so the first
  // failure must spoil the whole text.
  bool failed = false;
};

bool grow(text_buffer &text, size_t more) {
  if (more > (SIZE_MAX - 1) / 2 - text.length)
    return false;
  size_t capacity = text.capacity ? text.capacity : 16;
  while (capacity <= text.length + more)
    capacity *= 2;
  json_malloc_t malloc_fn;
  json_free_t free_fn;
  json_get_alloc_funcs(&malloc_fn, &free_fn);
  char *bytes = static_cast<char *>(malloc_fn(capacity));
  if (bytes == nullptr)
    return false;
  if (text.length > 0)
    std::memcpy(bytes, text.bytes.get(), text.length);
  text.bytes.reset(bytes);
  text.capacity = capacity;
  return true;
}

int append_text(const char *bytes, size_t size, void *data) {
  text_buffer &text = *static_cast<text_buffer *>(data);
  if (!text.failed && size >= text.capacity - text.length && !grow(text, size))
    text.failed = true;
  if (text.failed)
    return -1;
  std::memcpy(text.bytes.get() + text.length, bytes, size);
  text.length += size;
  return 0;
}

// The text json_dumps would give, or NULL if any allocation failed on the
// way.
char *encode(const json_t *root) {
  text_buffer text;
  if (json_dump_callback(root, append_text, &text, JSON_PRESERVE_ORDER) != 0 ||
      text.failed)
    return nullptr;
  text.bytes.get()[text.length] = '\0';
  return text.bytes.release();
}

} // namespace

char *create_json_reply(GKeyFile *key_file) {
  json_t *root = json_object();
  g_assert(root != NULL);
  JsonPtr owned_root(root);

  {
    // The array holds copies of the names: the list goes once it is built.
    GUniquePtr<gchar *> names(g_key_file_get_groups(key_file, nullptr));
    bool built = names ? add_groups(root, names.get())
                       : set_status(root, STATUS_NO_GROUP_LIST);
    if (!built)
      return nullptr;
  }

  return encode(root);
}
