// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Memory running out inside jansson, at each allocation of one reply in turn.
// Either the reply document can't be made and the assertion aborts before a
// byte is written, or the endpoint sends the fallback reply with its exact
// length; only an allocation whose failure changes nothing may leave the
// whole reply. Never a reply with a member or a name missing, nor broken
// text.
#include "alloc_sweep.h"

#include <gtest/gtest.h>

namespace {

// transient: one allocation fails and the next ones succeed again; lasting:
// memory, once exhausted, stays so.
class alloc_failure : public testing::TestWithParam<exhaustion> {};

TEST_P(alloc_failure, every_allocation_of_a_reply) {
  expect_sound(
      sweep_allocations(target_command(TEST_FAULTS_ENDPOINT), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(modes, alloc_failure,
                         testing::Values(exhaustion::transient,
                                         exhaustion::lasting),
                         testing::PrintToStringParamName());

} // namespace
