#pragma once
// Internal: plan R-tree over the entities of one space, and the (type, layer) index used by
// "select all" with filters. Not part of the public interface.

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cstdint>
#include "support/large_tables.h"
#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/opaque_shapes.h"

namespace duvra::cad {

// Each box the index holds is a slot, numbered in the order it was taken, in two flat arrays
// (the entity and its box rounded). A slot's box never changes: an entity given another box takes
// a new slot, and its old one goes stale. Removal is lazy: the R-tree's own removal searches every
// node that overlaps the box, so erasing many entities that overlap one another (lines from one
// point, say) would cost the square of their number. A stale slot stays in the tree until the
// next repacking, and queries pass over it; an entity put back at the box of its latest slot takes
// that slot again.
//
// The tree holds runs of slots, not slots: a repacking joins up to kRunLength slots taken one
// after another into one run when the run's box is no larger than its slots' boxes laid end to
// end (a drawing's entities are mostly made near the one made before), and the tree holds the
// run's number alone and reads its box from a flat array. A query scans the slots of each run it
// meets. An entry of the tree costs about 28 bytes; a run shares it among its slots.
//
// The index holds each box in single precision only, rounded outward: the tree answers a superset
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
// end of the command, once each however many of their properties were set, and when they are
// many the tree is packed again with them instead of taking them one entry at a time.
class SpatialIndex {
 public:
  // Measures an entity's exact box, the one it is put with: its shown extents in a drawing.
  using ExtentsOf = std::function<Box2(const Entity&)>;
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
  // stale entries as the tree holds live ones, the tree is packed again without them.
  std::vector<Entity*> Query(const Box2& box);
  // Rebuilds from scratch by packing (bulk load).
  void Rebuild(std::vector<std::pair<Entity*, Box2>> entries);
  // Rebuilds from `source` at the first look-up (Query, LiveBounds) instead of now: a drawing just
  // read is not looked up in until it is shown or worked on. Until then the index holds nothing
  // and puts and removals are left undone, as `source` gives the entities' boxes as they are
  // when it is called. Rebuild drops a build still to come.
  void BuildLater(std::function<std::vector<std::pair<Entity*, Box2>>()> source);
  // Gives each listed entity its box (an empty one removes it), keeps the others' and packs the
  // tree again: for many changes at once, read as one list instead of one insertion each.
  void Update(std::vector<std::pair<Entity*, Box2>> changed);
  // The union of the entities' boxes (stale entries not counted); empty when none.
  Box2 LiveBounds();
  // Entities held (stale entries not counted, nor those due).
  std::size_t Size() const { return liveCount_; }
  // Repacks the tree when many entries were put in one by one or left stale since it was last
  // packed: a tree built by insertion has its nodes part full. For the ends of commands, which
  // put the boxes due first. `poll` as for PutDue.
  void Tidy(const std::function<void()>& poll = {});

 private:
  using BgPoint = boost::geometry::model::point<float, 2, boost::geometry::cs::cartesian>;
  using BgBox = boost::geometry::model::box<BgPoint>;
  using Slot = std::uint32_t;
  using Run = std::uint32_t;
  static constexpr Slot kNoSlot = 0xFFFFFFFFu;  // an entity's place while it has none
  static constexpr std::uintptr_t kStale = 1;  // marks a stale slot's entity (entities are aligned)
  static constexpr std::size_t kRunLength = 8;
  // The tree reads a run's box from the flat array of runs.
  struct BoxOfRun {
    using result_type = const BgBox&;  // NOLINT(readability-identifier-naming): the tree names it
    const support::LargeVector<BgBox>* boxes = nullptr;
    result_type operator()(Run run) const { return (*boxes)[run]; }
  };
  using Tree = boost::geometry::index::rtree<Run, boost::geometry::index::quadratic<16>, BoxOfRun>;

