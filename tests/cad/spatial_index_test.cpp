// The plan index keeps exactly one answer per entity however entries are moved, removed and put
// back, also across the repacking that drops stale entries.

#include "cad/spatial_index.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <stdexcept>
#include <vector>

#include "cad/document.h"
#include "cad/undo_journal.h"

namespace duvra::cad {
namespace {

// Lines in a mapping of their own, tens of gigabytes from `near`: too far from objects on the
// heap for a list that keeps each pointer in four bytes.
class FarLines {
 public:
  FarLines(Document& document, int count, const void* near)
      : bytes_(sizeof(Line) * static_cast<std::size_t>(count)) {
    const auto nearAddress = reinterpret_cast<std::uintptr_t>(near) & ~std::uintptr_t{0xFFFFF};
    const std::uintptr_t distance = std::uintptr_t{64} << 30;
    // Above the object, or below it when it lies near the top of the addresses.
    for (const std::uintptr_t hint : {nearAddress + distance, nearAddress - distance}) {
      memory_ = mmap(reinterpret_cast<void*>(hint), bytes_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      if (memory_ != MAP_FAILED) break;
    }
    // Else anywhere: a heap of its own (the address sanitizer's) lies far from the mappings.
    if (memory_ == MAP_FAILED)
      memory_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory_ == MAP_FAILED) throw std::bad_alloc();
    for (int i = 0; i < count; ++i) lines_.push_back(::new (At(i)) Line(document));
  }
  ~FarLines() {
    for (Line* line : lines_) line->~Line();
    munmap(memory_, bytes_);
  }
  FarLines(const FarLines&) = delete;
  FarLines& operator=(const FarLines&) = delete;
  Line* operator[](int i) const { return lines_[static_cast<std::size_t>(i)]; }

 private:
  void* At(int i) const { return static_cast<char*>(memory_) + sizeof(Line) * std::size_t(i); }
  std::size_t bytes_;
  void* memory_;
  std::vector<Line*> lines_;
};

// Entities of no drawing: the index reads none of their state but the place it keeps in them.
// With `farApart`, every other one lies far from the rest in memory.
struct Entities {
  Document document;
  std::vector<std::unique_ptr<Line>> lines;
  std::unique_ptr<FarLines> farLines;
  std::vector<Entity*> all;
  std::map<const Entity*, int> numbers;
  explicit Entities(int count, bool farApart = false) {
    for (int i = 0; i < count; ++i) lines.push_back(std::make_unique<Line>(document));
    if (farApart) farLines = std::make_unique<FarLines>(document, count / 2, lines[0].get());
    for (int i = 0; i < count; ++i) {
      all.push_back(farApart && i % 2 == 1 ? (*farLines)[i / 2] : lines[std::size_t(i)].get());
      numbers[all.back()] = i;
    }
  }
  Entity* operator[](int i) { return all[static_cast<std::size_t>(i)]; }
  int NumberOf(const Entity* entity) const { return numbers.at(entity); }
  // How far apart in memory the first two are.
  std::uintptr_t Spread() {
    const auto a = reinterpret_cast<std::uintptr_t>(all[0]);
    const auto b = reinterpret_cast<std::uintptr_t>(all[1]);
    return a > b ? a - b : b - a;
  }
};

// An index that measures each entity by the box last put for it, as a drawing's index measures
// an entity by its extents.
class MeasuredIndex {
 public:
  void Put(Entity* entity, const Box2& box) {
    boxes_[entity] = box;
    index_.Put(entity, box);
  }
  // Due at the next look-up, as a drawing's changes are.
  void PutLater(Entity* entity, const Box2& box) {
    boxes_[entity] = box;
    index_.PutLater(entity);
  }
  void Rebuild(const std::vector<std::pair<Entity*, Box2>>& entries) {
    for (const auto& [entity, box] : entries) boxes_[entity] = box;
    index_.Rebuild(entries);
  }
  void Remove(Entity* entity) { index_.Remove(entity); }
  std::vector<Entity*> Query(const Box2& box) { return index_.Query(box); }
  Box2 LiveBounds() { return index_.LiveBounds(); }
  std::size_t Size() const { return index_.Size(); }
  void Tidy() { index_.Tidy(); }

