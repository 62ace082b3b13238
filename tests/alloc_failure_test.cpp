// Memory running out inside jansson, at each allocation of one reply in turn.
// Either the reply document can't be made and the assertion aborts before a
// byte is written, or the endpoint sends valid JSON with an exact length: the
// fallback reply where encoding failed.
#include "alloc_sweep.h"

#include <gtest/gtest.h>

namespace {

void expect_sound(const alloc_sweep &sweep) {
  ASSERT_GT(sweep.allocations, 0u);
  EXPECT_GT(sweep.aborted, 0u) << "the document's own allocation never failed";
  EXPECT_GT(sweep.fallback, 0u) << "encoding never failed";
  for (const std::string &problem : sweep.problems)
    ADD_FAILURE() << problem;
  print_summary(sweep);
}

// One allocation fails and the next ones succeed again.
TEST(alloc_failure, each_allocation_failing_alone) {
  alloc_sweep sweep = sweep_allocations(target_command(TEST_FAULTS_ENDPOINT),
                                        exhaustion::transient);
  expect_sound(sweep);
  // Only where jansson drops the "Groups" key: its buffer grew inside it.
  EXPECT_LE(sweep.lost_key, 1u);
}

// Memory, once exhausted, stays so: every outcome is sound.
TEST(alloc_failure, memory_exhausted_from_each_allocation_on) {
  alloc_sweep sweep = sweep_allocations(target_command(TEST_FAULTS_ENDPOINT),
                                        exhaustion::lasting);
  expect_sound(sweep);
  EXPECT_EQ(sweep.lost_key, 0u);
}

} // namespace
