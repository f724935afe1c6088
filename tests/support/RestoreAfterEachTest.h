#pragma once
// Process-wide state that tests change (the published settings, the unsent mode) is put back after each
// test and after each suite as it was when they began, so no test sees what another one left behind,
// whatever order they run in (--gtest_shuffle). A layer's tests get the restorers of the state below
// them by linking them (tests/support/CMakeLists.txt); a test needs nothing of its own for it.
#include <functional>

namespace tvxtest {

// Takes a snapshot of some state and returns what puts that snapshot back.
using StateSnapshot = std::function<std::function<void()>()>;

// Adds a test listener that takes the snapshot when a suite starts (before its SetUpTestSuite) and
// when a test starts (after it), and puts each back when the test ends (its fixture destroyed) or the
// suite ends (after its TearDownTestSuite). Returns true, for use in a namespace-scope initialiser.
bool RestoreAfterEachTest(StateSnapshot snapshot);

}  // namespace tvxtest