 private:
  std::map<const Entity*, Box2> boxes_;
  SpatialIndex index_{[this](const Entity& entity) { return boxes_.at(&entity); }};
};

Box2 BoxOf(double minX, double minY, double maxX, double maxY) { return {minX, minY, maxX, maxY}; }

std::vector<Entity*> Sorted(std::vector<Entity*> found) {
  std::sort(found.begin(), found.end());
  return found;
}

TEST(SpatialIndex, MovedRemovedAndPutBackEntitiesAnswerOnce) {
  Entities e(2);
  MeasuredIndex index;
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
  MeasuredIndex index;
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
              const int i = e.NumberOf(p);
              return 1 + i % 97 >= 50 && 1 + i % 89 >= 50;
            })));
}

// Tidying between commands repacks a tree filled one entry at a time or left with stale entries:
// every query answers as before, and the index goes on taking changes.
TEST(SpatialIndex, TidyingKeepsEveryAnswer) {
  const int count = 3000;
  Entities e(count);
  MeasuredIndex index;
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

// The tree keeps its boxes in single precision, rounded outward; what a query answers is decided
// on the boxes as given. Edges a double's step apart, a float's step apart, beyond the floats'
// range, and an entity moved within one float step of its box: each answers exactly.
TEST(SpatialIndex, AnswersOnTheExactBoxesAtTheirEdges) {
  const double one = 1.0;
  const double justAbove = std::nextafter(one, 2.0);  // a double step: the same float box
  const double floatStep = std::nextafter(1.0f, 2.0f);
  const double huge = 1e300;                 // finite, far beyond every float
  const double tiny = std::ldexp(1.0, -30);  // far below a float's step at 1
  struct Case {
    const char* what;
    Box2 entity, query;
    bool meets;
  };
  const Case cases[] = {
      {"edges touch", BoxOf(0, 0, one, one), BoxOf(one, one, 2, 2), true},
      {"a double step apart", BoxOf(0, 0, one, one), BoxOf(justAbove, 0, 2, 1), false},
      {"a double step apart in y", BoxOf(0, 0, 1, one), BoxOf(0, justAbove, 1, 2), false},
      {"query below the box", BoxOf(justAbove, 0, 2, 1), BoxOf(0, 0, one, 1), false},
      {"a float step apart", BoxOf(0, 0, 1, 1), BoxOf(floatStep, 0, 2, 1), false},
      {"inside the query", BoxOf(0.1, 0.1, 0.2, 0.2), BoxOf(0, 0, 1, 1), true},
      {"a point on the edge", BoxOf(0.1, 0.1, 0.2, 0.2), BoxOf(0.2, 0.2, 0.2, 0.2), true},
      {"a point a double step out", BoxOf(0.1, 0.1, 0.2, 0.2),
       BoxOf(std::nextafter(0.2, 1.0), 0.15, 1, 0.15), false},
      {"beyond the floats, met", BoxOf(huge, 0, 2 * huge, 1), BoxOf(1.5 * huge, 0, 1.5 * huge, 1),
       true},
      {"beyond the floats, apart", BoxOf(huge, 0, 2 * huge, 1), BoxOf(1e38, 0, 0.5 * huge, 1),
       false},
      {"far below the floats", BoxOf(-2 * huge, 0, -huge, 1), BoxOf(-0.5 * huge, 0, 0, 1), false},
      {"spanning the floats", BoxOf(-huge, -huge, huge, huge), BoxOf(5, 5, 6, 6), true},
      // Within a float's step of an edge, where the rounded boxes meet whatever the exact ones do.
      {"right edge within a float step, apart", BoxOf(0, 0, 1 + tiny, 1),
       BoxOf(1 + 2 * tiny, 0, 2, 1), false},
      {"right edge within a float step, touching", BoxOf(0, 0, 1 + tiny, 1),
       BoxOf(1 + tiny, 0.5, 2, 0.5), true},
      {"left edge within a float step, apart", BoxOf(1 + tiny, 0, 2, 1),
       BoxOf(0, 0, 1 + tiny / 2, 1), false},
      {"left edge within a float step, touching", BoxOf(1 + tiny, 0, 2, 1),
       BoxOf(0, 0, 1 + tiny, 1), true},
      {"top edge within a float step, apart", BoxOf(0, 0, 1, 1 + tiny),
       BoxOf(0, 1 + 2 * tiny, 1, 2), false},
      {"a point within a float step, apart", BoxOf(1 + tiny, 1, 1 + tiny, 1),
       BoxOf(1 + 2 * tiny, 0, 2, 2), false},
      {"a point within a float step, met", BoxOf(1 + tiny, 1, 1 + tiny, 1),
       BoxOf(1 + tiny, 1, 1 + tiny, 1), true},
      // Below zero the float steps go the other way in their bits.
      {"negative left edge within a float step, apart", BoxOf(-1 + tiny, 0, 2, 1),
       BoxOf(-2, 0, -1 + tiny / 2, 1), false},
      {"negative left edge within a float step, touching", BoxOf(-1 + tiny, 0, 2, 1),
       BoxOf(-2, 0, -1 + tiny, 1), true},
      {"negative right edge within a float step, apart", BoxOf(-2, 0, -1 - tiny, 1),
       BoxOf(-1 - tiny / 2, 0, 2, 1), false},
      {"negative right edge within a float step, touching", BoxOf(-2, 0, -1 - tiny, 1),
       BoxOf(-1 - tiny, 0, 2, 1), true},
      {"right edge at zero, apart", BoxOf(-1, 0, 0, 1), BoxOf(1e-300, 0, 2, 1), false},
      {"right edge at zero, touching", BoxOf(-1, 0, 0, 1), BoxOf(0, 0, 2, 1), true},
      {"left edge at zero, apart", BoxOf(0, 0, 1, 1), BoxOf(-1, 0, -1e-300, 1), false},
  };
  // Each in the slots not yet packed, and packed into a tree.
  for (const bool packed : {false, true}) {
    for (const Case& c : cases) {
      Entities e(2);
      MeasuredIndex index;
      index.Put(e[0], c.entity);
      index.Put(e[1], BoxOf(-10, -10, -9, -9));  // met by none of the queries
      if (packed) index.Tidy();
      EXPECT_EQ(index.Query(c.query), c.meets ? std::vector<Entity*>{e[0]} : std::vector<Entity*>{})
          << c.what << (packed ? ", packed" : "");
    }
  }

  // Moved a double step, which leaves its rounded box as it was: the new box answers.
  Entities e(1);
  MeasuredIndex index;
  index.Put(e[0], BoxOf(0, 0, one, one));
  index.Put(e[0], BoxOf(0, 0, std::nextafter(one, 0.0), one));
  EXPECT_TRUE(index.Query(BoxOf(one, 0, 2, 1)).empty());
  index.Put(e[0], BoxOf(0, 0, one, one));
  EXPECT_EQ(index.Query(BoxOf(one, 0, 2, 1)), std::vector<Entity*>{e[0]});
  EXPECT_EQ(index.LiveBounds(), BoxOf(0, 0, one, one));
  index.Put(e[0], BoxOf(0, 0, 0.5, one));  // shrunk: the bounds follow
  EXPECT_EQ(index.LiveBounds(), BoxOf(0, 0, 0.5, one));
}

// The bounds of the entities are exact where several of their edges round to the same float, and
// follow the entity at an edge when it shrinks, moves inward or goes.
TEST(SpatialIndex, BoundsAreExactAmongEdgesOfOneFloat) {
  const double tiny = std::ldexp(1.0, -30);  // far below a float's step at 1 and 10
  Entities e(4);
  MeasuredIndex index;
  index.Put(e[0], BoxOf(1 + 2 * tiny, 1 + tiny, 10 - 2 * tiny, 10 - tiny));
  index.Put(e[1], BoxOf(1 + tiny, 1 + 2 * tiny, 10 - tiny, 10 - 2 * tiny));
  index.Put(e[2], BoxOf(1 + 3 * tiny, 1 + 3 * tiny, 10 - 3 * tiny, 10 - 3 * tiny));
  index.Put(e[3], BoxOf(4, 4, 5, 5));
  EXPECT_EQ(index.LiveBounds(), BoxOf(1 + tiny, 1 + tiny, 10 - tiny, 10 - tiny));
  index.Put(e[1], BoxOf(1 + 4 * tiny, 1 + 2 * tiny, 10 - tiny, 10 - 2 * tiny));  // within its float
  EXPECT_EQ(index.LiveBounds(), BoxOf(1 + 2 * tiny, 1 + tiny, 10 - tiny, 10 - tiny));
  index.Remove(e[0]);
  EXPECT_EQ(index.LiveBounds(), BoxOf(1 + 3 * tiny, 1 + 2 * tiny, 10 - tiny, 10 - 2 * tiny));
  index.Put(e[3], BoxOf(0, 4, 5, 5));  // one from inside to a new edge
  EXPECT_EQ(index.LiveBounds(), BoxOf(0, 1 + 2 * tiny, 10 - tiny, 10 - 2 * tiny));
}

// Entities moved at random among boxes, so that most moves go back to a box one of their stale
// entries holds, removed, put back and tidied, checked against a plain map: each query answers
// every entity whose box meets it, once. Many entities among many boxes make repackings that join
// slots taken one after another into runs, some near one another and some far apart.
void MoveAtRandomAndCompare(int count, int boxCount, int columns) {
  Entities e(count);
  MeasuredIndex index;
  std::map<Entity*, Box2> boxes;
  std::mt19937 random(20261213);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // Tenths, which no float holds exactly, so that rounded boxes overlap where the boxes touch.
  const auto box = [columns](int k) {
    const double x = (k % columns) * 3.1, y = (k / columns) * 3.1;
    return BoxOf(x, y, x + 4.1, y + 2.1);
  };
  for (int step = 0; step < 40000; ++step) {
    Entity* entity = e[pick(count)];
    const int action = pick(20);
    if (action < 16) {
      const Box2 b = box(pick(boxCount));
      index.Put(entity, b);
      boxes[entity] = b;
    } else if (action < 19) {
      index.Remove(entity);
      boxes.erase(entity);
    } else if (pick(50) == 0) {
      index.Tidy();
    }
    if (step % 97 != 0) continue;
    // A box, or the edge of one, or just beyond its edge.
    Box2 query = box(pick(boxCount));
    if (const int edge = pick(3); edge > 0)
      query.minX = query.maxX = edge == 1 ? query.maxX : std::nextafter(query.maxX, 1e9);
    std::vector<Entity*> expected;
    for (const auto& [held, b] : boxes)
      if (b.minX <= query.maxX && query.minX <= b.maxX && b.minY <= query.maxY &&
          query.minY <= b.maxY)
        expected.push_back(held);
    ASSERT_EQ(Sorted(index.Query(query)), expected) << "step " << step;
    ASSERT_EQ(index.Size(), boxes.size());
  }
}

TEST(SpatialIndex, RandomMovesAnswerLikeAPlainMap) {
  MoveAtRandomAndCompare(150, 8, 4);
  MoveAtRandomAndCompare(5000, 400, 20);
}

// Boxes at every scale, from far below a float's step at their place to beyond the floats, some
// of them spanning the drawing: packed into trees at once, then many more put into the packed
// index in batches (each packed apart and merged with those before), moved, erased and put back.
// Every query answers exactly the entities whose boxes meet it, also when half the entities lie
// far from the others in memory.
void PackMergeAndCompare(bool farApart) {
  const int count = 20000;
  Entities e(count, farApart);
  if (farApart) {
    ASSERT_GT(e.Spread(), std::uintptr_t{32} << 30);
  }
  MeasuredIndex index;
  std::map<Entity*, Box2> boxes;
  std::mt19937 random(20261214);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const double scales[] = {1e-6, 1.0, 1e3, 1e9, 1e30, 1e300};
  const auto anyBox = [&] {
    const double scale = scales[random() % std::size(scales)];
    const double x = uniform(-scale, scale), y = uniform(-scale, scale);
    // Mostly small, some the size of their place, a few flat (a horizontal line).
    const double w = random() % 8 == 0 ? uniform(0, scale) : uniform(0, scale * 1e-3);
    const double h = random() % 16 == 0 ? 0.0 : uniform(0, w + 1e-9 * scale);
    return BoxOf(x, y, x + w, y + h);
  };
  const auto check = [&](const char* when) {
    for (int q = 0; q < 40; ++q) {
      // A box from the scales above, or one at an entity's edge, a double's step from it or
      // beyond it.
      Box2 query = anyBox();
      if (q % 2 == 1) {
        query = std::next(boxes.begin(), static_cast<long>(random() % boxes.size()))->second;
        if (q % 4 == 1)
          query.minX = query.maxX =
              std::nextafter(query.maxX, std::numeric_limits<double>::infinity());
        if (q % 4 == 3) query.minY = query.maxY;
      }
      std::vector<Entity*> expected;
      for (const auto& [held, b] : boxes)
        if (b.Intersects(query)) expected.push_back(held);
      ASSERT_EQ(index.Query(query), expected) << when << ", query " << q;
    }
    ASSERT_EQ(index.Size(), boxes.size()) << when;
  };

  std::vector<std::pair<Entity*, Box2>> first;
  for (int i = 0; i < count / 2; ++i) {
    first.emplace_back(e[i], anyBox());
    boxes[e[i]] = first.back().second;
  }
  index.Rebuild(first);
  check("packed");
  for (int batch = 0; batch < 6; ++batch) {
    for (int i = count / 2 + batch * 1600; i < count / 2 + (batch + 1) * 1600; ++i) {
      index.PutLater(e[i], boxes[e[i]] = anyBox());
    }
    for (int k = 0; k < 200; ++k) {
      Entity* moved = e[static_cast<int>(random() % (count / 2))];
      if (boxes.count(moved) == 0) continue;
      index.PutLater(moved, boxes[moved] = anyBox());
    }
    check("a batch put");
  }
  for (int i = 0; i < count; i += 3) {
    index.Remove(e[i]);
    boxes.erase(e[i]);
  }
  check("erased");
  for (int i = 0; i < count; i += 6) index.Put(e[i], boxes[e[i]] = anyBox());  // one by one
  check("put back");
  index.Tidy();
  check("tidied");
}

// A view's query: a group of entries under a pixel gives one entity that stands for it, the first
// the view accepts; entries over a pixel all come; with a pixel of no size it answers as Query.
TEST(SpatialIndex, AViewGetsOneEntityForEachGroupUnderAPixel) {
  constexpr int kClusters = 40, kPerCluster = 200, kLong = 20;
  Entities e(kClusters * kPerCluster + kLong);
  std::vector<std::pair<Entity*, Box2>> entries;
  std::map<const Entity*, int> clusterOf;
  for (int c = 0; c < kClusters; ++c) {
    const double x = 10.0 * c, y = 10.0 * (c % 7);
    for (int k = 0; k < kPerCluster; ++k) {
      Entity* entity = e[c * kPerCluster + k];
      const double d = 0.002 * k;  // the cluster within half a unit
      entries.emplace_back(entity, BoxOf(x + d, y + d, x + d + 0.1, y + d + 0.1));
      clusterOf[entity] = c;
    }
  }
  std::vector<Entity*> longOnes;
  for (int i = 0; i < kLong; ++i) {
    longOnes.push_back(e[kClusters * kPerCluster + i]);
    entries.emplace_back(longOnes.back(), BoxOf(3.0 + 10 * i, 2, 8.0 + 10 * i, 3));
  }
  const std::map<const Entity*, Box2> boxes(entries.begin(), entries.end());
  SpatialIndex index{[&](const Entity& entity) { return boxes.at(&entity); }};
  index.Rebuild(entries);
  const Box2 all = BoxOf(-100, -100, 1000, 1000);
  const auto any = [](const Entity&) { return true; };

  const std::vector<Entity*> shown = index.QueryShown(all, {1.0, 1.0}, any);
  std::map<int, int> perCluster;
  for (const Entity* entity : shown)
    if (clusterOf.count(entity)) ++perCluster[clusterOf[entity]];
  EXPECT_EQ(perCluster.size(), std::size_t(kClusters));  // every cluster shows
  // A run of up to eight entries, or a node of sixteen runs, under a pixel gives one entity.
  for (const auto& [cluster, count] : perCluster)
    EXPECT_LE(count, kPerCluster / 4) << "cluster " << cluster;
  for (Entity* entity : longOnes) EXPECT_EQ(std::count(shown.begin(), shown.end(), entity), 1);
  // Only entities in the box come, once each; a view of one cluster shows it alone.
  const std::vector<Entity*> one = index.QueryShown(BoxOf(20, 20, 20.6, 20.6), {1.0, 1.0}, any);
  ASSERT_FALSE(one.empty());
  for (const Entity* entity : one) EXPECT_EQ(clusterOf.at(entity), 2);
  // Entities the view does not accept never stand for a group, and a group of none shows nothing.
  const auto odd = [&](const Entity& entity) { return e.NumberOf(&entity) % 2 == 1; };
  for (const Entity* entity : index.QueryShown(all, {1.0, 1.0}, odd)) {
    if (clusterOf.count(entity)) {
      EXPECT_EQ(e.NumberOf(entity) % 2, 1);
    }
  }
  const auto none = [](const Entity&) { return false; };
  EXPECT_EQ(index.QueryShown(all, {1.0, 1.0}, none).size(), std::size_t(kLong));
  // Under a pixel of no size nothing is a speck: the answer is Query's.
  EXPECT_EQ(index.QueryShown(all, {0.0, 0.0}, none), index.Query(all));
}

// A view's queries pay for the stale entries they pass over as Query's do: painting alone packs an
// index left mostly stale. A view painted from the poll of a repacking finds the index half
// changed and leaves it to that repacking, which ends with every answer right.
TEST(SpatialIndex, AViewsQueriesRepackButNotUnderAChangeTheyPollFrom) {
  // A grid of entities of their own (an entity belongs to one index), under half of them removed
  // so that the removals themselves do not repack.
  struct LeftStale {
    Entities e{20000};
    std::map<const Entity*, Box2> boxes;
    SpatialIndex index{[this](const Entity& entity) { return boxes.at(&entity); }};
    std::vector<Entity*> live;
    LeftStale() {
      std::vector<std::pair<Entity*, Box2>> entries;
      const int count = static_cast<int>(e.all.size());
      for (int i = 0; i < count; ++i) {
        const double x = (i % 200) * 3.0, y = (i / 200) * 3.0;
        entries.emplace_back(e[i], BoxOf(x, y, x + 2.0, y + 2.0));
      }
      boxes.insert(entries.begin(), entries.end());
      index.Rebuild(entries);
      for (int i = 0; i < count; ++i) {
        if (i % 9 < 4)
          index.Remove(e[i]);
        else
          live.push_back(e[i]);
      }
      live = Sorted(live);
    }
  };
  const Box2 all = BoxOf(-10, -10, 1000, 1000);
  const auto any = [](const Entity&) { return true; };

  for (const SpatialIndex::Pixel pixel : {SpatialIndex::Pixel{0.0, 0.0}, {1.0, 1.0}}) {
    LeftStale stale;
    ASSERT_GT(stale.index.StaleCount(), 1024u);
    for (int paint = 0; paint < 3; ++paint)
      EXPECT_EQ(Sorted(stale.index.QueryShown(all, pixel, any)), stale.live) << "paint " << paint;
    EXPECT_EQ(stale.index.StaleCount(), 0u) << "pixel " << pixel.width;
    EXPECT_EQ(Sorted(stale.index.Query(all)), stale.live);
  }

  LeftStale stale;
  int paints = 0;
  stale.index.Tidy([&] {
    for (int paint = 0; paint < 3; ++paint, ++paints) stale.index.QueryShown(all, {0.0, 0.0}, any);
  });
  EXPECT_GT(paints, 0);
  EXPECT_EQ(stale.index.StaleCount(), 0u);
  EXPECT_EQ(Sorted(stale.index.Query(all)), stale.live);
  EXPECT_EQ(Sorted(stale.index.QueryShown(all, {1.0, 1.0}, any)), stale.live);
}

// A query whose measuring throws halfway leaves no hits of its own to the next one.
TEST(SpatialIndex, AQueryCutShortLeavesNothingToTheNext) {
  Entities e(3);
  bool measuringFails = false;
  // Boxes within a float step of the query's edge, which only their exact boxes decide.
  const double edge = 1 + std::ldexp(1.0, -30);
  SpatialIndex index([&](const Entity&) {
    if (measuringFails) throw std::runtime_error("cannot measure");
    return BoxOf(0, 0, edge, 1);
  });
  index.Put(e[0], BoxOf(1.5, 0, 1.6, 1));  // met before the throw
  index.Put(e[1], BoxOf(0, 0, edge, 1));
  index.Put(e[2], BoxOf(5, 5, 6, 6));
  measuringFails = true;
  EXPECT_THROW(index.Query(BoxOf(edge, 0, 2, 1)), std::runtime_error);
  measuringFails = false;
  EXPECT_EQ(index.Query(BoxOf(5, 5, 7, 7)), std::vector<Entity*>{e[2]});
  EXPECT_EQ(Sorted(index.Query(BoxOf(edge, 0, 2, 1))), Sorted({e[0], e[1]}));
}

TEST(SpatialIndex, PackedAndMergedTreesAnswerLikeAPlainScan) {
  PackMergeAndCompare(false);
  PackMergeAndCompare(true);
}

// Work stopped by its poll anywhere in packing (the slots, the runs, the sort, the levels) leaves
// an index that a build from scratch makes whole again.
TEST(SpatialIndex, PackingStoppedAnywhereIsBuiltAgainWhole) {
  const int count = 12000;
  Entities e(count);
  std::map<const Entity*, Box2> boxes;
  for (int i = 0; i < count; ++i) {
    const double x = (i % 300) * 2.0, y = (i / 300) * 2.0;
    boxes[e[i]] = BoxOf(x, y, x + 3, y + 1);
  }
  const Box2 query = BoxOf(101, 101, 140, 104.5);
  std::vector<Entity*> expected;
  for (const auto& [entity, box] : boxes)
    if (box.Intersects(query)) expected.push_back(const_cast<Entity*>(entity));
  struct Stopped {};
  int polls = 0;
  for (int stopAt = 1;; ++stopAt) {
    SpatialIndex index([&](const Entity& entity) { return boxes.at(&entity); });
    for (int i = 0; i < count; ++i) index.PutLater(e[i]);
    int polled = 0;
    try {
      index.Tidy([&] {
        if (++polled == stopAt) throw Stopped{};
      });
      polls = polled;
      break;
    } catch (const Stopped&) {
      index.BuildLater([&] {
        std::vector<std::pair<Entity*, Box2>> all;
        for (int i = 0; i < count; ++i) all.emplace_back(e[i], boxes.at(e[i]));
        return all;
      });
    }
    ASSERT_EQ(index.Query(query), expected) << "stopped at poll " << stopAt;
    ASSERT_EQ(index.Size(), static_cast<std::size_t>(count)) << "stopped at poll " << stopAt;
    index.Rebuild({});  // the entities' places given back for the next index
  }
  EXPECT_GE(polls, 8);  // the slots, the runs and the tree's passes each poll
}

// Esc during the build of a space's index, after its walk, while it is packed: the build stops,
// the space is not taken for built, its look-ups still answer every entity, and the next build
// finishes.
TEST(SpatialIndex, DocumentBuildStoppedWhilePackingLeavesTheDrawingUsable) {
  Document document;
  Block& paper = document.PaperSpace();
  document.BeginBulkLoad();
  const int count = 150000;  // enough for a report after the walk
  for (int i = 0; i < count; ++i) {
    const double x = (i % 600) * 2.0, y = (i / 600) * 2.0;
    paper.AddLine({x, y, 0}, {x + 3, y + 1, 0});
  }
  document.EndBulkLoad();
  ASSERT_FALSE(document.IndexBuilt(paper));
  double stoppedAt = 0.0;
  EXPECT_FALSE(document.BuildIndexNow(paper, [&](double share) {
    stoppedAt = share;
    return share <= 0.35;  // the walk's share of the build
  }));
  EXPECT_GT(stoppedAt, 0.35);
  EXPECT_LT(stoppedAt, 1.0);
  EXPECT_FALSE(document.IndexBuilt(paper));
  // Lines from (101, 101) to (140, 104.5) whose boxes meet the query: x from 98 to 140, rows
  // y = 100, 102 and 104 (each line one unit high).
  const std::vector<Entity*> found = document.QueryBox(paper, BoxOf(101, 101, 140, 104.5));
  EXPECT_EQ(found.size(), 22u * 3u);
  EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), [](const Entity* a, const Entity* b) {
    return a->Sequence() < b->Sequence();
  }));
  EXPECT_TRUE(document.BuildIndexNow(paper, [](double) { return true; }));
  EXPECT_TRUE(document.IndexBuilt(paper));
  EXPECT_EQ(document.QueryBox(paper, BoxOf(101, 101, 140, 104.5)), found);
  EXPECT_EQ(document.Extents(paper), BoxOf(0, 0, 599 * 2.0 + 3, 249 * 2.0 + 1));
}

