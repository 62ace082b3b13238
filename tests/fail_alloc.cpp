// Linked into a test build of the endpoint only. GETGROUPS_FAIL_ALLOC=N makes
// jansson's Nth allocation fail; GETGROUPS_COUNT_ALLOC=1 reports on standard
// error how many allocations a run made, so a test can try every one.
#include <jansson.h>

#include <cstdio>
#include <cstdlib>

namespace {

unsigned long allocations;
unsigned long fail_at;

void *counting_malloc(size_t size) {
  return ++allocations == fail_at ? nullptr : std::malloc(size);
}

void report_count() {
  std::fprintf(stderr, "jansson allocations: %lu\n", allocations);
}

__attribute__((constructor)) void install_allocator() {
  if (const char *n = std::getenv("GETGROUPS_FAIL_ALLOC"))
    fail_at = std::strtoul(n, nullptr, 10);
  if (std::getenv("GETGROUPS_COUNT_ALLOC"))
    std::atexit(report_count);
  json_set_alloc_funcs(counting_malloc, std::free);
}

} // namespace
