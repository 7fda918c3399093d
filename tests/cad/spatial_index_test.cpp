// The plan index keeps exactly one answer per entity however entries are moved, removed and put
// back, also across the repacking that drops stale entries.

#include "cad/spatial_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace duvra::cad {
namespace {

// The index never looks into an entity: distinct addresses stand for distinct entities.
struct Entities {
  std::vector<char> storage;
  explicit Entities(int count) : storage(static_cast<std::size_t>(count)) {}
  Entity* operator[](int i) {
    return reinterpret_cast<Entity*>(&storage[static_cast<std::size_t>(i)]);
  }
};

Box2 BoxOf(double minX, double minY, double maxX, double maxY) { return {minX, minY, maxX, maxY}; }

std::vector<Entity*> Sorted(std::vector<Entity*> found) {
  std::sort(found.begin(), found.end());
  return found;
}

TEST(SpatialIndex, MovedRemovedAndPutBackEntitiesAnswerOnce) {
  Entities e(2);
  SpatialIndex index;
  const Box2 here = BoxOf(0, 0, 1, 1);
  const Box2 there = BoxOf(10, 10, 11, 11);

  index.Put(e[0], here);
  index.Remove(e[0]);
  EXPECT_TRUE(index.Query(here).empty());
  index.Put(e[0], here);  // back at the box of its stale entry
  EXPECT_EQ(index.Query(here), std::vector<Entity*>{e[0]});

  index.Put(e[0], there);
  EXPECT_TRUE(index.Query(here).empty());
  EXPECT_EQ(index.Query(there), std::vector<Entity*>{e[0]});
  index.Put(e[0], here);
  index.Put(e[0], here);  // unchanged
  EXPECT_EQ(index.Query(BoxOf(-5, -5, 20, 20)), std::vector<Entity*>{e[0]});

  index.Put(e[1], there);
  index.Put(e[1], Box2{});  // an empty box removes
  EXPECT_TRUE(index.Query(there).empty());
  EXPECT_EQ(index.Size(), 1u);
}

// Lines fanning out of one point overlap one another everywhere; erasing most of them and
// putting them back (an undo) must leave each found once, before and after repacking.
TEST(SpatialIndex, OverlappingEntriesRemovedAndRestoredInBulk) {
  const int count = 5000;
  Entities e(count);
  SpatialIndex index;
  auto fan = [](int i) { return BoxOf(0, 0, 1 + i % 97, 1 + i % 89); };
  for (int i = 0; i < count; ++i) index.Put(e[i], fan(i));

  std::vector<Entity*> kept;
  for (int i = 0; i < count; ++i) {
    if (i % 10 == 0) {
      kept.push_back(e[i]);
    } else {
      index.Remove(e[i]);
    }
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Sorted(index.Query(BoxOf(0, 0, 0, 0))), kept);
  EXPECT_EQ(index.Size(), kept.size());

  std::vector<Entity*> all;
  for (int i = 0; i < count; ++i) {
    index.Put(e[i], fan(i));
    all.push_back(e[i]);
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(Sorted(index.Query(BoxOf(0, 0, 0, 0))), all);
  EXPECT_EQ(Sorted(index.Query(BoxOf(50, 50, 50, 50))).size(),
            static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](Entity* p) {
              const int i = static_cast<int>(reinterpret_cast<char*>(p) - e.storage.data());
              return 1 + i % 97 >= 50 && 1 + i % 89 >= 50;
            })));
}

// Tidying between commands repacks a tree filled one entry at a time or left with stale entries:
// every query answers as before, and the index goes on taking changes.
TEST(SpatialIndex, TidyingKeepsEveryAnswer) {
  const int count = 3000;
  Entities e(count);
  SpatialIndex index;
  auto at = [](int i, double shift) {
    const double x = (i % 60) * 2.0 + shift, y = (i / 60) * 2.0;
    return BoxOf(x, y, x + 1.5 + (i % 7), y + 1.5);
  };
  for (int i = 0; i < count; ++i) index.Put(e[i], at(i, 0));
  for (int i = 0; i < count; i += 3) index.Put(e[i], at(i, 0.5));  // moved
  for (int i = 1; i < count; i += 5) index.Remove(e[i]);
  const std::vector<Box2> queries = {BoxOf(-1, -1, 200, 200), BoxOf(10, 10, 10, 10),
                                     BoxOf(30.25, 0, 31, 99), BoxOf(0, 50, 120, 51)};
  std::vector<std::vector<Entity*>> before;
  for (const Box2& q : queries) before.push_back(Sorted(index.Query(q)));

  index.Tidy();
  for (std::size_t k = 0; k < queries.size(); ++k)
    EXPECT_EQ(Sorted(index.Query(queries[k])), before[k]) << "query " << k;
  index.Tidy();  // nothing left to do
  for (std::size_t k = 0; k < queries.size(); ++k)
    EXPECT_EQ(Sorted(index.Query(queries[k])), before[k]) << "query " << k << " again";

  index.Put(e[0], at(0, 0));  // back where its entry was before the repacking
  index.Remove(e[3]);
  index.Put(e[1], at(1, 0));
  const auto whole = Sorted(index.Query(queries[0]));
  EXPECT_EQ(std::count(whole.begin(), whole.end(), e[0]), 1);
  EXPECT_EQ(std::count(whole.begin(), whole.end(), e[1]), 1);
  EXPECT_EQ(std::count(whole.begin(), whole.end(), e[3]), 0);
  EXPECT_EQ(index.Size(), whole.size());
}

// Entities moved at random among a few boxes, so that most moves go back to a box one of their
// stale entries holds, removed, put back and tidied, checked against a plain map: each query
// answers every entity whose box meets it, once.
TEST(SpatialIndex, RandomMovesAnswerLikeAPlainMap) {
  const int count = 150;
  Entities e(count);
  SpatialIndex index;
  std::map<Entity*, Box2> boxes;
  std::mt19937 random(20261213);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto box = [](int k) {
    const double x = (k % 4) * 3.0, y = (k / 4) * 3.0;
    return BoxOf(x, y, x + 4.0, y + 2.0);
  };
  for (int step = 0; step < 40000; ++step) {
    Entity* entity = e[pick(count)];
    const int action = pick(20);
    if (action < 16) {
      const Box2 b = box(pick(8));
      index.Put(entity, b);
      boxes[entity] = b;
    } else if (action < 19) {
      index.Remove(entity);
      boxes.erase(entity);
    } else if (pick(50) == 0) {
      index.Tidy();
    }
    if (step % 97 != 0) continue;
    const Box2 query = box(pick(8));
    std::vector<Entity*> expected;
    for (const auto& [held, b] : boxes)
      if (b.minX <= query.maxX && query.minX <= b.maxX && b.minY <= query.maxY &&
          query.minY <= b.maxY)
        expected.push_back(held);
    ASSERT_EQ(Sorted(index.Query(query)), expected) << "step " << step;
    ASSERT_EQ(index.Size(), boxes.size());
  }
}

}  // namespace
}  // namespace duvra::cad
