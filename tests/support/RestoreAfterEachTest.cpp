/*
 * Registers a gtest listener that takes a snapshot of shared state as each suite and each test
 * starts, and runs the matching restorer as it ends. Suite-level and test-level changes are thus
 * undone at their own boundaries.
 */
#include "tests/support/RestoreAfterEachTest.h"

#include <gtest/gtest.h>

#include <utility>

namespace tvxtest {
namespace {

class RestoringListener : public testing::EmptyTestEventListener {
 public:
  explicit RestoringListener(StateSnapshot snapshot) : snapshot_(std::move(snapshot)) {}

  // suite_ and test_ are separate slots, so a test's snapshot never overwrites the suite's.
  void OnTestSuiteStart(const testing::TestSuite&) override { suite_ = snapshot_(); }
  void OnTestStart(const testing::TestInfo&) override { test_ = snapshot_(); }
  void OnTestEnd(const testing::TestInfo&) override { PutBack(test_); }
  void OnTestSuiteEnd(const testing::TestSuite&) override { PutBack(suite_); }

 private:
  static void PutBack(std::function<void()>& restore) {
    // std::exchange empties the slot before running it, so each restorer runs at most once and an
    // end event with no new start does nothing.
    if (auto once = std::exchange(restore, nullptr))
      once();
  }

  StateSnapshot snapshot_;
  std::function<void()> suite_;
  std::function<void()> test_;
};

}  // namespace

bool RestoreAfterEachTest(StateSnapshot snapshot) {
  // The listener list owns what it is given.
  testing::UnitTest::GetInstance()->listeners().Append(new RestoringListener(std::move(snapshot)));
  return true;
}

}  // namespace tvxtest
