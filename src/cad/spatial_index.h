#pragma once
// Internal: plan R-tree over the entities of one space, and the (type, layer) index used by
// "select all" with filters. Not part of the public interface.

#include <array>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <cstdint>

#include "support/growing_table.h"
#include "support/large_tables.h"
#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/opaque_shapes.h"
#include "cad/packed_pointers.h"

namespace duvra::cad {

// Each box the index holds is a slot, numbered in the order it was taken, in flat arrays (the
// entity in four bytes, its box rounded, and a bit that marks it stale). A slot's box never
// changes: an entity given another box takes a new slot, and its old one goes stale. Removal is
// lazy: searching a tree for an entry to take out visits every node that overlaps its box, so
// erasing many entities that overlap one another (lines from one point, say) would cost the square
// of their number. A stale slot stays until the next repacking, and queries pass over it; an entity
// put back at the box of its latest slot takes that slot again.
//
// The trees hold runs of slots, not slots: a packing joins up to kRunLength slots taken one after
// another into one run when the run's box is no larger than its slots' boxes laid end to end (a
// drawing's entities are mostly made near the one made before). A tree is packed from its runs
// sorted along a space-filling curve, in flat arrays: a run (its first slot and length in one
// number) and its box at each leaf, and above them the boxes of each sixteen nodes, level by
// level. A query scans the slots of each run it meets. Packing is a few passes over flat arrays,
// each of which can stop between steps, so that a long build answers Esc.
//
// Slots taken since the last packing (the tail) are scanned by every query until there are enough
// of them to pack into a tree of their own. The trees cover the runs one after another; a tree
// packed after one no larger is merged with it, so that putting many entities into a large index
// costs packing them alone, not the whole index again.
//
// The index holds each box in single precision only, rounded outward: the trees answer a superset
// of the entities whose boxes meet the query. A candidate whose rounded box decides the answer (a
// query edge a float's step or more from its edges) takes it from there; the few others are
// checked on their exact boxes, measured again, so that the answer is exactly the entities whose
// boxes meet the query. An entity's box in the index is therefore always its extents as the index
// measures them (ShownExtents): an entity changed comes in again before the next look-up. An
// entity moved within its rounded box keeps its slot.
//
// Each entity keeps its latest slot (an entity is in one index at most, that of its space), so
// that finding it costs no table of its own.
//
// Entities made or changed come in later: their boxes are taken at the next look-up or at the
// end of the command, once each however many of their properties were set.
class SpatialIndex {
 public:
  // Measures an entity's exact box, the one it is put with: its shown extents in a drawing.
  using ExtentsOf = std::function<Box2(const Entity&)>;
  // Told the share of a build done; answers false to stop it.
  using Progress = std::function<bool(double share)>;
  explicit SpatialIndex(ExtentsOf extentsOf = ShownExtents) : extentsOf_(std::move(extentsOf)) {}

