#include "cad/spatial_index.h"

#include <algorithm>
#include <iterator>

namespace duvra::cad {

namespace bgi = boost::geometry::index;

SpatialIndex::BgBox SpatialIndex::ToBg(const Box2& box) {
  return BgBox(BgPoint(box.minX, box.minY), BgPoint(box.maxX, box.maxY));
}

namespace {
// An entity whose extents overflow (a block inserted at huge scales) cannot be found by place;
// the R-tree must never hold such a box.
bool Indexable(const Box2& box) { return !box.IsEmpty() && box.IsFinite(); }
}  // namespace

void SpatialIndex::Put(Entity* entity, const Box2& box) {
  Remove(entity);
  if (!Indexable(box)) return;
  const BgBox bg = ToBg(box);
  tree_.insert(Entry(bg, entity));
  boxes_.emplace(entity, bg);
}

void SpatialIndex::Remove(Entity* entity) {
  auto it = boxes_.find(entity);
  if (it == boxes_.end()) return;
  tree_.remove(Entry(it->second, entity));
  boxes_.erase(it);
}

std::vector<Entity*> SpatialIndex::Query(const Box2& box) const {
  std::vector<Entity*> found;
  if (!Indexable(box)) return found;
  for (auto it = tree_.qbegin(bgi::intersects(ToBg(box))); it != tree_.qend(); ++it)
    found.push_back(it->second);
  return found;
}

void SpatialIndex::Rebuild(std::vector<std::pair<Entity*, Box2>> entries) {
  std::vector<Entry> values;
  values.reserve(entries.size());
  boxes_.clear();
  boxes_.reserve(entries.size());
  for (const auto& [entity, box] : entries) {
    if (!Indexable(box)) continue;
    values.emplace_back(ToBg(box), entity);
    boxes_.emplace(entity, values.back().first);
  }
  std::vector<std::pair<Entity*, Box2>>().swap(entries);  // gone before the tree is packed
  tree_ = decltype(tree_)(values.begin(), values.end());
}

void TypeLayerIndex::Add(Entity* entity, EntityType type, const Layer* layer) {
  buckets_[Key(static_cast<int>(type), layer)].insert(entity);
}

void TypeLayerIndex::Remove(Entity* entity, EntityType type, const Layer* layer) {
  auto it = buckets_.find(Key(static_cast<int>(type), layer));
  if (it == buckets_.end()) return;
  it->second.erase(entity);
  if (it->second.empty()) buckets_.erase(it);
}

std::vector<Entity*> TypeLayerIndex::Find(const std::vector<EntityType>& types,
                                          const Layer* layer) const {
  std::vector<const std::set<Entity*, BySequence>*> chosen;
  for (const auto& [key, bucket] : buckets_) {
    const bool typeMatches =
        types.empty() ||
        std::find(types.begin(), types.end(), static_cast<EntityType>(key.first)) != types.end();
    if (typeMatches && (layer == nullptr || key.second == layer)) chosen.push_back(&bucket);
  }
  std::vector<Entity*> result;
  for (const auto* bucket : chosen) result.insert(result.end(), bucket->begin(), bucket->end());
  if (chosen.size() > 1) std::sort(result.begin(), result.end(), BySequence{});
  return result;
}

}  // namespace duvra::cad
