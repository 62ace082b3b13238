// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#ifndef GETGROUPS_REPLY_H
#define GETGROUPS_REPLY_H

#include <glib.h>

// Builds the reply for a loaded key file:
//   {"Status": 0, "Groups": [names in file order]}, or {"Status": 6} when the
// key file gives no group list. Names that are not valid UTF-8 are left out.
// Returns the encoded text, which the caller releases with g_free, or NULL
// when memory ran out while the document was built or encoded: never a
// document with a member or a name missing. Aborts through g_assert when the
// reply document itself cannot be created.
char *create_json_reply(GKeyFile *key_file);

#endif