  // Replaces the entry of the entity (an empty box removes it). The box is the entity's extents.
  void Put(Entity* entity, const Box2& box);
  // The entity's shown extents are due as its box: taken at the next look-up, or by PutDue.
  // An entity erased by then is left out.
  void PutLater(Entity* entity);
  // Puts the boxes of the entities due. `poll`, when given, is called every few thousand
  // entities; when it throws, the index is left to be built again (see BuildLater).
  void PutDue(const std::function<void()>& poll = {});
  void Remove(Entity* entity);
  // Entities whose stored box meets the query box (closed), each once, in the order of their
  // places in memory: a caller that reads every one of a large result then reads the heap front
  // to back instead of in the tree's order, which jumps across it.
  // Queries that pass over stale entries pay for a repacking in time: once they have met as many
  // stale entries as the index holds live ones, it is packed again without them.
  std::vector<Entity*> Query(const Box2& box);
  // What a view shows of `box` when a pixel is `pixel` wide and high (drawing units): as Query,
  // except that a run or node of the trees whose whole box is narrower and lower than a pixel gives
  // only the first of its entities that meets the box and that `standsFor` accepts (one that
  // shows at that size): what it covers is that pixel, or the pixels its edge touches, however
  // many entities it holds. So a view of many entities under a pixel each costs one step per pixel
  // they cover, not one per entity.
  struct Pixel {
    double width = 0.0;
    double height = 0.0;
  };
  // The stale entries it passes over count towards the repacking as Query's do.
  std::vector<Entity*> QueryShown(const Box2& box, Pixel pixel,
                                  const std::function<bool(const Entity&)>& standsFor);
  // Rebuilds from scratch by packing (bulk load). `progress`, when given, is told the share built
  // every 131,072 entries or steps of the packing; when it answers false the build stops, the
  // index then holding nothing, and false is returned.
  bool Rebuild(std::vector<std::pair<Entity*, Box2>> entries, const Progress& progress = {});
  // Rebuilds from `source` at the first look-up (Query, LiveBounds) instead of now: a drawing just
  // read is not looked up in until it is shown or worked on. Until then the index holds nothing
  // and puts and removals are left undone, as `source` gives the entities' boxes as they are
  // when it is called. Rebuild drops a build still to come.
  void BuildLater(std::function<std::vector<std::pair<Entity*, Box2>>()> source);
  // Gives each listed entity its box (an empty one removes it), keeps the others' and packs the
  // changed ones: for many changes at once, read as one list instead of one insertion each.
  void Update(std::vector<std::pair<Entity*, Box2>> changed);
  // The union of the entities' boxes (stale entries not counted); empty when none.
  Box2 LiveBounds();
  // True while the build BuildLater asked for has not been made.
  bool BuildPending() const { return static_cast<bool>(buildLater_); }
  // Entities held (stale entries not counted, nor those due).
  std::size_t Size() const { return liveCount_; }
  // Entries left stale, which queries pass over until the index is packed again.
  std::size_t StaleCount() const { return staleCount_; }
  // Puts the boxes due, packs the tail and repacks when many entries were left stale since the
  // index was last packed. For the ends of commands. `poll` as for PutDue.
  void Tidy(const std::function<void()>& poll = {});
  // Entities about to be destroyed, erased and out of the index, leave its stale entries too.
  void ForgetErased(const std::function<bool(const Entity*)>& destroyed);

 private:
  // A box rounded outward to single precision (held within the finite floats).
  struct FloatBox {
    float minX, minY, maxX, maxY;
  };
  using Slot = std::uint32_t;
  // A run: its first slot shifted past kLengthBits, and its length less one below them.
  using Run = std::uint32_t;
  using Poll = std::function<void()>;
  static constexpr Slot kNoSlot = 0xFFFFFFFFu;  // an entity's place while it has none
  static constexpr unsigned kLengthBits = 3;
  static constexpr std::size_t kRunLength = std::size_t{1} << kLengthBits;
  static constexpr std::size_t kMaxSlots = std::size_t{1} << (32 - kLengthBits);
  // One tree: the runs at leaves [begin, end), and the boxes of the nodes above them, the lowest
  // level first (each node covering kFanout of the level below), up to the root alone.
  struct Tree {
    std::size_t begin = 0, end = 0;
    std::vector<support::LargeVector<FloatBox>> levels;
  };
  struct QueryState;

