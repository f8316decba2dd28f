#include "platform/sys/handle_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

struct Thing {
  explicit Thing(int value) : nValue(value) {}
  int nValue;
};

// The second parameter is the owning pointer that Add takes and Remove gives back. With
// shared_ptr, Share also hands out a further owner.
typedef CHandleRegistry<Thing, std::unique_ptr<Thing>> OwnedThings;
typedef CHandleRegistry<Thing, std::shared_ptr<Thing>> SharedThings;

void* Bogus(uintptr_t value) {
  return reinterpret_cast<void*>(value);
}

TEST(HandleRegistryTest, NumberedHandlesAreFreshAndNeverComeBack) {
  // Numbering starts at 0x4000 and steps by four, so the three objects added here get 0x4000,
  // 0x4004 and 0x4008.
  OwnedThings things(HandleValues::Numbers, 0x4000);
  void* first = things.Add(std::make_unique<Thing>(1));
  void* second = things.Add(std::make_unique<Thing>(2));
  EXPECT_EQ(first, Bogus(0x4000));
  EXPECT_EQ(second, Bogus(0x4004));
  ASSERT_NE(things.Find(first), nullptr);
  EXPECT_EQ(things.Find(first)->nValue, 1);
  EXPECT_EQ(things.Find(second)->nValue, 2);
  EXPECT_EQ(things.Count(), 2u);

  // Ownership passes to the caller, so the object can still be read after its handle has stopped
  // working.
  std::unique_ptr<Thing> removed = things.Remove(first);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->nValue, 1);
  EXPECT_EQ(things.Find(first), nullptr);
  EXPECT_FALSE(things.Contains(first));
  EXPECT_EQ(things.Remove(first), nullptr);  // a closed handle stays closed
  // The number of a removed object is not given out again.
  void* third = things.Add(std::make_unique<Thing>(3));
  EXPECT_EQ(third, Bogus(0x4008));
  EXPECT_EQ(things.Count(), 2u);
}

TEST(HandleRegistryTest, HandlesThatNameNothing) {
  OwnedThings numbers(HandleValues::Numbers);
  OwnedThings addresses(HandleValues::Addresses);
  // One live entry, to show that the failed removals below leave it alone.
  void* live = numbers.Add(std::make_unique<Thing>(1));
  for (OwnedThings* things : {&numbers, &addresses}) {
    for (void* handle : {Bogus(0), Bogus(1), Bogus(0x1002), Bogus(0xFFFF0000u)}) {
      SCOPED_TRACE(handle);
      EXPECT_EQ(things->Find(handle), nullptr);
      EXPECT_FALSE(things->Contains(handle));
      EXPECT_EQ(things->Remove(handle), nullptr);
    }
  }
  EXPECT_EQ(numbers.Add(nullptr), nullptr);  // no object, no handle
  EXPECT_EQ(numbers.Count(), 1u);
  EXPECT_TRUE(numbers.Contains(live));
}

TEST(HandleRegistryTest, AddressHandlesAreTheObjectsThemselves) {
  OwnedThings things(HandleValues::Addresses);
  auto owned = std::make_unique<Thing>(7);
  // Taken before the move, which leaves owned empty.
  Thing* raw = owned.get();
  void* handle = things.Add(std::move(owned));
  EXPECT_EQ(handle, static_cast<void*>(raw));
  EXPECT_EQ(things.Find(raw), raw);
  // back keeps the object alive, so the failing Find below shows that the entry is gone, not
  // merely the object.
  std::unique_ptr<Thing> back = things.Remove(raw);
  EXPECT_EQ(back.get(), raw);
  EXPECT_EQ(things.Find(raw), nullptr);
}

TEST(HandleRegistryTest, TypedLookupAnswersOnlyItsKind) {
  // KIND_A is 0 on purpose: asking for kind 0 must not mean any kind. Find(b, KIND_A) answers null
  // while Find(b) finds the object.
  enum { KIND_A = 0, KIND_B = 3 };
  OwnedThings things(HandleValues::Numbers);
  void* a = things.Add(std::make_unique<Thing>(1), KIND_A);
  void* b = things.Add(std::make_unique<Thing>(2), KIND_B);
  EXPECT_NE(things.Find(a, KIND_A), nullptr);
  EXPECT_EQ(things.Find(a, KIND_B), nullptr);
  EXPECT_EQ(things.Find(b, KIND_A), nullptr);
  EXPECT_EQ(things.Find(b, KIND_B)->nValue, 2);
  EXPECT_EQ(things.Find(b)->nValue, 2);  // any kind
}

TEST(HandleRegistryTest, SharedObjectsOutliveTheirHandleWhileHeld) {
  SharedThings things(HandleValues::Numbers);
  auto thing = std::make_shared<Thing>(5);
  std::weak_ptr<Thing> watch = thing;
  void* handle = things.Add(thing, 1);
  void* second = things.Add(thing, 1);  // two handles, one object
  // From here only the two registry entries own the object, and watch observes it without keeping
  // it alive.
  thing.reset();
  EXPECT_NE(handle, second);
  EXPECT_EQ(things.Share(handle, 2), nullptr);
  std::shared_ptr<Thing> held = things.Share(handle, 1);
  ASSERT_NE(held, nullptr);
  things.Remove(handle);
  things.Remove(second);
  EXPECT_EQ(things.Share(handle), nullptr);
  EXPECT_FALSE(watch.expired());  // the holder still uses it
  held.reset();
  EXPECT_TRUE(watch.expired());
}

