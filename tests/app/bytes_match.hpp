/*
 * Gives byte-exact tests a short failure message with one offset, the two values there in decimal
 * and both sizes, instead of a dump of both strings.
 */
#pragma once
// Compares two byte strings and names the first offset where they differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "support/bytes.hpp"

namespace folharo::testing {

inline ::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
  // Passing both ends stops the scan at the shorter string, so a strict prefix leaves one iterator
  // short of its end and counts as a difference.
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (a == actual.end() && e == expected.end()) return ::testing::AssertionSuccess();
  const auto offset = static_cast<std::size_t>(a - actual.begin());
  char detail[96];
  std::snprintf(detail, sizeof detail, "first difference at offset %zu: got %s, expected %s", offset,
                a == actual.end() ? "end of file" : std::to_string(*a).c_str(),
                e == expected.end() ? "end of file" : std::to_string(*e).c_str());
  return ::testing::AssertionFailure() << detail << " (sizes " << actual.size() << " and " << expected.size() << ")";
}

}  // namespace folharo::testing
