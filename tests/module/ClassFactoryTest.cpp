// The class object of ZAVExtension: created on first request and cached, its own count and the
// module lock count moving together, LockServer without a lower bound, and many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "module/ClassFactory.h"
#include "module/ClassTable.h"
#include "module/DllEntry.h"
#include "product/Identifiers.h"
#include "module/ModuleState.h"
#include "platform/testhooks.h"
#include "support/HResult.h"
#include "support/LayerHooks.h"
#include "support/LoadedLibrary.h"

namespace {

// Checks the exported entry points against the real class table: DllGetClassObject hands out the
// class object, objectMap[0] keeps it, and ReadLockCount shows what holds the library. The table
// keeps one reference of its own, so the lock count rises when the object's count goes from 1 to 2
// and falls when it returns to 1. LockServer moves the same lock count without touching the
// object's count. Tests therefore release what GetFactory gives them before they expect a lock
// count of 0.
class ClassFactoryTest : public testing::Test {
 protected:
  static LONG LockCount() { return ReadLockCount(activeModule); }
  // The returned pointer carries one reference that the test must release. A failed request is
  // reported here but does not stop the test.
  static IClassFactory* GetFactory() {
    void* out = nullptr;
    EXPECT_HR(DllGetClassObject(CLSID_ZAVExtension, IID_IClassFactory, &out), S_OK);
    return static_cast<IClassFactory*>(out);
  }

