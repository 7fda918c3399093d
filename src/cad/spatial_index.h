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

#include "cad/pointer_table.h"
#include "support/large_tables.h"
#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/opaque_shapes.h"

namespace duvra::cad {

// Removal is lazy: the R-tree's own removal searches every node that overlaps the box, so erasing
// many entities that overlap one another (lines from one point, say) would cost the square of
// their number. A removed entry stays in the tree as stale until the next repacking, and queries
// pass over it; an entity put back at the same box takes its stale entry again.
//
// The index holds each box in single precision only, rounded outward: the tree answers a superset
// of the entities whose boxes meet the query. A candidate whose rounded box decides the answer (a
// query edge a float's step or more from its edges) takes it from there; the few others are
// checked on their exact boxes, measured again, so that the answer is exactly the entities whose
// boxes meet the query. An entity's box in the index is therefore always its extents as the index
// measures them (ShownExtents): an entity changed comes in again before the next look-up. An
// entity moved within its rounded box keeps its tree entry.
//
// Each entity keeps its own place in the index (an entity is in one index at most, that of its
// space), so that finding it costs no table of its own.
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
  std::size_t Size() const { return liveEntities_.size(); }
  // Repacks the tree when many entries were put in one by one or left stale since it was last
  // packed: a tree built by insertion has its nodes part full. For the ends of commands, which
  // put the boxes due first. `poll` as for PutDue.
  void Tidy(const std::function<void()>& poll = {});

 private:
  using BgPoint = boost::geometry::model::point<float, 2, boost::geometry::cs::cartesian>;
  using BgBox = boost::geometry::model::box<BgPoint>;
  using Entry = std::pair<BgBox, Entity*>;
  // The box rounded outward to single precision (held within the finite floats).
  static BgBox ToBg(const Box2& box);
  void BuildIfLater();
  static bool SameBox(const BgBox& a, const BgBox& b);
  bool Live(const Entry& entry) const;
  // The entity's place among the live entities; kAbsent when it has none.
  static std::uint32_t PlaceOf(const Entity* entity);
  // A live candidate of a query whose rounded box meets `query` rounded: does its own box?
  bool Meets(const Entry& entry, const Box2& query) const;
  // Appends the entity with its box to the live entities.
  void Append(Entity* entity, const Box2& box);
  // The entity's box in the flat arrays (an empty one takes it out), for a repacking to come.
  void SetLive(Entity* entity, const Box2& box);
  // A live box whose rounding is `rounded` leaves the union: it is found again when that box may
  // have been at one of its edges.
  void Leaving(const BgBox& rounded);
  // The union of the exact boxes, found from the rounded ones and the exact boxes of the entities
  // at its edges.
  Box2 MeasureBounds() const;
  void MakeStale(Entity* entity, const BgBox& box);
  // Out of the flat arrays only: the tree keeps its entry until it is packed.
  void TakeOut(Entity* entity);
  void TakeOut(Entity* entity, std::uint32_t place);
  // Empties the live entities, giving each its place back.
  void ForgetLive();
  bool Revive(Entity* entity, const BgBox& box);
  void RepackWhenMostlyStale();
  void Repack(const std::function<void()>& poll = {});

  using Tree = boost::geometry::index::rtree<Entry, boost::geometry::index::quadratic<16>>;
  // The tree packed from the entries; the packing's own list of entries is as long as the tree.
  template <class Iterator>
  static Tree Pack(Iterator first, Iterator last);
  static Tree Pack(const support::LargeVector<Entry>& values);
  ExtentsOf extentsOf_;
  Tree tree_;
  std::function<std::vector<std::pair<Entity*, Box2>>()> buildLater_;
  // The entities held and their current boxes rounded, side by side in two flat arrays (each
  // entity knows its place in them): a repacking reads them front to back.
  support::LargeVector<Entity*> liveEntities_;
  support::LargeVector<BgBox> liveBoxes_;
  // The union of the exact live boxes while known; found again when asked for after a box at its
  // edge shrank or went.
  Box2 bounds_;
  bool boundsKnown_ = true;
  // Boxes of entries that are still in the tree but no longer their entity's, in one list in the
  // order they went stale; each entity's form a chain from its latest, through `next`. A box
  // taken again stays in the list, out of its chain, until the tree is packed.
  struct StaleBox {
    BgBox box;
    std::uint32_t next;  // the entity's box that went stale before this one, or kEndOfChain
  };
  static constexpr std::uint32_t kEndOfChain = PointerTable<Entity>::kAbsent - 1;
  support::LargeVector<StaleBox> staleBoxes_;
  std::size_t staleCount_ = 0;
  std::size_t inserted_ = 0;  // entries inserted one by one since the tree was packed
  // The entities that were given stale entries since the tree was last packed, with the latest
  // of their stale boxes (kEndOfChain once all were taken again): an entry of any other entity is
  // live, which a query learns from a probe or two of this table, mostly in cache.
  PointerTable<Entity> madeStale_;
  // Stale entries that queries passed over since the last repacking.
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
