#include "cad/spatial_index.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <cmath>

#include <boost/iterator/counting_iterator.hpp>
#include <boost/iterator/transform_iterator.hpp>

#include "cad/opaque_shapes.h"

namespace duvra::cad {

namespace bgi = boost::geometry::index;

namespace {
// An entity whose extents overflow (a block inserted at huge scales) cannot be found by place;
// the R-tree must never hold such a box.
bool Indexable(const Box2& box) { return !box.IsEmpty() && box.IsFinite(); }

constexpr float kFloatMax = std::numeric_limits<float>::max();

// The end of a command polls for Esc once per this many entities of its index work.
constexpr std::size_t kPollEvery = 8192;

// The float next to `f` (finite, not the lowest) downward, and next to `f` (finite, not the
// highest) upward: std::nextafter's answers, without its call for every corner of every box.
float StepDown(float f) {
  if (f == 0.0f) return -std::numeric_limits<float>::denorm_min();
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return std::bit_cast<float>(f > 0.0f ? bits - 1 : bits + 1);
}
float StepUp(float f) {
  if (f == 0.0f) return std::numeric_limits<float>::denorm_min();
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return std::bit_cast<float>(f > 0.0f ? bits + 1 : bits - 1);
}

// The largest float at or below `value`, held within the finite floats. Both roundings keep the
// order of values, and a value's lower rounding is never above its upper one: two rounded boxes
// meet whenever the boxes they came from do.
float RoundedDown(double value) {
  if (value >= kFloatMax) return kFloatMax;
  if (value <= -kFloatMax) return -kFloatMax;
  float rounded = static_cast<float>(value);
  if (rounded > value) rounded = StepDown(rounded);
  return rounded;
}
// The smallest float at or above `value`, held within the finite floats.
float RoundedUp(double value) {
  if (value >= kFloatMax) return kFloatMax;
  if (value <= -kFloatMax) return -kFloatMax;
  float rounded = static_cast<float>(value);
  if (rounded < value) rounded = StepUp(rounded);
  return rounded;
}
}  // namespace

SpatialIndex::BgBox SpatialIndex::ToBg(const Box2& box) {
  return BgBox(BgPoint(RoundedDown(box.minX), RoundedDown(box.minY)),
               BgPoint(RoundedUp(box.maxX), RoundedUp(box.maxY)));
}

std::uint32_t SpatialIndex::PlaceOf(const Entity* entity) { return entity->indexPlace_; }

void SpatialIndex::Append(Entity* entity, const Box2& box) {
  entity->indexPlace_ = static_cast<std::uint32_t>(liveEntities_.size());
  liveEntities_.push_back(entity);
  liveBoxes_.push_back(ToBg(box));
  if (boundsKnown_) bounds_.Include(box);
}

void SpatialIndex::Leaving(const BgBox& rounded) {
  if (!boundsKnown_) return;
  // Rounding keeps the order of values: a rounded edge inside the rounded union's comes from an
  // edge inside the union's.
  const BgBox all = ToBg(bounds_);
  if (rounded.min_corner().get<0>() == all.min_corner().get<0>() ||
      rounded.min_corner().get<1>() == all.min_corner().get<1>() ||
      rounded.max_corner().get<0>() == all.max_corner().get<0>() ||
      rounded.max_corner().get<1>() == all.max_corner().get<1>())
    boundsKnown_ = false;
}

void SpatialIndex::Put(Entity* entity, const Box2& box) {
  if (buildLater_) return;
  if (!Indexable(box)) {
    Remove(entity);
    return;
  }
  const BgBox bg = ToBg(box);
  const std::uint32_t place = PlaceOf(entity);
  if (place == PointerTable<Entity>::kAbsent) {
    Append(entity, box);
  } else {
    BgBox& current = liveBoxes_[place];
    Leaving(current);
    if (boundsKnown_) bounds_.Include(box);
    if (SameBox(current, bg)) return;  // its entry holds the new box too
    const BgBox before = current;
    current = bg;
    MakeStale(entity, before);
  }
  if (!Revive(entity, bg)) {
    tree_.insert(Entry(bg, entity));
    ++inserted_;
  }
  RepackWhenMostlyStale();
}

void SpatialIndex::PutLater(Entity* entity) {
  if (buildLater_) return;
  // An entity whose properties are set one after another comes here for each of them.
  if (due_.empty() || due_.back() != entity) due_.push_back(entity);
}

void SpatialIndex::PutDue(const std::function<void()>& poll) {
  if (due_.empty()) return;
  decltype(due_) due;
  due.swap(due_);
  // Entities are never freed while the drawing is open, so every pointer is still good; in
  // address order they are read front to back.
  std::sort(due.begin(), due.end());
  due.erase(std::unique(due.begin(), due.end()), due.end());
  // An erased entity left the index when it was erased.
  std::erase_if(due, [](const Entity* entity) { return entity->IsErased(); });
  const auto polled = [&poll](std::size_t i) {
    if (poll && i % kPollEvery == 0) poll();
  };
  // Packing the tree again costs about as much as inserting an eighth of it one by one.
  if (due.size() > 1024 && due.size() > Size() / 8) {
    for (std::size_t i = 0; i < due.size(); ++i) {
      polled(i);
      SetLive(due[i], extentsOf_(*due[i]));
    }
    decltype(due_)().swap(due);
    Repack(poll);
    return;
  }
  for (std::size_t i = 0; i < due.size(); ++i) {
    polled(i);
    Put(due[i], extentsOf_(*due[i]));
  }
}

void SpatialIndex::SetLive(Entity* entity, const Box2& box) {
  if (!Indexable(box)) {
    TakeOut(entity);
    return;
  }
  const std::uint32_t place = PlaceOf(entity);
  if (place == PointerTable<Entity>::kAbsent) {
    Append(entity, box);
  } else {
    Leaving(liveBoxes_[place]);
    if (boundsKnown_) bounds_.Include(box);
    liveBoxes_[place] = ToBg(box);
  }
}

void SpatialIndex::Remove(Entity* entity) {
  if (buildLater_) return;
  const std::uint32_t place = PlaceOf(entity);
  if (place == PointerTable<Entity>::kAbsent) return;
  MakeStale(entity, liveBoxes_[place]);
  TakeOut(entity, place);
  RepackWhenMostlyStale();
}

void SpatialIndex::TakeOut(Entity* entity) {
  const std::uint32_t place = PlaceOf(entity);
  if (place != PointerTable<Entity>::kAbsent) TakeOut(entity, place);
}

void SpatialIndex::TakeOut(Entity* entity, std::uint32_t place) {
  // The last entity takes the removed one's place.
  Leaving(liveBoxes_[place]);
  const std::size_t last = liveEntities_.size() - 1;
  if (place != last) {
    liveEntities_[place] = liveEntities_[last];
    liveBoxes_[place] = liveBoxes_[last];
    liveEntities_[place]->indexPlace_ = place;
  }
  liveEntities_.pop_back();
  liveBoxes_.pop_back();
  entity->indexPlace_ = PointerTable<Entity>::kAbsent;
}

void SpatialIndex::ForgetLive() {
  for (Entity* entity : liveEntities_) entity->indexPlace_ = PointerTable<Entity>::kAbsent;
  liveEntities_.clear();
  liveBoxes_.clear();
  bounds_ = Box2{};
  boundsKnown_ = true;
}

namespace {
// How the rounded box of an exact box decides whether the exact box meets a query on one axis.
enum class Decided { Meets, Apart, Open };

// On one axis: the exact box [low, high] lies within its rounding [lowF, highF] with low below the
// float after lowF and high above the float before highF; the query is [from, to].
Decided OnAxis(float lowF, float highF, double from, double to) {
  if (to < lowF || highF < from) return Decided::Apart;
  // low <= to for certain when `to` reaches past the float after lowF, or highF (low <= high).
  const double lowAtMost = std::min(highF, std::nextafter(lowF, kFloatMax));
  const double highAtLeast = std::max(lowF, std::nextafter(highF, -kFloatMax));
  return lowAtMost <= to && from <= highAtLeast ? Decided::Meets : Decided::Open;
}
}  // namespace

bool SpatialIndex::Meets(const Entry& entry, const Box2& query) const {
  const BgBox& rounded = entry.first;
  const float minX = rounded.min_corner().get<0>(), minY = rounded.min_corner().get<1>();
  const float maxX = rounded.max_corner().get<0>(), maxY = rounded.max_corner().get<1>();
  // A box held within the floats lies anywhere beyond them: only the exact box tells.
  const bool held =
      minX == -kFloatMax || minY == -kFloatMax || maxX == kFloatMax || maxY == kFloatMax;
  if (!held) {
    const Decided x = OnAxis(minX, maxX, query.minX, query.maxX);
    if (x == Decided::Apart) return false;
    const Decided y = OnAxis(minY, maxY, query.minY, query.maxY);
    if (y == Decided::Apart) return false;
    if (x == Decided::Meets && y == Decided::Meets) return true;
  }
  return extentsOf_(*entry.second).Intersects(query);
}

std::vector<Entity*> SpatialIndex::Query(const Box2& box) {
  std::vector<Entity*> found;
  if (!Indexable(box)) return found;
  BuildIfLater();
  PutDue();
  std::size_t staleMet = 0;
  // The tree's own query (a recursive visit) costs far less per node than its query iterator.
  struct Collect {
    const SpatialIndex* index;
    const Box2* query;
    std::vector<Entity*>* found;
    std::size_t* staleMet;
    Collect& operator*() { return *this; }
    Collect& operator++() { return *this; }
    Collect& operator++(int) { return *this; }
    Collect& operator=(const Entry& entry) {
      if (index->staleCount_ != 0 && !index->Live(entry)) {
        ++*staleMet;
      } else if (index->Meets(entry, *query)) {
        found->push_back(entry.second);
      }
      return *this;
    }
  };
  tree_.query(bgi::intersects(ToBg(box)), Collect{this, &box, &found, &staleMet});
  std::sort(found.begin(), found.end(), std::less<Entity*>());
  // A repacking costs about one step per live entry, and spares the later queries every
  // stale entry.
  staleMet_ += staleMet;
  if (staleMet_ > Size() + 1024) Repack();
  return found;
}

Box2 SpatialIndex::LiveBounds() {
  BuildIfLater();
  PutDue();
  if (!boundsKnown_) {
    bounds_ = MeasureBounds();
    boundsKnown_ = true;
  }
  return bounds_;
}

Box2 SpatialIndex::MeasureBounds() const {
  if (liveBoxes_.empty()) return {};
  BgBox rounded = liveBoxes_.front();
  for (const BgBox& box : liveBoxes_) boost::geometry::expand(rounded, box);
  // Rounding keeps the order of values, so an exact edge of the union is the exact edge of one of
  // the entities whose rounded edge is the rounded union's.
  const float minX = rounded.min_corner().get<0>(), minY = rounded.min_corner().get<1>();
  const float maxX = rounded.max_corner().get<0>(), maxY = rounded.max_corner().get<1>();
  const double inf = std::numeric_limits<double>::infinity();
  Box2 bounds{inf, inf, -inf, -inf};
  for (std::size_t place = 0; place < liveBoxes_.size(); ++place) {
    const BgBox& box = liveBoxes_[place];
    const bool atMinX = box.min_corner().get<0>() == minX;
    const bool atMinY = box.min_corner().get<1>() == minY;
    const bool atMaxX = box.max_corner().get<0>() == maxX;
    const bool atMaxY = box.max_corner().get<1>() == maxY;
    if (!atMinX && !atMinY && !atMaxX && !atMaxY) continue;
    const Box2 exact = extentsOf_(*liveEntities_[place]);
    if (atMinX) bounds.minX = std::min(bounds.minX, exact.minX);
    if (atMinY) bounds.minY = std::min(bounds.minY, exact.minY);
    if (atMaxX) bounds.maxX = std::max(bounds.maxX, exact.maxX);
    if (atMaxY) bounds.maxY = std::max(bounds.maxY, exact.maxY);
  }
  return bounds;
}

void SpatialIndex::BuildLater(std::function<std::vector<std::pair<Entity*, Box2>>()> source) {
  Rebuild({});
  buildLater_ = std::move(source);
}

void SpatialIndex::BuildIfLater() {
  if (!buildLater_) return;
  const auto source = std::move(buildLater_);
  buildLater_ = nullptr;
  Rebuild(source());
}

void SpatialIndex::Rebuild(std::vector<std::pair<Entity*, Box2>> entries) {
  buildLater_ = nullptr;
  support::LargeVector<Entry> values;
  values.reserve(entries.size());
  ForgetLive();
  liveEntities_.reserve(entries.size());
  liveBoxes_.reserve(entries.size());
  decltype(staleBoxes_)().swap(staleBoxes_);
  madeStale_.Clear();
  staleCount_ = 0;
  staleMet_ = 0;
  decltype(due_)().swap(due_);  // the entries are every entity's
  for (const auto& [entity, box] : entries) {
    if (!Indexable(box)) continue;
    // An entity listed twice keeps its first box.
    if (PlaceOf(entity) != PointerTable<Entity>::kAbsent) continue;
    values.emplace_back(ToBg(box), entity);
    Append(entity, box);
  }
  std::vector<std::pair<Entity*, Box2>>().swap(entries);  // gone before the tree is packed
  tree_ = Pack(values);
  inserted_ = 0;
}

void SpatialIndex::Update(std::vector<std::pair<Entity*, Box2>> changed) {
  if (buildLater_) return;
  for (const auto& [entity, box] : changed) SetLive(entity, box);
  std::vector<std::pair<Entity*, Box2>>().swap(changed);
  Repack();
}

bool SpatialIndex::SameBox(const BgBox& a, const BgBox& b) {
  return a.min_corner().get<0>() == b.min_corner().get<0>() &&
         a.min_corner().get<1>() == b.min_corner().get<1>() &&
         a.max_corner().get<0>() == b.max_corner().get<0>() &&
         a.max_corner().get<1>() == b.max_corner().get<1>();
}

// An entity has at most one tree entry per rounded box, so the entry that carries its current
// box rounded is the one live entry.
bool SpatialIndex::Live(const Entry& entry) const {
  if (!madeStale_.Contains(entry.second)) return true;
  const std::uint32_t place = PlaceOf(entry.second);
  return place != PointerTable<Entity>::kAbsent && SameBox(liveBoxes_[place], entry.first);
}

void SpatialIndex::MakeStale(Entity* entity, const BgBox& box) {
  const auto at = static_cast<std::uint32_t>(staleBoxes_.size());
  const std::uint32_t latest = madeStale_.Find(entity);
  staleBoxes_.push_back({box, latest == PointerTable<Entity>::kAbsent ? kEndOfChain : latest});
  madeStale_.Assign(entity, at);
  ++staleCount_;
}

bool SpatialIndex::Revive(Entity* entity, const BgBox& box) {
  const std::uint32_t latest = madeStale_.Find(entity);
  if (latest == PointerTable<Entity>::kAbsent) return false;
  // An entity has one entry per box, so which of equal stale boxes is taken does not matter.
  std::uint32_t before = kEndOfChain;
  for (std::uint32_t at = latest; at != kEndOfChain; before = at, at = staleBoxes_[at].next) {
    if (!SameBox(staleBoxes_[at].box, box)) continue;
    if (before == kEndOfChain) {
      madeStale_.Assign(entity, staleBoxes_[at].next);
    } else {
      staleBoxes_[before].next = staleBoxes_[at].next;
    }
    --staleCount_;
    return true;
  }
  return false;
}

// Repacking costs about as much as the removals that made the entries stale, so the tree never
// holds more stale entries than live ones (and a small tree keeps a few).
void SpatialIndex::RepackWhenMostlyStale() {
  // The list of stale boxes keeps those taken again too: it is what is bounded, so that an
  // entity moved back and forth cannot grow it without end.
  if (staleBoxes_.size() <= 1024 || staleBoxes_.size() <= Size()) return;
  Repack();
}

// An eighth of the tree: repacking costs about as much as inserting that many entries again.
void SpatialIndex::Tidy(const std::function<void()>& poll) {
  if (buildLater_) return;
  PutDue(poll);
  const std::size_t loose = staleCount_ + inserted_;
  if (loose <= 1024 || loose <= Size() / 8) return;
  Repack(poll);
}

template <class Iterator>
SpatialIndex::Tree SpatialIndex::Pack(Iterator first, Iterator last) {
  return Tree(first, last, Tree::parameters_type(), Tree::indexable_getter(), Tree::value_equal(),
              Tree::allocator_type(), support::LargeTableAllocator<Entry>());
}

SpatialIndex::Tree SpatialIndex::Pack(const support::LargeVector<Entry>& values) {
  return Pack(values.begin(), values.end());
}

void SpatialIndex::Repack(const std::function<void()>& poll) {
  // The old tree and the stale boxes go before the new tree is built.
  tree_.clear();
  decltype(staleBoxes_)().swap(staleBoxes_);
  madeStale_.Clear();
  staleCount_ = 0;
  inserted_ = 0;
  staleMet_ = 0;
  // The entries are made from the flat arrays as the packing reads them, not copied into a list
  // of their own first: at the end of a command that made millions of entities that list would be
  // the largest thing in memory for a moment.
  // The iterators hold one pointer each, as the packing keeps one per entry.
  struct Source {
    const SpatialIndex* index;
    const std::function<void()>* poll;
  };
  struct EntryAt {
    Source* source;
    Entry operator()(std::size_t i) const {
      // The packing reads each entry a few times, in no set order: the reads of every few
      // thousandth entry poll.
      if (i % kPollEvery == 0 && *source->poll) (*source->poll)();
      const SpatialIndex& index = *source->index;
      return Entry(index.liveBoxes_[i], index.liveEntities_[i]);
    }
  };
  Source source{this, &poll};
  const auto first =
      boost::make_transform_iterator(boost::counting_iterator<std::size_t>(0), EntryAt{&source});
  tree_ = Pack(first, first + static_cast<std::ptrdiff_t>(Size()));
}

void SortBySequence(std::vector<Entity*>& entities) {
  // The entity breaks ties between equal numbers, so that an entity listed twice ends up next to
  // itself.
  if (entities.size() < 64) {
    std::sort(entities.begin(), entities.end(), [](const Entity* a, const Entity* b) {
      return a->Sequence() != b->Sequence() ? a->Sequence() < b->Sequence() : a < b;
    });
    return;
  }
  std::vector<std::pair<std::uint64_t, Entity*>> keyed;
  keyed.reserve(entities.size());
  for (Entity* e : entities) keyed.emplace_back(e->Sequence(), e);
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size(); ++i) entities[i] = keyed[i].second;
}

