// Systematic fault injection over the native layer: the operation runs again and again with the
// 1st, 2nd, 3rd ... fault opportunity (allocation or platform call) failing, until a run in which
// the armed fault is never reached. After every run the check sees which opportunity failed;
// the layer's counters must then be back where they were before the run.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/testhooks.h"

struct FaultRun {
  int n;                // the opportunity that was made to fail, counting from 1
  std::string failed;   // its name ("" in the last, clean run)
  bool clean() const { return failed.empty(); }
};

inline bool SameCounters(const testhooks::Counters& a, const testhooks::Counters& b) {
  return a.heapBlocks == b.heapBlocks && a.taskBlocks == b.taskBlocks && a.bstrs == b.bstrs &&
         a.openKeys == b.openKeys && a.openHandles == b.openHandles && a.loadedModules == b.loadedModules &&
         a.criticalSections == b.criticalSections;
}

inline std::string DescribeCounters(const testhooks::Counters& c) {
  return "heap " + std::to_string(c.heapBlocks) + ", task " + std::to_string(c.taskBlocks) + ", bstrs " +
         std::to_string(c.bstrs) + ", keys " + std::to_string(c.openKeys) + ", handles " +
         std::to_string(c.openHandles) + ", modules " + std::to_string(c.loadedModules) +
         ", critical sections " + std::to_string(c.criticalSections);
}

// What a sweep makes fail: every fault opportunity, or allocations alone.
enum class FaultKind { anyOpportunity, allocationsOnly };

// Returns the number of runs; `operation()` performs the call under test, `check(run)` asserts
// its outcome. `limit` bounds the sweep so that a fault that is retried forever still ends. With
// `cleanRunMayKeep`, the last, clean run may keep what it made (a class object the module caches).
template <class Operation, class Check>
int Sweep(FaultKind kind, Operation operation, Check check, int limit, bool cleanRunMayKeep) {
  for (int n = 1; n <= limit; ++n) {
    testhooks::Counters before = testhooks::ReadCounters();
    if (kind == FaultKind::allocationsOnly) {
      testhooks::FailAllocation(n);
    } else {
      testhooks::FailOpportunity(n);
    }
    operation();
    FaultRun run{n, testhooks::LastFailedOpportunity()};
    testhooks::ClearFaults();
    check(run);
    testhooks::Counters after = testhooks::ReadCounters();
    if (!run.clean() || !cleanRunMayKeep) {
      EXPECT_TRUE(SameCounters(before, after))
          << "opportunity " << n << " (" << run.failed << ") leaked: before " << DescribeCounters(before)
          << "; after " << DescribeCounters(after);
    }
    if (run.clean() || testing::Test::HasFatalFailure()) return n;
  }
  ADD_FAILURE() << "the sweep did not finish within " << limit << " runs";
  return limit;
}

// Every allocation and platform call failing in turn.
template <class Operation, class Check>
int SweepFaults(Operation operation, Check check, int limit = 5000, bool cleanRunMayKeep = false) {
  return Sweep(FaultKind::anyOpportunity, operation, check, limit, cleanRunMayKeep);
}

// The same sweep over allocations alone, for operations whose platform calls belong to the layer
// (a registry read inside LoadRegTypeLib, say) rather than to the code under test.
template <class Operation, class Check>
int SweepAllocationFaults(Operation operation, Check check, int limit = 5000) {
  return Sweep(FaultKind::allocationsOnly, operation, check, limit, false);
}
