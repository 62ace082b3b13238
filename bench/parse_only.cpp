// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// What GLib alone costs for a data file: load "data.conf" from the working
// directory into a key file and free it. The floor for large files.
#include <glib.h>

int main() {
  GKeyFile *key_file = g_key_file_new();
  g_key_file_load_from_file(key_file, "data.conf", G_KEY_FILE_NONE, nullptr);
  g_key_file_free(key_file);
  return 0;
}
