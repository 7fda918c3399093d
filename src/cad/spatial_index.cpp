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

// How far a run's box may outgrow its slots' boxes laid end to end, and the share of the whole
// drawing's size it may have in any case.
constexpr double kRunSpread = 4.0;
constexpr double kRunShareOfAll = 4096.0;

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

SpatialIndex::Slot SpatialIndex::LiveSlotOf(const Entity* entity) const {
  const Slot slot = entity->indexPlace_;
  return slot != kNoSlot && !IsStale(slot) ? slot : kNoSlot;
}

SpatialIndex::Slot SpatialIndex::AddSlot(Entity* entity, const Box2& box) {
  const auto slot = static_cast<Slot>(slotEntities_.size());
  entity->indexPlace_ = slot;
  slotEntities_.push_back(reinterpret_cast<std::uintptr_t>(entity));
  slotBoxes_.push_back(ToBg(box));
  ++liveCount_;
  if (boundsKnown_) bounds_.Include(box);
  return slot;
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

void SpatialIndex::MakeStale(Slot slot) {
  Leaving(slotBoxes_[slot]);
  slotEntities_[slot] |= kStale;
  --liveCount_;
  ++staleCount_;
}

void SpatialIndex::Revive(Slot slot) {
  slotEntities_[slot] &= ~kStale;
  ++liveCount_;
  --staleCount_;
}

bool SpatialIndex::KeepsSlot(Entity* entity, const Box2& box, const BgBox& bg) {
  const Slot slot = entity->indexPlace_;
  if (slot == kNoSlot || !SameBox(slotBoxes_[slot], bg)) return false;
  if (IsStale(slot)) {
    Revive(slot);
  } else {
    Leaving(slotBoxes_[slot]);  // its exact box may have moved within the rounded one
  }
  if (boundsKnown_) bounds_.Include(box);
  return true;
}

void SpatialIndex::Put(Entity* entity, const Box2& box) {
  if (buildLater_) return;
  if (!Indexable(box)) {
    Remove(entity);
    return;
  }
  const BgBox bg = ToBg(box);
  if (KeepsSlot(entity, box, bg)) return;
  if (const Slot live = LiveSlotOf(entity); live != kNoSlot) MakeStale(live);
  const Slot slot = AddSlot(entity, box);
  const auto run = static_cast<Run>(runStarts_.size());
  runStarts_.push_back(slot);
  runBoxes_.push_back(bg);
  tree_.insert(run);
  ++inserted_;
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
  const Slot live = LiveSlotOf(entity);
  if (!Indexable(box)) {
    if (live != kNoSlot) MakeStale(live);
    return;
  }
  if (KeepsSlot(entity, box, ToBg(box))) return;
  if (live != kNoSlot) MakeStale(live);
  AddSlot(entity, box);
}

void SpatialIndex::Remove(Entity* entity) {
  if (buildLater_) return;
  const Slot slot = LiveSlotOf(entity);
  if (slot == kNoSlot) return;
  MakeStale(slot);
  RepackWhenMostlyStale();
}

void SpatialIndex::ForgetLive() {
  // An entity's latest slot is the one its place names; the others are stale and past.
  for (Slot slot = 0; slot < slotEntities_.size(); ++slot) {
    Entity* entity = EntityAt(slot);
    if (entity->indexPlace_ == slot) entity->indexPlace_ = kNoSlot;
  }
  slotEntities_.clear();
  slotBoxes_.clear();
  runStarts_.clear();
  runBoxes_.clear();
  liveCount_ = 0;
  staleCount_ = 0;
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

bool SpatialIndex::Meets(Slot slot, const Box2& query) const {
  const BgBox& rounded = slotBoxes_[slot];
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
  return extentsOf_(*EntityAt(slot)).Intersects(query);
}

std::vector<Entity*> SpatialIndex::Query(const Box2& box) {
  std::vector<Entity*> found;
  if (!Indexable(box)) return found;
  BuildIfLater();
  PutDue();
  std::size_t staleMet = 0;
  const BgBox rounded = ToBg(box);
  // The tree's own query (a recursive visit) costs far less per node than its query iterator.
  struct Collect {
    const SpatialIndex* index;
    const Box2* query;
    const BgBox* rounded;
    std::vector<Entity*>* found;
    std::size_t* staleMet;
    Collect& operator*() { return *this; }
    Collect& operator++() { return *this; }
    Collect& operator++(int) { return *this; }
    Collect& operator=(Run run) {
      const SpatialIndex& in = *index;
      const Slot end = run + 1 < in.runStarts_.size() ? in.runStarts_[run + 1]
                                                      : static_cast<Slot>(in.slotEntities_.size());
      for (Slot slot = in.runStarts_[run]; slot < end; ++slot) {
        if (!boost::geometry::intersects(in.slotBoxes_[slot], *rounded)) continue;
        if (in.IsStale(slot)) {
          ++*staleMet;
        } else if (in.Meets(slot, *query)) {
          found->push_back(in.EntityAt(slot));
        }
      }
      return *this;
    }
  };
  tree_.query(bgi::intersects(rounded), Collect{this, &box, &rounded, &found, &staleMet});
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
  if (liveCount_ == 0) return {};
  BgBox rounded(BgPoint(kFloatMax, kFloatMax), BgPoint(-kFloatMax, -kFloatMax));
  for (Slot slot = 0; slot < slotBoxes_.size(); ++slot)
    if (!IsStale(slot)) boost::geometry::expand(rounded, slotBoxes_[slot]);
  // Rounding keeps the order of values, so an exact edge of the union is the exact edge of one of
  // the entities whose rounded edge is the rounded union's.
  const float minX = rounded.min_corner().get<0>(), minY = rounded.min_corner().get<1>();
  const float maxX = rounded.max_corner().get<0>(), maxY = rounded.max_corner().get<1>();
  const double inf = std::numeric_limits<double>::infinity();
  Box2 bounds{inf, inf, -inf, -inf};
  for (Slot slot = 0; slot < slotBoxes_.size(); ++slot) {
    if (IsStale(slot)) continue;
    const BgBox& box = slotBoxes_[slot];
    const bool atMinX = box.min_corner().get<0>() == minX;
    const bool atMinY = box.min_corner().get<1>() == minY;
    const bool atMaxX = box.max_corner().get<0>() == maxX;
    const bool atMaxY = box.max_corner().get<1>() == maxY;
    if (!atMinX && !atMinY && !atMaxX && !atMaxY) continue;
    const Box2 exact = extentsOf_(*EntityAt(slot));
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
  tree_.clear();
  ForgetLive();
  slotEntities_.reserve(entries.size());
  slotBoxes_.reserve(entries.size());
  decltype(due_)().swap(due_);  // the entries are every entity's
  for (const auto& [entity, box] : entries) {
    if (!Indexable(box)) continue;
    // An entity listed twice keeps its first box.
    if (entity->indexPlace_ != kNoSlot) continue;
    AddSlot(entity, box);
  }
  std::vector<std::pair<Entity*, Box2>>().swap(entries);  // gone before the tree is packed
  Pack({});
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

// Repacking costs about as much as the removals that made the entries stale, so the tree never
// holds more stale entries than live ones (and a small tree keeps a few).
void SpatialIndex::RepackWhenMostlyStale() {
  if (staleCount_ <= 1024 || staleCount_ <= Size()) return;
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

void SpatialIndex::Repack(const std::function<void()>& poll) {
  // The old tree goes before the new one is built.
  tree_.clear();
  DropStale();
  Pack(poll);
}

void SpatialIndex::DropStale() {
  Slot slot = 0;
  const auto count = static_cast<Slot>(slotEntities_.size());
  while (slot < count && !IsStale(slot)) ++slot;  // the slots before the first stale one stay
  Slot kept = slot;
  for (; slot < count; ++slot) {
    Entity* entity = EntityAt(slot);
    if (IsStale(slot)) {
      if (entity->indexPlace_ == slot) entity->indexPlace_ = kNoSlot;
      continue;
    }
    entity->indexPlace_ = kept;
    slotEntities_[kept] = slotEntities_[slot];
    slotBoxes_[kept] = slotBoxes_[slot];
    ++kept;
  }
  slotEntities_.resize(kept);
  slotBoxes_.resize(kept);
  staleCount_ = 0;
}

namespace {
// Half the perimeter of a box, which stays a measure of its size for the flat boxes of horizontal
// and vertical lines.
template <class Box>
double HalfPerimeter(const Box& box) {
  namespace bg = boost::geometry;
  return (double(bg::get<bg::max_corner, 0>(box)) - double(bg::get<bg::min_corner, 0>(box))) +
         (double(bg::get<bg::max_corner, 1>(box)) - double(bg::get<bg::min_corner, 1>(box)));
}
}  // namespace

void SpatialIndex::MakeRuns(const std::function<void()>& poll) {
  runStarts_.clear();
  runBoxes_.clear();
  if (slotBoxes_.empty()) return;
  // A run's box may be a few times its slots' boxes laid end to end, or a small share of the
  // whole: entities drawn apart from one another (a row of manholes) still join, those that come
  // from all over the drawing (a file in no order) do not.
  BgBox all = slotBoxes_.front();
  for (const BgBox& box : slotBoxes_) boost::geometry::expand(all, box);
  const double small = HalfPerimeter(all) / kRunShareOfAll;
  double laidEndToEnd = 0.0;  // the sum of the half perimeters of the run's slots
  for (Slot slot = 0; slot < slotBoxes_.size(); ++slot) {
    if (poll && slot % kPollEvery == 0) poll();
    const BgBox& box = slotBoxes_[slot];
    if (!runStarts_.empty() && slot - runStarts_.back() < kRunLength) {
      BgBox joined = runBoxes_.back();
      boost::geometry::expand(joined, box);
      const double size = laidEndToEnd + HalfPerimeter(box);
      const double joinedSize = HalfPerimeter(joined);
      if (joinedSize <= kRunSpread * size || joinedSize <= small) {
        runBoxes_.back() = joined;
        laidEndToEnd = size;
        continue;
      }
    }
    runStarts_.push_back(slot);
    runBoxes_.push_back(box);
    laidEndToEnd = HalfPerimeter(box);
  }
}

void SpatialIndex::Pack(const std::function<void()>& poll) {
  inserted_ = 0;
  staleMet_ = 0;
  MakeRuns(poll);
  // The packing reads each run a few times, in no set order: the reads of every few thousandth
  // run poll.
  struct RunAt {
    const std::function<void()>* poll;
    Run operator()(Run run) const {
      if (run % kPollEvery == 0 && *poll) (*poll)();
      return run;
    }
  };
  const auto first = boost::make_transform_iterator(boost::counting_iterator<Run>(0), RunAt{&poll});
  tree_ = Tree(first, first + static_cast<std::ptrdiff_t>(runStarts_.size()),
               Tree::parameters_type(), BoxOfRun{&runBoxes_}, Tree::value_equal(),
               Tree::allocator_type(), support::LargeTableAllocator<Run>());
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