void TypeLayerIndex::Add(Entity* entity, EntityType type, const Layer* layer) {
  Bucket& bucket = buckets_[Key(static_cast<int>(type), layer)];
  if (!bucket.entries.empty() && bucket.entries.back()->Sequence() > entity->Sequence())
    bucket.sorted = false;
  bucket.entries.push_back(entity);
  ++bucket.members;
}

void TypeLayerIndex::Remove(Entity*, EntityType type, const Layer* layer) {
  const Key key(static_cast<int>(type), layer);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) return;
  Bucket& bucket = it->second;
  if (bucket.members > 0) --bucket.members;
  if (bucket.entries.size() > 1024 && bucket.entries.size() > 2 * bucket.members) Tidy(bucket, key);
}

bool TypeLayerIndex::Belongs(const Entity& entity, const Key& key) {
  return !entity.erased_ && entity.layer_ == key.second;
}

void TypeLayerIndex::Tidy(Bucket& bucket, const Key& key) {
  auto& entries = bucket.entries;
  if (!bucket.sorted) {
    SortBySequence(entries);
    bucket.sorted = true;
  }
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  std::erase_if(entries, [&](const Entity* e) { return !Belongs(*e, key); });
  if (entries.capacity() > 2 * entries.size() + 16) entries.shrink_to_fit();
  bucket.members = entries.size();
}