  // The box rounded outward to single precision (held within the finite floats).
  static BgBox ToBg(const Box2& box);
  void BuildIfLater();
  static bool SameBox(const BgBox& a, const BgBox& b);
  Entity* EntityAt(Slot slot) const {
    return reinterpret_cast<Entity*>(slotEntities_[slot] & ~kStale);
  }
  bool IsStale(Slot slot) const { return (slotEntities_[slot] & kStale) != 0; }
  // The entity's live slot; kNoSlot when it has none.
  Slot LiveSlotOf(const Entity* entity) const;
  // A live slot whose rounded box meets `query` rounded: does its entity's own box?
  bool Meets(Slot slot, const Box2& query) const;
  // Appends a live slot of the entity with its box; the tree does not hold it yet.
  Slot AddSlot(Entity* entity, const Box2& box);
  // True when the entity's latest slot holds `box` rounded (`bg`): it is then live again with
  // that box, and nothing else is to be done.
  bool KeepsSlot(Entity* entity, const Box2& box, const BgBox& bg);
  // The entity's box in the flat arrays (an empty one takes it out), for a repacking to come.
  void SetLive(Entity* entity, const Box2& box);
  // A live box whose rounding is `rounded` leaves the union: it is found again when that box may
  // have been at one of its edges.
  void Leaving(const BgBox& rounded);
  // The union of the exact boxes, found from the rounded ones and the exact boxes of the entities
  // at its edges.
  Box2 MeasureBounds() const;
  void MakeStale(Slot slot);
  void Revive(Slot slot);
  // Empties the index, giving each entity its place back.
  void ForgetLive();
  // Moves the live slots to the front, in their order, and drops the stale ones.
  void DropStale();
  // Joins the slots into runs, each slot taken after the one before it in its run.
  void MakeRuns(const std::function<void()>& poll);
  void RepackWhenMostlyStale();
  void Repack(const std::function<void()>& poll = {});
  // The tree packed from the runs (the tree and its stale slots gone).
  void Pack(const std::function<void()>& poll);

  ExtentsOf extentsOf_;
  std::function<std::vector<std::pair<Entity*, Box2>>()> buildLater_;
  // The slots: each one's entity (marked when stale) and box rounded, side by side.
  support::LargeVector<std::uintptr_t> slotEntities_;
  support::LargeVector<BgBox> slotBoxes_;
  // The runs: the first slot of each (a run ends where the next begins) and the union of its
  // slots' boxes.
  support::LargeVector<Slot> runStarts_;
  support::LargeVector<BgBox> runBoxes_;
  Tree tree_{Tree::parameters_type(), BoxOfRun{&runBoxes_}};
  std::size_t liveCount_ = 0;
  // The union of the exact live boxes while known; found again when asked for after a box at its
  // edge shrank or went.
  Box2 bounds_;
  bool boundsKnown_ = true;
  std::size_t staleCount_ = 0;  // stale slots in the tree
  std::size_t inserted_ = 0;    // runs inserted one by one since the tree was packed
  // Stale slots that queries passed over since the last repacking.
  std::size_t staleMet_ = 0;
  // Entities whose boxes are due (repeats allowed).
  support::LargeVector<Entity*, support::kGrowingListBytes> due_;
};

struct BySequence {
  bool operator()(const Entity* a, const Entity* b) const { return a->Sequence() < b->Sequence(); }
};

// Sorts entities into database order (an entity listed twice ends up next to itself). A large
// list is sorted on its sequence numbers, read once each: comparing through the pointers would
// reach every entity many times, all over the heap.
void SortBySequence(std::vector<Entity*>& entities);

// Entities by (type, layer), for "select all" with filters. A bucket is a plain list: an entity
// is appended when it joins and left in place when it leaves (erased, or moved to another layer),
// as the entity itself tells whether it still belongs. A search sorts a bucket into database
// order once and skips what no longer belongs; a bucket holding more leavers than members is
// tidied.
class TypeLayerIndex {
 public:
  void Add(Entity* entity, EntityType type, const Layer* layer);
  void Remove(Entity* entity, EntityType type, const Layer* layer);
  // Entities of any of the types (empty: all) on the layer (null: any), in database order.
  std::vector<Entity*> Find(const std::vector<EntityType>& types, const Layer* layer) const;

 private:
  using Key = std::pair<int, const Layer*>;
  struct Bucket {
    std::vector<Entity*> entries;  // members and former members, a member maybe twice
    std::size_t members = 0;
    bool sorted = true;
  };
  static bool Belongs(const Entity& entity, const Key& key);
  // Sorted, each member once, former members gone.
  static void Tidy(Bucket& bucket, const Key& key);

  mutable std::map<Key, Bucket> buckets_;
};

}  // namespace duvra::cad