  static FloatBox ToFloat(const Box2& box);
  // The floats that lie within the box, short of the floats' ends: a box of floats lies within
  // it when it lies within the box, and each exact box it rounds (none held at the ends) with it.
  static FloatBox Inward(const Box2& box);
  static bool SameBox(const FloatBox& a, const FloatBox& b);
  void BuildIfLater();
  Entity* EntityAt(Slot slot) const { return slotEntities_[slot]; }
  bool IsStale(Slot slot) const { return ((staleBits_[slot / 64] >> (slot % 64)) & 1) != 0; }
  void MarkStale(Slot slot, bool stale);
  // The entity's live slot; kNoSlot when it has none.
  Slot LiveSlotOf(const Entity* entity) const;
  // Whether a live slot whose rounded box meets `query` rounded has an entity whose own box meets
  // it, as far as the rounded box tells; kExact: only the entity's exact box tells.
  enum class Decision { kMeets, kApart, kExact };
  Decision Decide(Slot slot, const Box2& query) const;
  // Makes room for `more` slots to come.
  void ReserveSlots(std::size_t more);
  // Appends a live slot of the entity with its box to the tail.
  Slot AddSlot(Entity* entity, const Box2& box);
  // True when the entity's latest slot holds `box` rounded (`rounded`): it is then live again
  // with that box, and nothing else is to be done.
  bool KeepsSlot(Entity* entity, const Box2& box, const FloatBox& rounded);
  // The entity's box in the flat arrays (an empty one takes it out), for a packing to come.
  void SetLive(Entity* entity, const Box2& box);
  // A live box whose rounding is `rounded` leaves the union: it is found again when that box may
  // have been at one of its edges.
  void Leaving(const FloatBox& rounded);
  // The union of the exact boxes, found from the rounded ones and the exact boxes of the entities
  // at its edges.
  Box2 MeasureBounds() const;
  void MakeStale(Slot slot);
  void Revive(Slot slot);
  // Empties the index, giving each entity its place back.
  void ForgetLive();
  // Moves the live slots to the front, in their order, and drops the stale ones. Stopped by
  // `poll` halfway, it leaves each entity's place at a slot that holds it, or none.
  void DropStale(const Poll& poll);
  // Joins the slots [first, end) into runs, each slot taken after the one before it in its run,
  // appended at the leaves.
  void MakeRuns(Slot first, Slot end, const Poll& poll);
  void RepackWhenMostlyStale();
  // Takes the boxes due into the tail.
  void SetDue(const Poll& poll);
  // After slots were taken: repacks the index when more than `staleAllowed` of its slots are
  // stale, else packs the tail when it is long (or at any length, `wholeTail`).
  void Settle(bool wholeTail, std::size_t staleAllowed, const Poll& poll);
  // One tree of every live slot.
  void Repack(const Poll& poll = {});
  // Packs the tail into a tree, merged with those before it as they allow.
  void PackTail(const Poll& poll);
  // Sorts the leaves [begin, end) along the curve and builds the tree above them.
  void PackTree(std::size_t begin, std::size_t end, const Poll& poll);
  // Stopped by `poll` halfway, it leaves the leaves' boxes unwritten: the index is then to be
  // built again, as after any packing stopped.
  void SortLeaves(std::size_t begin, std::size_t end, const Poll& poll);
  // The union of the run's slots' boxes, joined in the order MakeRuns joins them: its leaf's box.
  FloatBox BoxOfRun(Run run) const;
  // Query, and QueryShown with a view's pixel and the test of what stands for a group under it.
  std::vector<Entity*> Search(const Box2& box, const Pixel* pixel,
                              const std::function<bool(const Entity&)>* standsFor);
  void VisitTree(const Tree& tree, QueryState& state) const;
  // Node `index` of `level` under a pixel: the first entity of its leaves that meets the query and
  // stands for them, or none; the same for one run (true when one was found).
  void VisitSpeck(const Tree& tree, std::size_t level, std::size_t index, QueryState& state) const;
  bool VisitSpeckRun(Run run, QueryState& state) const;
  bool UnderAPixel(const FloatBox& box, const QueryState& state) const;
  void VisitRun(Run run, QueryState& state) const;
  // The slots in no run yet.
  void VisitTail(QueryState& state) const;
  // A run, or node `index` of `level`, whose box lies within the query: each live slot is a hit
  // without a test.
  void TakeRun(Run run, QueryState& state) const;
  void TakeNode(const Tree& tree, std::size_t level, std::size_t index, QueryState& state) const;
  void VisitSlot(Slot slot, QueryState& state) const;
  // The query's hits in address order, in a list of their number; the scratch list is emptied.
  std::vector<Entity*> TakeHits();