  LoadedLibrary library_;
};

TEST_F(ClassFactoryTest, NullOutPointerCreatesNothing) {
  EXPECT_HR(DllGetClassObject(CLSID_ZAVExtension, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(objectMap[0].classObject, nullptr);
}

TEST_F(ClassFactoryTest, FirstRequestCreatesAndCachesWithTheLibraryHeld) {
  IClassFactory* factory = GetFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(LockCount(), 1) << "the caller's reference beyond the class table's own";
  EXPECT_EQ(static_cast<void*>(objectMap[0].classObject), static_cast<void*>(factory));
  factory->Release();
  EXPECT_EQ(LockCount(), 0);
  EXPECT_HR(DllCanUnloadNow(), S_OK);
  // The class object outlived the Release above because the table's reference remained: its count
  // went from 2 to 1, not to 0.
  IClassFactory* again = GetFactory();
  EXPECT_EQ(again, factory) << "the cached class object";
  EXPECT_EQ(LockCount(), 1);
  again->Release();
}

TEST_F(ClassFactoryTest, UnsupportedInterfaceIsNoInterfaceAndTheObjectStaysCached) {
  // Starting from a value other than null proves that the call itself clears the pointer on
  // failure.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_HR(DllGetClassObject(CLSID_ZAVExtension, IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_NE(objectMap[0].classObject, nullptr);
  EXPECT_EQ(LockCount(), 0);
}

TEST_F(ClassFactoryTest, TwoRequestsByOneCallerHoldTheLibraryOnce) {
  IClassFactory* first = GetFactory();
  IClassFactory* second = GetFactory();
  EXPECT_EQ(LockCount(), 1);
  // With the table's reference the count is 3 here. It drops to 2 and the library stays held; the
  // second Release takes it to 1 and ends the hold.
  first->Release();
  EXPECT_EQ(LockCount(), 1) << "the caller still holds one reference";
  second->Release();
  EXPECT_EQ(LockCount(), 0);
}

TEST_F(ClassFactoryTest, ClassObjectAnswersItsTableAndIUnknownIsItself) {
  IClassFactory* factory = GetFactory();
  void* unknown = nullptr;
  ASSERT_HR(factory->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, static_cast<void*>(factory));
  static_cast<IUnknown*>(unknown)->Release();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_HR(factory->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_HR(factory->QueryInterface(IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_HR(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
  factory->Release();
}

TEST_F(ClassFactoryTest, LockServerHasNoLowerBound) {
  IClassFactory* factory = GetFactory();
  factory->Release();
  ASSERT_EQ(LockCount(), 0);
  // The pointer can still be used after Release because the table keeps the object alive.
  EXPECT_HR(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(LockCount(), -1);
  EXPECT_HR(DllCanUnloadNow(), S_FALSE) << "below zero is not zero";
  EXPECT_HR(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(LockCount(), 0);
  EXPECT_HR(DllCanUnloadNow(), S_OK);
  EXPECT_HR(factory->LockServer(TRUE), S_OK);
  EXPECT_HR(DllCanUnloadNow(), S_FALSE);
  EXPECT_HR(factory->LockServer(FALSE), S_OK);
  // The factory's own count was not touched: one more reference still raises the lock count.
  factory->AddRef();
  EXPECT_EQ(LockCount(), 1);
  factory->Release();
  EXPECT_EQ(LockCount(), 0);
}

TEST_F(ClassFactoryTest, CreatorOfTheRowAsksItsNewObjectForTheInterface) {
  void* out = reinterpret_cast<void*>(1);
  EXPECT_HR(CreateClassFactory(objectMap[0].instanceCreator, IID_IDispatch, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // This object is made past the cache, so the test holds its sole reference and the Release below
  // returns 0.
  ASSERT_HR(CreateClassFactory(objectMap[0].instanceCreator, IID_IClassFactory, &out), S_OK);
  EXPECT_EQ(LockCount(), 0) << "a count of 1 does not hold the library";
  EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u);
}

TEST_F(ClassFactoryTest, FailedAllocationIsOutOfMemoryAndTheNextRequestTriesAgain) {
  NeedsLayerHooks("its failing allocations", [&](auto) {
    testhooks::FailAllocation(1);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_HR(DllGetClassObject(CLSID_ZAVExtension, IID_IClassFactory, &out), E_OUTOFMEMORY);
    // The fault has to be cleared before GetFactory, whose request must be able to allocate.
    testhooks::ClearFaults();
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(objectMap[0].classObject, nullptr);
    IClassFactory* factory = GetFactory();
    ASSERT_NE(factory, nullptr);
    factory->Release();
  });
}

// Many threads ask for the class object at the same moment, hold it, lock the server and let go.
TEST_F(ClassFactoryTest, ConcurrencyManyThreadsGetOneClassObject) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 200;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  // Sized before the threads start, so that each thread writes its own element without a lock; the
  // main thread reads them after join.
  std::vector<void*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Threads report in and wait for go, so that their first requests are likely to meet while
      // the cache is still empty.
      ++ready;
      while (!go.load()) std::this_thread::yield();
      void* out = nullptr;
      if (DllGetClassObject(CLSID_ZAVExtension, IID_IClassFactory, &out) != S_OK) return;
      seen[t] = out;
      IClassFactory* factory = static_cast<IClassFactory*>(out);
      for (int round = 0; round < kRounds; ++round) {
        void* more = nullptr;
        DllGetClassObject(CLSID_ZAVExtension, IID_IClassFactory, &more);
        // The extra reference is dropped while the server lock is held, so the two ways of holding
        // the library overlap. The thread's first reference keeps the object's count at 2 or more
        // throughout.
        factory->LockServer(TRUE);
        if (more) static_cast<IUnknown*>(more)->Release();
        factory->LockServer(FALSE);
      }
      factory->Release();
    });
  }
  while (ready.load() < kThreads) std::this_thread::yield();
  go = true;
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_NE(seen[t], nullptr) << "thread " << t;
    EXPECT_EQ(seen[t], seen[0]) << "thread " << t << " got another class object";
  }
  // With every request answered, 16 threads make 3200 lock and unlock pairs and 3216 matched
  // requests and releases; a lost update would show as a count other than 0.
  EXPECT_EQ(LockCount(), 0);
  EXPECT_HR(DllCanUnloadNow(), S_OK);
}

}  // namespace
