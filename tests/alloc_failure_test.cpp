// Memory running out inside jansson, at each allocation of one reply in turn.
// Either the reply document can't be made and the assertion aborts before a
// byte is written, or the endpoint sends valid JSON with an exact length: the
// fallback reply where encoding failed.
#include "alloc_sweep.h"

#include <gtest/gtest.h>

namespace {

TEST(alloc_failure, every_allocation_of_a_reply) {
  alloc_sweep sweep = sweep_allocations(target_command(TEST_FAULTS_ENDPOINT));

  ASSERT_GT(sweep.allocations, 0u);
  EXPECT_GT(sweep.aborted, 0u) << "the document's own allocation never failed";
  EXPECT_GT(sweep.fallback, 0u) << "encoding never failed";
  // At most the one point where jansson drops the "Groups" key.
  EXPECT_LE(sweep.lost_key, 1u);
  for (const std::string &problem : sweep.problems)
    ADD_FAILURE() << problem;
  print_summary(sweep);
}

} // namespace