// "Select all" by type and layer through layer moves, erasures (enough to tidy the buckets) and an
// undo that brings erased entities back: each member found once, in database order, as a walk of
// the space finds them.
TEST(TypeLayerIndex, FindsMembersOnceInDatabaseOrderAfterErasuresMovesAndUndo) {
  Document document;
  document.Layers().Add("A");
  document.Layers().Add("B");
  Block& space = document.ModelSpace();
  std::vector<Entity*> made;
  for (int i = 0; i < 3000; ++i) {
    Entity& line = space.AddLine({double(i), 0, 0}, {double(i), 1, 0});
    line.SetLayer("A");
    made.push_back(&line);
    Entity& circle = space.AddCircle({double(i), 5, 0}, 1.0);
    circle.SetLayer(i % 2 == 0 ? "A" : "B");
    made.push_back(&circle);
  }
  const auto walked = [&](const std::vector<EntityType>& types, const char* layer) {
    std::vector<Entity*> found;
    for (Entity* e : made) {
      const bool typeMatches =
          types.empty() || std::find(types.begin(), types.end(), e->Type()) != types.end();
      if (!e->IsErased() && typeMatches && (layer == nullptr || e->Layer() == layer))
        found.push_back(e);
    }
    std::sort(found.begin(), found.end(),
              [](const Entity* a, const Entity* b) { return a->Sequence() < b->Sequence(); });
    return found;
  };
  const auto expectAsWalked = [&](const std::string& when) {
    Layer* a = &document.Layers().Item("A");
    Layer* b = &document.Layers().Item("B");
    const std::vector<EntityType> lines{EntityType::Line};
    const std::vector<EntityType> both{EntityType::Circle, EntityType::Line};
    EXPECT_EQ(document.EntitiesOfTypeAndLayer(lines, a), walked(lines, "A")) << when;
    EXPECT_EQ(document.EntitiesOfTypeAndLayer(lines, b), walked(lines, "B")) << when;
    EXPECT_EQ(document.EntitiesOfTypeAndLayer(both, nullptr), walked(both, nullptr)) << when;
    EXPECT_EQ(document.EntitiesOfTypeAndLayer({}, b), walked({}, "B")) << when;
  };

  // Later entities move first, so that each bucket they join is out of order; some move back,
  // so that their first bucket lists them twice.
  const auto moveToTheOtherLayer = [](Entity* e) { e->SetLayer(e->Layer() == "A" ? "B" : "A"); };
  for (std::size_t i = made.size(); i-- > 0;)
    if (i % 5 == 0) moveToTheOtherLayer(made[i]);
  for (std::size_t i = 0; i < made.size(); i += 10) moveToTheOtherLayer(made[i]);
  expectAsWalked("after layer moves");
  document.Journal().BeginStep("erase");
  for (std::size_t i = 0; i < made.size(); ++i)
    if (i % 3 != 0) made[i]->Erase();
  document.Journal().EndStep();
  expectAsWalked("after erasing two thirds");
  ASSERT_TRUE(document.Journal().Undo());
  expectAsWalked("after the erasures were undone");
  made[7]->Erase();
  made[8]->SetLayer("A");
  expectAsWalked("after one more change");
}

}  // namespace
}  // namespace duvra::cad