// An object whose destruction uses the registry again (a menu destroys its popups): the
// registry lets go of it outside its lock.
struct Chained {
  // Must be set whenever hNext is, since the destructor follows it. The last object of a chain
  // leaves both null.
  CHandleRegistry<Chained, std::unique_ptr<Chained>>* pRegistry = nullptr;
  void* hNext = nullptr;
  ~Chained() {
    if (hNext != nullptr) pRegistry->Remove(hNext);
  }
};

TEST(HandleRegistryTest, DestroyingAnObjectMayUseTheRegistry) {
  CHandleRegistry<Chained, std::unique_ptr<Chained>> chain(HandleValues::Numbers);
  auto tail = std::make_unique<Chained>();
  void* hTail = chain.Add(std::move(tail));
  auto head = std::make_unique<Chained>();
  head->pRegistry = &chain;
  head->hNext = hTail;
  void* hHead = chain.Add(std::move(head));
  // The returned pointer is a temporary, so head dies at the end of this statement and its
  // destructor removes the tail through a second Remove. One call thus empties the registry.
  chain.Remove(hHead);
  EXPECT_EQ(chain.Count(), 0u);
}

TEST(HandleRegistryTest, AnyOfVisitsTheLiveObjects) {
  OwnedThings things(HandleValues::Numbers);
  things.Add(std::make_unique<Thing>(1));
  void* two = things.Add(std::make_unique<Thing>(2));
  auto isTwo = [](const Thing& t) { return t.nValue == 2; };
  EXPECT_TRUE(things.AnyOf(isTwo));
  // The object with value 1 stays, so the next answer comes from the predicate and not from an
  // empty registry.
  things.Remove(two);
  EXPECT_FALSE(things.AnyOf(isTwo));
}

// Two threads add, look up, share and remove at once, each also looking at the other's
// handles: every lookup answers a live object or nothing, and every object is let go once.
// A handle just found live is answered without the lock: a removal, here or on another
// thread, and a registry made where an earlier one lived must still answer truly.
TEST(HandleRegistryTest, ContainsForgetsWhatWasRemoved) {
  OwnedThings things(HandleValues::Addresses);
  void* handle = things.Add(std::make_unique<Thing>(1));
  void* other = things.Add(std::make_unique<Thing>(2));
  EXPECT_TRUE(things.Contains(handle));
  EXPECT_TRUE(things.Contains(handle));
  things.Remove(other);  // any removal, not only of the handle asked about
  EXPECT_TRUE(things.Contains(handle));
  std::thread([&] { things.Remove(handle); }).join();
  EXPECT_FALSE(things.Contains(handle));
  EXPECT_FALSE(things.Contains(nullptr));

  alignas(OwnedThings) unsigned char storage[sizeof(OwnedThings)];
  auto* first = new (storage) OwnedThings(HandleValues::Numbers, 0x8000);
  void* numbered = first->Add(std::make_unique<Thing>(3));
  EXPECT_TRUE(first->Contains(numbered));
  first->~OwnedThings();
  auto* second = new (storage) OwnedThings(HandleValues::Numbers, 0x9000);
  EXPECT_FALSE(second->Contains(numbered));
  second->~OwnedThings();
}

// Two threads add, look up, share and remove at once, each also looking at the other's
// handles: every lookup answers a live object or nothing, and every object is let go once.
TEST(HandleRegistryTest, TwoThreadsAtOnce) {
  constexpr int kRounds = 2000;
  SharedThings things(HandleValues::Numbers);
  std::atomic<void*> published[2] = {{nullptr}, {nullptr}};
  auto work = [&](int self) {
    int other = 1 - self;
    for (int i = 0; i < kRounds; ++i) {
      // The value tells which thread made the object: thread 0 uses 0 to 1999 and thread 1 uses
      // 2000 to 3999, so dividing by kRounds gives 0 or 1. The thread number is also the kind.
      void* mine = things.Add(std::make_shared<Thing>(self * kRounds + i), self);
      published[self].store(mine);
      // Can be dereferenced unchecked because only this thread removes its own handle.
      EXPECT_EQ(things.Share(mine, self)->nValue, self * kRounds + i);
      // The handle loaded may be null or already removed by the other thread, and then Share
      // answers null. Otherwise theirs keeps the object alive even if its entry goes meanwhile.
      if (std::shared_ptr<Thing> theirs = things.Share(published[other].load(), other)) {
        EXPECT_EQ(theirs->nValue / kRounds, other);
      }
      // No value is negative, so no match can end the search early while the other thread adds and
      // removes.
      EXPECT_FALSE(things.AnyOf([](const Thing& t) { return t.nValue < 0; }));
      published[self].store(nullptr);
      EXPECT_NE(things.Remove(mine), nullptr);
    }
  };
  std::thread first(work, 0);
  std::thread second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(things.Count(), 0u);
}

}  // namespace
