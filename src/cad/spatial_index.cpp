#include "cad/spatial_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "cad/address_order.h"
#include "cad/opaque_shapes.h"

namespace duvra::cad {

namespace {
// An entity whose extents overflow (a block inserted at huge scales) cannot be found by place;
// the index must never hold such a box.
bool Indexable(const Box2& box) { return !box.IsEmpty() && box.IsFinite(); }

constexpr float kFloatMax = std::numeric_limits<float>::max();

// Index work polls for Esc once per this many entities, runs or nodes.
constexpr std::size_t kPollEvery = 8192;
// A build with a progress bar tells it once per this many polls (131,072 entries or steps, a few
// milliseconds of work), so that Esc is answered within a tenth of a second.
constexpr std::size_t kPollsPerReport = 16;

// How far a run's box may outgrow its slots' boxes laid end to end, and the share of the whole
// drawing's size it may have in any case.
constexpr double kRunSpread = 4.0;
constexpr double kRunShareOfAll = 4096.0;

// The nodes of a tree each cover this many of the level below.
constexpr std::size_t kFanout = 16;
// Slots taken since the last packing that queries scan one by one before they are packed.
constexpr std::size_t kTailSlots = 256;
// The trees a query looks into at most.
constexpr std::size_t kMostTrees = 24;
// The room for a query's hits kept from one query to the next.
constexpr std::size_t kKeptHits = 4096;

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

template <class Box>
bool BoxesMeet(const Box& a, const Box& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

template <class Box>
void Expand(Box& into, const Box& box) {
  into.minX = std::min(into.minX, box.minX);
  into.minY = std::min(into.minY, box.minY);
  into.maxX = std::max(into.maxX, box.maxX);
  into.maxY = std::max(into.maxY, box.maxY);
}

// Half the perimeter of a box, which stays a measure of its size for the flat boxes of horizontal
// and vertical lines.
template <class Box>
double HalfPerimeter(const Box& box) {
  return (double(box.maxX) - double(box.minX)) + (double(box.maxY) - double(box.minY));
}

// The bits of a 16-bit number spread to the even bits of the result.
std::uint32_t SpreadBits(std::uint32_t bits) {
  bits = (bits | (bits << 8)) & 0x00FF00FFu;
  bits = (bits | (bits << 4)) & 0x0F0F0F0Fu;
  bits = (bits | (bits << 2)) & 0x33333333u;
  bits = (bits | (bits << 1)) & 0x55555555u;
  return bits;
}

// The position of the cell (x, y) of a 65,536 by 65,536 grid along a Hilbert curve through it:
// cells near one another along the curve are near one another in the plane. The turns the curve
// takes at every level are found for all levels at once, by a prefix scan over the bits in four
// rounds, instead of a step per level: a tree packed again after each command computes this for
// every run it sorts.
std::uint32_t HilbertPosition(std::uint32_t x, std::uint32_t y) {
  constexpr std::uint32_t kAll = 0xFFFF;
  std::uint32_t a = x ^ y, b = kAll ^ a, c = kAll ^ (x | y), d = x & (y ^ kAll);
  std::uint32_t turnA = a | (b >> 1), turnB = (a >> 1) ^ a;
  std::uint32_t turnC = ((c >> 1) ^ (b & (d >> 1))) ^ c;
  std::uint32_t turnD = ((a & (c >> 1)) ^ (d >> 1)) ^ d;
  for (const unsigned shift : {2u, 4u, 8u}) {
    a = turnA, b = turnB, c = turnC, d = turnD;
    turnA = (a & (a >> shift)) ^ (b & (b >> shift));
    turnB = (a & (b >> shift)) ^ (b & ((a ^ b) >> shift));
    turnC ^= (a & (c >> shift)) ^ (b & (d >> shift));
    turnD ^= (b & (c >> shift)) ^ ((a ^ b) & (d >> shift));
  }
  a = turnC ^ (turnC >> 1);
  b = turnD ^ (turnD >> 1);
  const std::uint32_t low = x ^ y;
  const std::uint32_t high = b | (kAll ^ (low | a));
  return (SpreadBits(high) << 1) | SpreadBits(low);
}

// Where values lie in [low, high] on one axis, as cells of 65,536.
class AxisCells {
 public:
  AxisCells(double low, double high) : low_(low), scale_(high > low ? 65535.0 / (high - low) : 0) {}
  std::uint32_t operator()(double value) const {
    return static_cast<std::uint32_t>(std::clamp((value - low_) * scale_, 0.0, 65535.0));
  }

 private:
  double low_, scale_;
};

// Keys of 8 bytes in storage that holds objects of another type meanwhile: read and written as
// bytes, which any storage may be.
class KeysInPlace {
 public:
  explicit KeysInPlace(void* storage) : bytes_(static_cast<unsigned char*>(storage)) {}
  std::uint64_t operator[](std::size_t i) const {
    std::uint64_t key;
    std::memcpy(&key, bytes_ + i * sizeof key, sizeof key);
    return key;
  }
  void Set(std::size_t i, std::uint64_t key) {
    std::memcpy(bytes_ + i * sizeof key, &key, sizeof key);
  }

 private:
  unsigned char* bytes_;
};

// Sorts `count` keys on their upper 32 bits, keeping the order of equal ones: four passes of a
// byte, each a few steps per key (a comparison sort takes a few dozen), through `other`, room for
// as many keys.
void RadixSortOnUpperHalf(KeysInPlace keys, KeysInPlace other, std::size_t count,
                          const std::function<void()>& poll) {
  for (unsigned shift = 32; shift < 64; shift += 8) {
    std::size_t starts[256] = {};
    for (std::size_t i = 0; i < count; ++i) ++starts[(keys[i] >> shift) & 0xFF];
    std::size_t at = 0;
    for (std::size_t& start : starts) at += std::exchange(start, at);
    for (std::size_t i = 0; i < count; ++i) {
      if (poll && i % kPollEvery == 0) poll();
      const std::uint64_t key = keys[i];
      other.Set(starts[(key >> shift) & 0xFF]++, key);
    }
    std::swap(keys, other);
  }
  // An even number of passes: the keys are back where they were.
}

// Thrown by a build's poll when its progress answers false.
struct BuildStopped {};
}  // namespace

SpatialIndex::FloatBox SpatialIndex::ToFloat(const Box2& box) {
  return {RoundedDown(box.minX), RoundedDown(box.minY), RoundedUp(box.maxX), RoundedUp(box.maxY)};
}

SpatialIndex::FloatBox SpatialIndex::Inward(const Box2& box) {
  const float lowest = StepUp(-kFloatMax), highest = StepDown(kFloatMax);
  return {std::max(RoundedUp(box.minX), lowest), std::max(RoundedUp(box.minY), lowest),
          std::min(RoundedDown(box.maxX), highest), std::min(RoundedDown(box.maxY), highest)};
}

bool SpatialIndex::SameBox(const FloatBox& a, const FloatBox& b) {
  return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

SpatialIndex::Slot SpatialIndex::LiveSlotOf(const Entity* entity) const {
  const Slot slot = entity->indexPlace_;
  return slot != kNoSlot && !IsStale(slot) ? slot : kNoSlot;
}

SpatialIndex::Slot SpatialIndex::AddSlot(Entity* entity, const Box2& box) {
  if (slotBoxes_.size() >= kMaxSlots) Repack();
  // Half a billion entities would take hundreds of gigabytes: no drawing comes near.
  if (slotBoxes_.size() >= kMaxSlots) throw std::length_error("too many entities to index");
  const auto slot = static_cast<Slot>(slotBoxes_.size());
  entity->indexPlace_ = slot;
  slotEntities_.PushBack(entity);
  slotBoxes_.push_back(ToFloat(box));
  if (slot % 64 == 0) staleBits_.push_back(0);
  ++liveCount_;
  if (boundsKnown_) bounds_.Include(box);
  return slot;
}

void SpatialIndex::Leaving(const FloatBox& rounded) {
  if (!boundsKnown_) return;
  // Rounding keeps the order of values: a rounded edge inside the rounded union's comes from an
  // edge inside the union's.
  const FloatBox all = ToFloat(bounds_);
  if (rounded.minX == all.minX || rounded.minY == all.minY || rounded.maxX == all.maxX ||
      rounded.maxY == all.maxY)
    boundsKnown_ = false;
}

void SpatialIndex::MakeStale(Slot slot) {
  Leaving(slotBoxes_[slot]);
  MarkStale(slot, true);
  --liveCount_;
  ++staleCount_;
}

void SpatialIndex::MarkStale(Slot slot, bool stale) {
  const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
  staleBits_[slot / 64] = stale ? staleBits_[slot / 64] | bit : staleBits_[slot / 64] & ~bit;
}

void SpatialIndex::Revive(Slot slot) {
  MarkStale(slot, false);
  ++liveCount_;
  --staleCount_;
}

bool SpatialIndex::KeepsSlot(Entity* entity, const Box2& box, const FloatBox& rounded) {
  const Slot slot = entity->indexPlace_;
  if (slot == kNoSlot || !SameBox(slotBoxes_[slot], rounded)) return false;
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
  SetLive(entity, box);
  Settle(false, Size(), {});
}

void SpatialIndex::PutLater(Entity* entity) {
  if (buildLater_) return;
  // An entity whose properties are set one after another comes here for each of them.
  if (due_.empty() || due_.back() != entity) due_.push_back(entity);
}

void SpatialIndex::PutDue(const std::function<void()>& poll) {
  if (due_.empty()) return;
  const ChangeUnderPolls change(*this, poll != nullptr);
  SetDue(poll);
  Settle(false, Size(), poll);
}

void SpatialIndex::SetDue(const Poll& poll) {
  if (due_.empty()) return;
  decltype(due_) due;
  due.swap(due_);
  // Entities destroyed while the drawing is open leave this list first (ForgetErased), so every
  // pointer is still good; in address order they are read front to back. The sort's second copy is
  // given back at once: kept for the next batch it would cost every entity of the largest batch 8
  // bytes for good. It is taken from the heap, which has served such lists before: a table mapped
  // afresh would take new pages at every batch, and a first write to a page costs more than the
  // pass that makes it.
  {
    std::vector<Entity*> spare;
    SortByAddress(due, spare);
  }
  due.erase(std::unique(due.begin(), due.end()), due.end());
  ReserveSlots(due.size());
  for (std::size_t i = 0; i < due.size(); ++i) {
    if (poll && i % kPollEvery == 0) poll();
    Entity* entity = due[i];
    // An erased entity left the index when it was erased. It is passed over here rather than
    // taken out of the list first, which would read every entity of a large batch once more.
    if (entity->IsErased()) continue;
    SetLive(entity, extentsOf_(*entity));
  }
}

void SpatialIndex::ReserveSlots(std::size_t more) {
  const std::size_t needed = slotBoxes_.size() + more;
  if (needed > slotBoxes_.capacity()) {
    // As appending would grow them, but in one step however many are to come.
    const std::size_t capacity = std::max(needed, 2 * slotBoxes_.capacity());
    slotEntities_.Reserve(capacity);
    slotBoxes_.reserve(capacity);
    staleBits_.reserve((capacity + 63) / 64);
  }
}

void SpatialIndex::SetLive(Entity* entity, const Box2& box) {
  const Slot live = LiveSlotOf(entity);
  if (!Indexable(box)) {
    if (live != kNoSlot) MakeStale(live);
    return;
  }
  if (KeepsSlot(entity, box, ToFloat(box))) return;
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
  for (Slot slot = 0; slot < slotBoxes_.size(); ++slot) {
    Entity* entity = EntityAt(slot);
    if (entity != nullptr && entity->indexPlace_ == slot) entity->indexPlace_ = kNoSlot;
  }
  // The lists keep their memory for the entries that come next.
  slotEntities_.Clear();
  slotBoxes_.clear();
  staleBits_.clear();
  leafRuns_.clear();
  leafBoxes_.clear();
  trees_.clear();
  tailStart_ = 0;
  liveCount_ = 0;
  staleCount_ = 0;
  staleMet_ = 0;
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
  // Neither edge is held at the floats' ends (Decide), so each has a float beyond it.
  const double lowAtMost = std::min(highF, StepUp(lowF));
  const double highAtLeast = std::max(lowF, StepDown(highF));
  return lowAtMost <= to && from <= highAtLeast ? Decided::Meets : Decided::Open;
}
}  // namespace

SpatialIndex::Decision SpatialIndex::Decide(Slot slot, const Box2& query) const {
  const FloatBox& rounded = slotBoxes_[slot];
  // A box held within the floats lies anywhere beyond them: only the exact box tells.
  const bool held = rounded.minX == -kFloatMax || rounded.minY == -kFloatMax ||
                    rounded.maxX == kFloatMax || rounded.maxY == kFloatMax;
  if (held) return Decision::kExact;
  const Decided x = OnAxis(rounded.minX, rounded.maxX, query.minX, query.maxX);
  if (x == Decided::Apart) return Decision::kApart;
  const Decided y = OnAxis(rounded.minY, rounded.maxY, query.minY, query.maxY);
  if (y == Decided::Apart) return Decision::kApart;
  return x == Decided::Meets && y == Decided::Meets ? Decision::kMeets : Decision::kExact;
}

struct SpatialIndex::QueryState {
  const Box2& query;
  FloatBox rounded;
  FloatBox inner;  // the query rounded inward
  std::vector<Entity*>& found;
  std::size_t staleMet = 0;
  // A view's pixel, when runs and nodes under it give one entity each (QueryShown).
  const Pixel* pixel = nullptr;
  const std::function<bool(const Entity&)>* standsFor = nullptr;
};

namespace {
// The leaves [first, end) of a tree that node `index` of `level` covers: kFanout^(level + 1)
// from index times that, the last node fewer.
std::pair<std::size_t, std::size_t> LeavesUnder(std::size_t level, std::size_t index,
                                                std::size_t leaves) {
  std::size_t first = index, end = index + 1;
  for (std::size_t l = 0; l <= level; ++l) {
    first *= kFanout;
    end *= kFanout;
  }
  return {first, std::min(end, leaves)};
}

// True when a rounded box lies within the query, `inner` being the query rounded inward (Inward).
template <class Box>
bool WithinQuery(const Box& box, const Box& inner) {
  return inner.minX <= box.minX && inner.minY <= box.minY && box.maxX <= inner.maxX &&
         box.maxY <= inner.maxY;
}
}  // namespace

bool SpatialIndex::UnderAPixel(const FloatBox& box, const QueryState& state) const {
  return state.pixel != nullptr && double(box.maxX) - double(box.minX) < state.pixel->width &&
         double(box.maxY) - double(box.minY) < state.pixel->height;
}

bool SpatialIndex::VisitSpeckRun(Run run, QueryState& state) const {
  const Slot first = run >> kLengthBits;
  const Slot end = first + (run & (kRunLength - 1)) + 1;
  for (Slot slot = first; slot < end; ++slot) {
    if (!BoxesMeet(slotBoxes_[slot], state.rounded)) continue;
    if (IsStale(slot)) {
      ++state.staleMet;
      continue;
    }
    // A box under a pixel meets the query at its rounded edge or not at all: the exact test is
    // not worth the slot's entity being read again.
    Entity* entity = EntityAt(slot);
    if ((*state.standsFor)(*entity)) {
      state.found.push_back(entity);
      return true;
    }
  }
  return false;
}

void SpatialIndex::VisitSpeck(const Tree& tree, std::size_t level, std::size_t index,
                              QueryState& state) const {
  const auto [first, end] = LeavesUnder(level, index, tree.end - tree.begin);
  for (std::size_t leaf = tree.begin + first; leaf < tree.begin + end; ++leaf)
    if (BoxesMeet(leafBoxes_[leaf], state.rounded) && VisitSpeckRun(leafRuns_[leaf], state)) return;
}

void SpatialIndex::VisitSlot(Slot slot, QueryState& state) const {
  if (!BoxesMeet(slotBoxes_[slot], state.rounded)) return;
  if (IsStale(slot)) {
    ++state.staleMet;
    return;
  }
  switch (Decide(slot, state.query)) {
    case Decision::kMeets: state.found.push_back(EntityAt(slot)); break;
    case Decision::kApart: break;
    case Decision::kExact:
      if (extentsOf_(*EntityAt(slot)).Intersects(state.query))
        state.found.push_back(EntityAt(slot));
      break;
  }
}

void SpatialIndex::VisitRun(Run run, QueryState& state) const {
  const Slot first = run >> kLengthBits;
  const Slot end = first + (run & (kRunLength - 1)) + 1;
  // Most slots of a run the query meets lie apart from it: they are passed over here, without a
  // call each.
  for (Slot slot = first; slot < end; ++slot)
    if (BoxesMeet(slotBoxes_[slot], state.rounded)) VisitSlot(slot, state);
}

void SpatialIndex::VisitTail(QueryState& state) const {
  const auto end = static_cast<Slot>(slotBoxes_.size());
  for (Slot slot = tailStart_; slot < end; ++slot)
    if (BoxesMeet(slotBoxes_[slot], state.rounded)) VisitSlot(slot, state);
}

void SpatialIndex::TakeRun(Run run, QueryState& state) const {
  const Slot first = run >> kLengthBits;
  const Slot end = first + (run & (kRunLength - 1)) + 1;
  for (Slot slot = first; slot < end; ++slot) {
    if (IsStale(slot))
      ++state.staleMet;
    else
      state.found.push_back(EntityAt(slot));
  }
}

void SpatialIndex::TakeNode(const Tree& tree, std::size_t level, std::size_t index,
                            QueryState& state) const {
  const auto [first, end] = LeavesUnder(level, index, tree.end - tree.begin);
  for (std::size_t leaf = tree.begin + first; leaf < tree.begin + end; ++leaf)
    TakeRun(leafRuns_[leaf], state);
}

void SpatialIndex::VisitTree(const Tree& tree, QueryState& state) const {
  // Depth first from the root: each entry a level and a node of it. A level holds at most
  // kFanout - 1 nodes waiting besides the one taken, and there are at most eight levels.
  struct Node {
    std::size_t level, index;
  };
  Node stack[kFanout * 9];
  std::size_t depth = 0;
  const std::size_t top = tree.levels.size() - 1;
  if (BoxesMeet(tree.levels[top][0], state.rounded)) stack[depth++] = {top, 0};
  while (depth > 0) {
    const Node node = stack[--depth];
    if (UnderAPixel(tree.levels[node.level][node.index], state)) {
      VisitSpeck(tree, node.level, node.index, state);
      continue;
    }
    // Under a view's pixel a node within the query still gives one entity per speck below it.
    if (state.pixel == nullptr && WithinQuery(tree.levels[node.level][node.index], state.inner)) {
      TakeNode(tree, node.level, node.index, state);
      continue;
    }
    const std::size_t below =
        node.level == 0 ? tree.end - tree.begin : tree.levels[node.level - 1].size();
    const std::size_t first = node.index * kFanout;
    const std::size_t end = std::min(first + kFanout, below);
    if (node.level == 0) {
      for (std::size_t leaf = tree.begin + first; leaf < tree.begin + end; ++leaf) {
        if (!BoxesMeet(leafBoxes_[leaf], state.rounded)) continue;
        if (UnderAPixel(leafBoxes_[leaf], state))
          VisitSpeckRun(leafRuns_[leaf], state);
        else if (WithinQuery(leafBoxes_[leaf], state.inner))
          TakeRun(leafRuns_[leaf], state);
        else
          VisitRun(leafRuns_[leaf], state);
      }
      continue;
    }
    const auto& boxes = tree.levels[node.level - 1];
    for (std::size_t child = first; child < end; ++child)
      if (BoxesMeet(boxes[child], state.rounded)) stack[depth++] = {node.level - 1, child};
  }
}

std::vector<Entity*> SpatialIndex::Query(const Box2& box) { return Search(box, nullptr, nullptr); }

std::vector<Entity*> SpatialIndex::QueryShown(const Box2& box, Pixel pixel,
                                              const std::function<bool(const Entity&)>& standsFor) {
  return Search(box, &pixel, &standsFor);
}

std::vector<Entity*> SpatialIndex::Search(const Box2& box, const Pixel* pixel,
                                          const std::function<bool(const Entity&)>* standsFor) {
  std::vector<Entity*> found;
  if (!Indexable(box)) return found;
  BuildIfLater();
  PutDue();
  hits_.clear();  // a query cut short by a throw may have left some
  QueryState state{box, ToFloat(box), Inward(box), hits_};
  state.pixel = pixel;
  state.standsFor = standsFor;
  for (const Tree& tree : trees_) VisitTree(tree, state);
  VisitTail(state);
  found = TakeHits();
  // A repacking costs about one step per live entry, and spares the later queries every
  // stale entry. A query made from a poll of a change to the index (a view painted meanwhile)
  // leaves the index as it is under that change.
  staleMet_ += state.staleMet;
  if (staleMet_ > Size() + 1024 && !changing_) Repack();
  return found;
}

std::vector<Entity*> SpatialIndex::TakeHits() {
  std::sort(hits_.begin(), hits_.end(), std::less<Entity*>());
  std::vector<Entity*> found(hits_.begin(), hits_.end());
  hits_.clear();
  // A list of the whole drawing is not kept for the small queries after it.
  if (hits_.capacity() > kKeptHits) std::vector<Entity*>().swap(hits_);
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
  FloatBox rounded{kFloatMax, kFloatMax, -kFloatMax, -kFloatMax};
  for (Slot slot = 0; slot < slotBoxes_.size(); ++slot)
    if (!IsStale(slot)) Expand(rounded, slotBoxes_[slot]);
  // Rounding keeps the order of values, so an exact edge of the union is the exact edge of one of
  // the entities whose rounded edge is the rounded union's.
  const double inf = std::numeric_limits<double>::infinity();
  Box2 bounds{inf, inf, -inf, -inf};
  for (Slot slot = 0; slot < slotBoxes_.size(); ++slot) {
    if (IsStale(slot)) continue;
    const FloatBox& box = slotBoxes_[slot];
    const bool atMinX = box.minX == rounded.minX;
    const bool atMinY = box.minY == rounded.minY;
    const bool atMaxX = box.maxX == rounded.maxX;
    const bool atMaxY = box.maxY == rounded.maxY;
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

bool SpatialIndex::Rebuild(std::vector<std::pair<Entity*, Box2>> entries,
                           const Progress& progress) {
  buildLater_ = nullptr;
  const ChangeUnderPolls change(*this, progress != nullptr);
  ForgetLive();
  decltype(due_)().swap(due_);  // the entries are every entity's
  // The progress is told the polls made of those the build is expected to make: one for every
  // kPollEvery entries taken, and as many again for the runs made of them and the passes of the
  // packing over the runs (six, with runs of about four entries).
  const double expectedPolls = 3.5 * static_cast<double>(entries.size()) / kPollEvery + 1.0;
  std::size_t polls = 0;
  const Poll poll = [&] {
    if (++polls % kPollsPerReport == 0 &&
        !progress(std::min(0.99, static_cast<double>(polls) / expectedPolls)))
      throw BuildStopped{};
  };
  try {
    ReserveSlots(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (progress && i % kPollEvery == 0) poll();
      const auto& [entity, box] = entries[i];
      // An entity listed twice keeps its first box.
      if (Indexable(box) && entity->indexPlace_ == kNoSlot) AddSlot(entity, box);
    }
    std::vector<std::pair<Entity*, Box2>>().swap(entries);  // gone before the trees are packed
    PackTail(progress ? poll : Poll{});
  } catch (const BuildStopped&) {
    ForgetLive();
    return false;
  }
  return true;
}

void SpatialIndex::Update(std::vector<std::pair<Entity*, Box2>> changed) {
  if (buildLater_) return;
  ReserveSlots(changed.size());
  for (const auto& [entity, box] : changed) SetLive(entity, box);
  std::vector<std::pair<Entity*, Box2>>().swap(changed);
  Settle(true, Size(), {});
}

// Repacking costs about as much as the removals that made the entries stale, so the index never
// holds more stale entries than live ones (and a small one keeps a few).
void SpatialIndex::RepackWhenMostlyStale() {
  if (staleCount_ <= 1024 || staleCount_ <= Size()) return;
  Repack();
}

void SpatialIndex::Settle(bool wholeTail, std::size_t staleAllowed, const Poll& poll) {
  if (staleCount_ > 1024 && staleCount_ > staleAllowed) {
    Repack(poll);  // the tail with the rest
  } else if (wholeTail || slotBoxes_.size() - tailStart_ >= kTailSlots) {
    PackTail(poll);
  }
}

// Stale slots cost every query that meets them, and an eighth of the index costs about as much
// to pass over as to repack.
void SpatialIndex::Tidy(const std::function<void()>& poll) {
  if (buildLater_) return;
  const ChangeUnderPolls change(*this, poll != nullptr);
  SetDue(poll);
  Settle(true, Size() / 8, poll);
}

void SpatialIndex::ForgetErased(const std::function<bool(const Entity*)>& destroyed) {
  due_.erase(std::remove_if(due_.begin(), due_.end(), destroyed), due_.end());
  // A stale slot keeps its entity only to clear the entity's place when the slot goes; one whose
  // entity is destroyed holds null instead.
  for (Slot slot = 0; slot < slotBoxes_.size(); ++slot) {
    if (!IsStale(slot)) continue;
    Entity* entity = EntityAt(slot);
    if (entity != nullptr && destroyed(entity)) slotEntities_.Set(slot, nullptr);
  }
}

void SpatialIndex::Repack(const Poll& poll) {
  // The old trees go before the new one is built; their leaves' memory takes the new ones.
  trees_.clear();
  leafRuns_.clear();
  leafBoxes_.clear();
  tailStart_ = 0;
  DropStale(poll);
  PackTail(poll);
}

void SpatialIndex::DropStale(const Poll& poll) {
  Slot slot = 0;
  const auto count = static_cast<Slot>(slotBoxes_.size());
  while (slot < count && !IsStale(slot)) ++slot;  // the slots before the first stale one stay
  Slot kept = slot;
  for (; slot < count; ++slot) {
    if (poll && slot % kPollEvery == 0) poll();
    Entity* entity = EntityAt(slot);
    if (IsStale(slot)) {
      if (entity != nullptr && entity->indexPlace_ == slot) entity->indexPlace_ = kNoSlot;
      continue;
    }
    entity->indexPlace_ = kept;
    slotEntities_.Set(kept, entity);
    slotBoxes_[kept] = slotBoxes_[slot];
    ++kept;
  }
  slotEntities_.Resize(kept);
  slotBoxes_.resize(kept);
  // The slots kept are live: their bits are clear, and so are those past them.
  staleBits_.assign((kept + 63) / 64, 0);
  staleCount_ = 0;
  staleMet_ = 0;
}

void SpatialIndex::MakeRuns(Slot first, Slot end, const Poll& poll) {
  if (first == end) return;
  // A run's box may be a few times its slots' boxes laid end to end, or a small share of the
  // whole: entities drawn apart from one another (a row of manholes) still join, those that come
  // from all over the drawing (a file in no order) do not.
  FloatBox all = slotBoxes_[first];
  for (Slot slot = first; slot < end; ++slot) Expand(all, slotBoxes_[slot]);
  const double small = HalfPerimeter(all) / kRunShareOfAll;
  double laidEndToEnd = 0.0;  // the sum of the half perimeters of the run's slots
  Slot runStart = end;
  for (Slot slot = first; slot < end; ++slot) {
    if (poll && slot % kPollEvery == 0) poll();
    const FloatBox& box = slotBoxes_[slot];
    if (runStart != end && slot - runStart < kRunLength) {
      FloatBox joined = leafBoxes_.back();
      Expand(joined, box);
      const double size = laidEndToEnd + HalfPerimeter(box);
      const double joinedSize = HalfPerimeter(joined);
      if (joinedSize <= kRunSpread * size || joinedSize <= small) {
        leafBoxes_.back() = joined;
        ++leafRuns_.back();
        laidEndToEnd = size;
        continue;
      }
    }
    runStart = slot;
    leafRuns_.push_back(slot << kLengthBits);
    leafBoxes_.push_back(box);
    laidEndToEnd = HalfPerimeter(box);
  }
}

void SpatialIndex::PackTail(const Poll& poll) {
  const auto end = static_cast<Slot>(slotBoxes_.size());
  if (tailStart_ == end) return;
  std::size_t begin = leafRuns_.size();
  MakeRuns(tailStart_, end, poll);
  tailStart_ = end;
  // Each tree is larger than the one after it (and there are never many): the new tree takes in
  // the trees before it that are no larger than it grows to. Trees packed one after another of a
  // few runs each double as a binary counter does, each run packed again once per doubling. The
  // trees it takes in are known from their sizes alone, so that it is packed once: packing it
  // with each in turn would sort the same leaves again at each step.
  const auto runsOf = [](const Tree& tree) { return tree.end - tree.begin; };
  while (!trees_.empty() &&
         (runsOf(trees_.back()) <= leafRuns_.size() - begin || trees_.size() >= kMostTrees)) {
    begin = trees_.back().begin;
    trees_.pop_back();
  }
  PackTree(begin, leafRuns_.size(), poll);
}

void SpatialIndex::SortLeaves(std::size_t begin, std::size_t end, const Poll& poll) {
  const std::size_t count = end - begin;
  FloatBox all = leafBoxes_[begin];
  for (std::size_t leaf = begin; leaf < end; ++leaf) Expand(all, leafBoxes_[leaf]);
  // Each leaf by the cell of its box's middle along the curve, then by its place; the key's low
  // half holds the leaf's run. The leaves' boxes are measured again from their runs' slots once
  // sorted, so that meanwhile their 16 bytes a leaf hold the keys and the sort's second copy: lists
  // of the heap, freed, would stay with it at the size of the largest packing.
  static_assert(sizeof(FloatBox) == 2 * sizeof(std::uint64_t));
  KeysInPlace keys(leafBoxes_.data() + begin);
  KeysInPlace other(reinterpret_cast<unsigned char*>(leafBoxes_.data() + begin) +
                    count * sizeof(std::uint64_t));
  const AxisCells cellX(all.minX, all.maxX), cellY(all.minY, all.maxY);
  for (std::size_t i = 0; i < count; ++i) {
    if (poll && i % kPollEvery == 0) poll();
    // Read before the key is written: key i takes bytes of leaf i / 2, which was read before.
    const FloatBox box = leafBoxes_[begin + i];
    const double middleX = (double(box.minX) + double(box.maxX)) / 2;
    const double middleY = (double(box.minY) + double(box.maxY)) / 2;
    const std::uint64_t position = HilbertPosition(cellX(middleX), cellY(middleY));
    keys.Set(i, position << 32 | leafRuns_[begin + i]);
  }
  RadixSortOnUpperHalf(keys, other, count, poll);
  // The runs first: a box written takes the bytes of keys still to be read.
  for (std::size_t i = 0; i < count; ++i) leafRuns_[begin + i] = static_cast<Run>(keys[i]);
  for (std::size_t i = 0; i < count; ++i) {
    if (poll && i % kPollEvery == 0) poll();
    leafBoxes_[begin + i] = BoxOfRun(leafRuns_[begin + i]);
  }
}

SpatialIndex::FloatBox SpatialIndex::BoxOfRun(Run run) const {
  const Slot first = run >> kLengthBits;
  const Slot end = first + (run & (kRunLength - 1)) + 1;
  FloatBox box = slotBoxes_[first];
  for (Slot slot = first + 1; slot < end; ++slot) Expand(box, slotBoxes_[slot]);
  return box;
}

void SpatialIndex::PackTree(std::size_t begin, std::size_t end, const Poll& poll) {
  if (begin == end) return;
  SortLeaves(begin, end, poll);
  Tree tree;
  tree.begin = begin;
  tree.end = end;
  // Each level from the one below: the leaves first, then the level made last.
  std::size_t below = end - begin;
  while (tree.levels.empty() || below > 1) {
    support::LargeVector<FloatBox> level((below + kFanout - 1) / kFanout);
    for (std::size_t node = 0; node < level.size(); ++node) {
      if (poll && node % kPollEvery == 0) poll();
      const std::size_t first = node * kFanout;
      const std::size_t last = std::min(first + kFanout, below);
      const auto boxAt = [&](std::size_t child) -> const FloatBox& {
        return tree.levels.empty() ? leafBoxes_[begin + child] : tree.levels.back()[child];
      };
      FloatBox box = boxAt(first);
      for (std::size_t child = first + 1; child < last; ++child) Expand(box, boxAt(child));
      level[node] = box;
    }
    below = level.size();
    tree.levels.push_back(std::move(level));
  }
  trees_.push_back(std::move(tree));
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

TypeLayerIndex::Bucket& TypeLayerIndex::BucketOf(EntityType type, const Layer* layer) {
  const Key key(static_cast<int>(type), layer);
  // Layers are records of some dozens of bytes: the bits above the lowest few tell them apart.
  const std::size_t place =
      ((reinterpret_cast<std::uintptr_t>(layer) >> 5) * 31 + static_cast<std::size_t>(type)) %
      kRecentBuckets;
  Recent& recent = recent_[place];
  if (recent.bucket != nullptr && recent.key == key) return *recent.bucket;
  return RememberBucket(recent, key);
}

TypeLayerIndex::Bucket& TypeLayerIndex::RememberBucket(Recent& recent, const Key& key) {
  recent = {key, &buckets_[key]};
  return *recent.bucket;
}

void TypeLayerIndex::Add(Entity* entity, EntityType type, const Layer* layer) {
  Bucket& bucket = BucketOf(type, layer);
  if (!bucket.entries.Empty() && bucket.entries.Back()->Sequence() > entity->Sequence())
    bucket.sorted = false;
  bucket.entries.PushBack(entity);
  ++bucket.members;
}

void TypeLayerIndex::Remove(Entity*, EntityType type, const Layer* layer) {
  const Key key(static_cast<int>(type), layer);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) return;
  Bucket& bucket = it->second;
  if (bucket.members > 0) --bucket.members;
  if (bucket.entries.Size() > 1024 && bucket.entries.Size() > 2 * bucket.members) Tidy(bucket, key);
}

bool TypeLayerIndex::Belongs(const Entity& entity, const Key& key) {
  return !entity.erased_ && entity.layer_ == key.second;
}

void TypeLayerIndex::Tidy(Bucket& bucket, const Key& key) {
  std::vector<Entity*> entries(bucket.entries.begin(), bucket.entries.end());
  if (!bucket.sorted) {
    SortBySequence(entries);
    bucket.sorted = true;
  }
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  std::erase_if(entries, [&](const Entity* e) { return !Belongs(*e, key); });
  // Written again into a list of its own size.
  PackedPointers<Entity> tidied;
  tidied.Reserve(entries.size());
  for (Entity* entity : entries) tidied.PushBack(entity);
  bucket.entries = std::move(tidied);
  bucket.members = entries.size();
}

void TypeLayerIndex::ForgetErased(const std::function<bool(const Entity*)>& destroyed) {
  for (auto& [key, bucket] : buckets_) {
    const bool lists = std::any_of(bucket.entries.begin(), bucket.entries.end(), destroyed);
    if (lists) Tidy(bucket, key);
  }
}

std::vector<Entity*> TypeLayerIndex::Find(const std::vector<EntityType>& types,
                                          const Layer* layer) const {
  std::vector<const PackedPointers<Entity>*> chosen;
  for (auto& [key, bucket] : buckets_) {
    const bool typeMatches =
        types.empty() ||
        std::find(types.begin(), types.end(), static_cast<EntityType>(key.first)) != types.end();
    if (!typeMatches || (layer != nullptr && key.second != layer)) continue;
    if (!bucket.sorted || bucket.entries.Size() != bucket.members) Tidy(bucket, key);
    chosen.push_back(&bucket.entries);
  }
  // Each bucket is in database order and holds its members once, and no entity is in two of
  // them: merging the buckets in pairs gives the database order, walking them front to back.
  std::vector<Entity*> result;
  std::vector<std::size_t> starts;
  std::size_t total = 0;
  for (const auto* entries : chosen) total += entries->Size();
  result.reserve(total);
  for (const auto* entries : chosen) {
    if (entries->Empty()) continue;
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
