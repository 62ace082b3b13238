// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Linked into a test build of the endpoint only. GETGROUPS_FAIL_ALLOC=N makes
// jansson's Nth allocation fail, and "N+" that one and every later one (memory
// that stays exhausted); GETGROUPS_COUNT_ALLOC=1 reports on standard error how
// many allocations a run made, so a test can try every one.
#include <jansson.h>

#include <cstdio>
#include <cstdlib>

namespace {

unsigned long allocations;
unsigned long fail_at;
bool fail_after;

void *counting_malloc(size_t size) {
  ++allocations;
  bool fail = fail_at != 0 &&
              (allocations == fail_at || (fail_after && allocations > fail_at));
  return fail ? nullptr : std::malloc(size);
}

void report_count() {
  std::fprintf(stderr, "jansson allocations: %lu\n", allocations);
}

__attribute__((constructor)) void install_allocator() {
  if (const char *n = std::getenv("GETGROUPS_FAIL_ALLOC")) {
    char *end;
    fail_at = std::strtoul(n, &end, 10);
    fail_after = *end == '+';
  }
  if (std::getenv("GETGROUPS_COUNT_ALLOC"))
    std::atexit(report_count);
  json_set_alloc_funcs(counting_malloc, std::free);
}

} // namespace
