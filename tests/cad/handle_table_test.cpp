#include "cad/handle_table.h"
#include "cad/packed_pointers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace duvra::cad {
namespace {

// The table never follows the pointers it holds: addresses made up here stand for objects
// anywhere in memory.
DbObject* At(std::uintptr_t address) { return reinterpret_cast<DbObject*>(address); }

constexpr std::uintptr_t kNear = 0x5500'0000'0000;
constexpr std::uintptr_t kGigabyte = std::uintptr_t{1} << 30;

// Handles given out in turn, a few read from a file far beyond them, for objects next to each
// other, gigabytes apart within and across groups, and at the edges of what an entry can reach;
// sets, replacements and removals (some naming another object) are checked after every step
// against a plain map.
TEST(HandleTable, AgreesWithAMapForObjectsNearAndFar) {
  const std::vector<std::uintptr_t> addresses = {
      kNear,
      kNear + 8,
      kNear + 4096,
      kNear - 8,
      kNear + 15 * kGigabyte,
      kNear - 15 * kGigabyte,
      kNear + 16 * kGigabyte,
      kNear - 16 * kGigabyte,
      kNear + 40 * kGigabyte,
      kNear + 12,                // not on an 8-byte step from the others
      std::uintptr_t{1} << 46};  // another region entirely
  std::vector<HandleId> handles;
  for (HandleId h = 1; h < 3000; ++h) handles.push_back(h);
  for (HandleId h : {HandleId{9000}, HandleId{20000}, HandleId{1} << 40}) handles.push_back(h);

  HandleTable table;
  std::unordered_map<HandleId, DbObject*> expected;
  std::mt19937 random(11);
  const auto pick = [&] { return At(addresses[random() % addresses.size()] + 8 * (random() % 4)); };
  for (int step = 0; step < 40000; ++step) {
    // Mostly the next handle, as a drawing gives them out, so that the list grows as it does.
    const HandleId handle = step < 3000 && random() % 4 != 0
                                ? handles[static_cast<std::size_t>(step)]
                                : handles[random() % handles.size()];
    if (random() % 4 != 0) {
      DbObject* object = pick();
      table.Set(handle, object);
      expected[handle] = object;
    } else {
      // Removal only of the object the handle names; another object's removal changes nothing.
      const auto it = expected.find(handle);
      DbObject* object = random() % 2 == 0 && it != expected.end() ? it->second : pick();
      table.Erase(handle, object);
      if (it != expected.end() && it->second == object) expected.erase(it);
    }
    if (step % 211 == 0 || step == 39999) {
      for (HandleId h : handles) {
        const auto it = expected.find(h);
        ASSERT_EQ(table.Find(h), it == expected.end() ? nullptr : it->second)
            << "step " << step << " handle " << h;
        ASSERT_EQ(table.Contains(h), it != expected.end());
      }
    }
  }
}

// A drawing read from a file: each object is made under a new handle far beyond the list, then
// moves to the file's handle, itself beyond the list at first; objects are removed and handles
// cleared on the way. The table answers as a map does, before and after the list takes them in.
TEST(HandleTable, AgreesWithAMapForRunsOfHandlesFarBeyondTheList) {
  HandleTable table;
  std::unordered_map<HandleId, DbObject*> expected;
  const auto check = [&](HandleId from, HandleId to) {
    for (HandleId h = from; h < to; ++h) {
      const auto it = expected.find(h);
      ASSERT_EQ(table.Find(h), it == expected.end() ? nullptr : it->second) << "handle " << h;
    }
  };
  constexpr HandleId kFileHandles = 80000, kNewHandles = 750000;
  for (HandleId k = 0; k < 60000; ++k) {
    DbObject* object = At(kNear + 8 * k);
    table.Set(kNewHandles + k, object);
    table.Erase(kNewHandles + k, object);
    table.Set(kFileHandles + k, object);
    expected[kFileHandles + k] = object;
    if (k % 7 == 3) {  // removed, or its entry cleared
      if (k % 2 == 0) {
        table.Erase(kFileHandles + k, object);
      } else {
        table.Set(kFileHandles + k, nullptr);
      }
      expected.erase(kFileHandles + k);
    }
    if (k % 5000 == 0) check(kFileHandles, kFileHandles + k + 2);
  }
  check(kFileHandles - 10, kFileHandles + 60010);
  check(kNewHandles - 10, kNewHandles + 60010);
}

// Handles given out in turn into the millions: the list grows past the size at which it is
// mapped on its own, and grows there in place; every entry set on the way is still there, the
// handles skipped and those beyond the last are empty.
TEST(HandleTable, ListGrownInPlaceKeepsEveryEntry) {
  HandleTable table;
  constexpr HandleId kLast = 3'000'000;
  const auto objectOf = [](HandleId h) { return h % 1000 == 7 ? nullptr : At(kNear + 8 * h); };
  for (HandleId h = 1; h <= kLast; ++h) {
    if (DbObject* object = objectOf(h)) table.Set(h, object);
  }
  for (HandleId h = 1; h <= kLast; ++h) ASSERT_EQ(table.Find(h), objectOf(h)) << "handle " << h;
  for (HandleId h = kLast + 1; h < kLast + 5000; ++h) ASSERT_EQ(table.Find(h), nullptr) << h;
}

// A command run over and over, as Depth-Velocity is: each run makes its objects under new handles
// and the objects of the run before last go (the undo history frees them past its bound), but for
// the first, which stays, while the drawing's own objects stay too. Handles are never given out
// again, so the list keeps growing, but the memory it holds stays about that of the objects still
// there; every handle still finds its object, and one that went and comes back (an undo) is found
// again.
TEST(HandleTable, ListOfObjectsMadeAndGoneOverAndOverHoldsOnlyTheirMemory) {
  HandleTable table;
  constexpr HandleId kKept = 150'000, kPerRun = 120'000;
  const auto objectOf = [](HandleId h) { return At(kNear + 8 * h); };
  HandleId next = 1;
  for (; next <= kKept; ++next) table.Set(next, objectOf(next));
  std::vector<HandleId> runStarts;
  const auto stays = [&](HandleId h) {
    return h <= kKept || std::binary_search(runStarts.begin(), runStarts.end(), h) ||
           h >= runStarts[runStarts.size() - 2];
  };
  std::size_t heldAtRun6 = 0;
  for (int run = 1; run <= 40; ++run) {
    runStarts.push_back(next);
    for (const HandleId end = next + kPerRun; next < end; ++next) table.Set(next, objectOf(next));
    if (runStarts.size() > 2) {
      const HandleId from = runStarts[runStarts.size() - 3];
      for (HandleId h = from + 1; h < from + kPerRun; ++h) table.Erase(h, objectOf(h));
    }
    if (run == 6) heldAtRun6 = table.ListHeldBytes();
  }
  // 4.9 million handles given out, 20 MB of list. What it holds is that of the objects kept, of
  // the last two runs and a page for each run's first object, as at the sixth run, and the
  // addresses of the list's groups (a 32nd of the list, in the heap at this size), which grow
  // with it.
  ASSERT_GT(next, 4'800'000u);
  EXPECT_LT(table.ListHeldBytes(), heldAtRun6 + (2u << 20)) << "at the sixth run " << heldAtRun6;
  for (HandleId h = 1; h < next; h += 7)
    ASSERT_EQ(table.Find(h), stays(h) ? objectOf(h) : nullptr) << "handle " << h;
  // An object of a run long gone is set again under its handle, beside others given back.
  const HandleId back = runStarts[10] + 4321;
  table.Set(back, objectOf(back));
  EXPECT_EQ(table.Find(back), objectOf(back));
  EXPECT_EQ(table.Find(back + 1), nullptr);
  EXPECT_EQ(table.Find(runStarts[10]), objectOf(runStarts[10]));
}

// A space's list of its entities: appended objects, a gigabyte apart so that most lie too far
// from their group's address, read back in order by index, by a walk and by a binary search over
// the walk; shortened and lengthened again, the new entries are null.
TEST(PackedPointers, KeepsAListOfNearAndFarObjectsInOrder) {
  std::vector<DbObject*> expected;
  for (std::uintptr_t i = 0; i < 200; ++i)
    expected.push_back(At(kNear + (i % 3 == 0 ? 8 * i : i * kGigabyte)));
  std::sort(expected.begin(), expected.end());
  PackedPointers<DbObject> list;
  for (DbObject* object : expected) list.PushBack(object);
  ASSERT_EQ(list.Size(), expected.size());
  EXPECT_TRUE(std::equal(list.begin(), list.end(), expected.begin(), expected.end()));
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(list[i], expected[i]) << i;
  for (std::size_t i : {0, 1, 77, 199})
    EXPECT_EQ(std::lower_bound(list.begin(), list.end(), expected[i]) - list.begin(), i);

  list.Resize(100);
  list.Resize(150);
  for (std::size_t i = 0; i < 150; ++i) ASSERT_EQ(list[i], i < 100 ? expected[i] : nullptr) << i;
  EXPECT_EQ(list.Back(), nullptr);

  // Entries moved over (an index packing its list) from near to far objects and back.
  for (std::size_t i = 0; i < 100; ++i) list.Set(i, expected[99 - i]);
  for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(list[i], expected[99 - i]) << i;
  // Cleared, the list takes new entries from its start, none of the old far ones left over.
  list.Clear();
  EXPECT_TRUE(list.Empty());
  list.Reserve(3);
  for (std::size_t i : {5, 6, 1}) list.PushBack(expected[i]);
  list.Resize(4);
  EXPECT_EQ(std::vector<DbObject*>(list.begin(), list.end()),
            (std::vector<DbObject*>{expected[5], expected[6], expected[1], nullptr}));
}

}  // namespace
}  // namespace duvra::cad