std::vector<Entity*> TypeLayerIndex::Find(const std::vector<EntityType>& types,
                                          const Layer* layer) const {
  std::vector<const std::vector<Entity*>*> chosen;
  for (auto& [key, bucket] : buckets_) {
    const bool typeMatches =
        types.empty() ||
        std::find(types.begin(), types.end(), static_cast<EntityType>(key.first)) != types.end();
    if (!typeMatches || (layer != nullptr && key.second != layer)) continue;
    if (!bucket.sorted || bucket.entries.size() != bucket.members) Tidy(bucket, key);
    chosen.push_back(&bucket.entries);
  }
  // Each bucket is in database order and holds its members once, and no entity is in two of
  // them: merging the buckets in pairs gives the database order, walking them front to back.
  std::vector<Entity*> result;
  std::vector<std::size_t> starts;
  std::size_t total = 0;
  for (const auto* entries : chosen) total += entries->size();
  result.reserve(total);
  for (const auto* entries : chosen) {
    if (entries->empty()) continue;
    starts.push_back(result.size());
    result.insert(result.end(), entries->begin(), entries->end());
  }
  while (starts.size() > 1) {
    std::vector<std::size_t> merged;
    for (std::size_t i = 0; i < starts.size(); i += 2) {
      merged.push_back(starts[i]);
      if (i + 1 == starts.size()) break;
      const std::size_t end = i + 2 < starts.size() ? starts[i + 2] : result.size();
      const auto at = [&](std::size_t k) {
        return result.begin() + static_cast<std::ptrdiff_t>(k);
      };
      std::inplace_merge(at(starts[i]), at(starts[i + 1]), at(end), BySequence{});
    }
    starts.swap(merged);
  }
  return result;
}

}  // namespace duvra::cad