  ExtentsOf extentsOf_;
  std::function<std::vector<std::pair<Entity*, Box2>>()> buildLater_;
  // The slots: each one's entity, box rounded and whether it is stale (a bit each), side by side.
  PackedPointers<Entity> slotEntities_;
  support::GrowingTable<FloatBox> slotBoxes_;
  support::GrowingTable<std::uint64_t> staleBits_;
  // Slots from here on are in no run yet.
  Slot tailStart_ = 0;
  // The leaves of the trees, tree after tree: each one's run and the union of its slots' boxes.
  support::GrowingTable<Run, support::kGrowingListBytes> leafRuns_;
  support::GrowingTable<FloatBox, support::kGrowingListBytes> leafBoxes_;
  std::vector<Tree> trees_;
  std::size_t liveCount_ = 0;
  // The union of the exact live boxes while known; found again when asked for after a box at its
  // edge shrank or went.
  Box2 bounds_;
  bool boundsKnown_ = true;
  std::size_t staleCount_ = 0;  // stale slots
  // Stale slots that queries passed over since the last repacking.
  std::size_t staleMet_ = 0;
  // While a change with a poll runs (PutDue, Tidy, Rebuild): a view painted from the poll
  // queries the index half changed, and must not repack it.
  bool changing_ = false;
  class ChangeUnderPolls {
   public:
    ChangeUnderPolls(SpatialIndex& index, bool polled)
        : changing_(index.changing_), was_(std::exchange(changing_, changing_ || polled)) {}
    ~ChangeUnderPolls() { changing_ = was_; }
    ChangeUnderPolls(const ChangeUnderPolls&) = delete;
    ChangeUnderPolls& operator=(const ChangeUnderPolls&) = delete;

   private:
    bool& changing_;
    bool was_;
  };
  // A query's hits as they are found: kept between queries, so that each result is allocated
  // once, at its size, instead of growing hit by hit.
  std::vector<Entity*> hits_;
  // Entities whose boxes are due (repeats allowed).
  support::GrowingTable<Entity*, support::kGrowingListBytes> due_;
};

struct BySequence {
  bool operator()(const Entity* a, const Entity* b) const { return a->Sequence() < b->Sequence(); }
};

// Sorts entities into database order (an entity listed twice ends up next to itself). A large
// list is sorted on its sequence numbers, read once each: comparing through the pointers would
// reach every entity many times, all over the heap.
void SortBySequence(std::vector<Entity*>& entities);

// Entities by (type, layer), for "select all" with filters. A bucket is a plain list (of four
// bytes an entry, its entities being made near one another): an entity is appended when it joins
// and left in place when it leaves (erased, or moved to another layer), as the entity itself tells
// whether it still belongs. A search sorts a bucket into database order once and skips what no
// longer belongs; a bucket holding more leavers than members is tidied.
class TypeLayerIndex {
 public:
  TypeLayerIndex() = default;
  // The index keeps pointers into its own buckets.
  TypeLayerIndex(const TypeLayerIndex&) = delete;
  TypeLayerIndex& operator=(const TypeLayerIndex&) = delete;

  void Add(Entity* entity, EntityType type, const Layer* layer);
  void Remove(Entity* entity, EntityType type, const Layer* layer);
  // Entities of any of the types (empty: all) on the layer (null: any), in database order.
  std::vector<Entity*> Find(const std::vector<EntityType>& types, const Layer* layer) const;
  // Entities about to be destroyed, erased already, leave the buckets that still list them.
  void ForgetErased(const std::function<bool(const Entity*)>& destroyed);

 private:
  using Key = std::pair<int, const Layer*>;
  struct Bucket {
    PackedPointers<Entity> entries;  // members and former members, a member maybe twice
    std::size_t members = 0;
    bool sorted = true;
  };
  // The bucket of the key, made when new. Buckets are never taken out of the map.
  Bucket& BucketOf(EntityType type, const Layer* layer);
  // Kept out of line, so that finding a bucket found lately stays a few instructions.
  struct Recent;
  [[gnu::noinline]] Bucket& RememberBucket(Recent& recent, const Key& key);
  static bool Belongs(const Entity& entity, const Key& key);
  // Sorted, each member once, former members gone.
  static void Tidy(Bucket& bucket, const Key& key);

  mutable std::map<Key, Bucket> buckets_;
  // Buckets found lately, each at a place its key gives: a command adds its entities to a few
  // buckets, and finds them here without a search of the map.
  struct Recent {
    Key key{-1, nullptr};
    Bucket* bucket = nullptr;
  };
  static constexpr std::size_t kRecentBuckets = 64;
  std::array<Recent, kRecentBuckets> recent_{};
};

}  // namespace duvra::cad
