// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Owning pointers for the C handles the endpoint uses. Functor deleters are
// stateless, so each pointer is as small and cheap as the raw one.
#ifndef GETGROUPS_OWNED_H
#define GETGROUPS_OWNED_H

#include <glib.h>
#include <jansson.h>

#include <memory>

template <typename T>
struct GPtrDeleter;

template <>
struct GPtrDeleter<GKeyFile> {
  void operator()(GKeyFile *key_file) const { g_key_file_free(key_file); }
};

// A NULL-terminated string vector (gchar**), as g_key_file_get_groups gives.
template <>
struct GPtrDeleter<gchar *> {
  void operator()(gchar **strings) const { g_strfreev(strings); }
};

// Text allocated for us, the reply text included.
template <>
struct GPtrDeleter<gchar> {
  void operator()(gchar *text) const { g_free(text); }
};

template <typename T>
using GUniquePtr = std::unique_ptr<T, GPtrDeleter<T>>;

struct JsonDeleter {
  void operator()(json_t *json) const { json_decref(json); }
};

using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

#endif
