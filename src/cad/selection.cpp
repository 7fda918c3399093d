/*
 * Fills and manages named lists of drawing entities, choosing them by filter, rectangle, fence or
 * polygon. A geometric selection fetches candidates from the model space index by box, drops those
 * on hidden layers or refused by the filter, tests the rest in plan, sorts them into sequence and
 * appends them. A selection over the whole drawing takes its candidates from the document's own
 * lists and only filters them. The geometric tests run on a small neutral shape built from the
 * entity, with a short cut for lines. The collection owns the sets and keeps a deleted one
 * allocated but empty, so calls on a set first check that the document is open and the set is
 * alive.
 */
#include "cad/selection.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "cad/block.h"
#include "cad/document.h"
#include "cad/error.h"
#include "cad/names.h"
#include "cad/spatial_index.h"

namespace duvra::cad {

namespace {

constexpr std::int16_t kFilterType = 0;
constexpr std::int16_t kFilterBlockName = 2;
constexpr std::int16_t kFilterLayer = 8;

// --- Filters -------------------------------------------------------------------------------

bool MatchesItem(const Entity& e, const FilterItem& item) {
  switch (item.code) {
    case kFilterType: return NamesEqual(e.DxfName(), item.value);
    case kFilterBlockName:
      return e.Type() == EntityType::Insert &&
             NamesEqual(static_cast<const Insert&>(e).Name(), item.value);
    case kFilterLayer: return NamesEqual(e.Layer(), item.value);
    default: return false;
  }
}

// A filter with its names looked up once: the type as an entity type (only records kept opaque
// are compared by name), the layer as the document's layer (names are unique by their key, so
// the entity's layer has an equal name exactly when it is that layer). Matches as MatchesItem
// does, item by item.
class FilterMatch {
 public:
  // Keeps pointers to the items of `filter`, so the filter must outlive the matcher and stay
  // unchanged. An unknown layer name leaves `layer` null, which equals no entity's layer, so that
  // item then refuses everything.
  FilterMatch(Document& document, const Filter& filter) {
    for (const FilterItem& item : filter) {
      Item compiled{&item, EntityType::Opaque, nullptr};
      if (item.code == kFilterType) compiled.type = EntityTypeFromDxfName(item.value);
      if (item.code == kFilterLayer) compiled.layer = document.Layers().Find(item.value);
      items_.push_back(compiled);
    }
  }
  // Items are ANDed, and an empty filter accepts every entity. The type test looks at the entity
  // first: an opaque record is compared by its DXF name, while another entity must have the
  // looked-up type, so a name that maps to Opaque refuses all entities of known types.
  bool operator()(const Entity& e) const {
    for (const Item& item : items_) {
      switch (item.filter->code) {
        case kFilterType:
          if (e.Type() == EntityType::Opaque ? !NamesEqual(e.DxfName(), item.filter->value)
                                             : e.Type() != item.type)
            return false;
          break;
        case kFilterLayer:
          if (&e.LayerObject() != item.layer) return false;
          break;
        default:
          if (!MatchesItem(e, *item.filter)) return false;
      }
    }
    return true;
  }

 private:
  struct Item {
    const FilterItem* filter;
    EntityType type;
    const Layer* layer;
  };
  std::vector<Item> items_;
};

// Raising here keeps an unsupported code from quietly matching nothing later. The selection calls
// run it again because a Filter can also be filled by hand, without MakeFilter.
void CheckFilter(const Filter& filter) {
  for (const FilterItem& item : filter)
    if (item.code != kFilterType && item.code != kFilterBlockName && item.code != kFilterLayer)
      Raise(ErrorKind::GenericFailure, "Unsupported filter code " + std::to_string(item.code));
}

// --- Plan shapes of entities for the geometric modes -----------------------------------------

struct Shape {
  // The kind tells which of the fields below are filled. A shape left at None fails the rectangle,
  // fence and polygon tests alike.
  enum class Kind { None, Chains, Filled, Circle } kind = Kind::None;
  std::vector<std::vector<Point3>> chains;  // closed chains repeat their first vertex
  std::vector<Point3> filled;               // corners of a filled outline
  Point3 center;
  double radius = 0.0;
};

// A closed chain gets its first vertex again at the end, so that walking neighbouring pairs also
// yields the closing edge: A, B, C becomes A, B, C, A. With two vertices the closing edge would
// only repeat the single segment, so none is added.
template <class Vertices, class ToPoint>
Shape ChainOf(const Vertices& vertices, bool closed, ToPoint toPoint) {
  Shape shape;
  shape.kind = Shape::Kind::Chains;
  std::vector<Point3> chain;
  for (const auto& v : vertices) chain.push_back(toPoint(v));
  if (closed && chain.size() > 2) chain.push_back(chain.front());
  shape.chains.push_back(std::move(chain));
  return shape;
}

Shape FilledOf(std::vector<Point3> corners) {
  Shape shape;
  shape.kind = Shape::Kind::Filled;
  shape.filled = std::move(corners);
  return shape;
}

// Reduces an entity to what the plan tests need. Chains are bare lines, so an area they enclose
// does not count as part of the entity; Filled outlines count with their inside. The casts rely on
// Type() agreeing with the object's class.
Shape ShapeOf(const Entity& e) {
  switch (e.Type()) {
    case EntityType::Line: {
      const auto& line = static_cast<const Line&>(e);
      Shape shape;
      shape.kind = Shape::Kind::Chains;
      shape.chains.push_back({line.StartPoint(), line.EndPoint()});
      return shape;
    }
    case EntityType::Circle: {
      const auto& circle = static_cast<const Circle&>(e);
      Shape shape;
      shape.kind = Shape::Kind::Circle;
      shape.center = circle.Center();
      shape.radius = circle.Radius();
      return shape;
    }
    case EntityType::Text:
    case EntityType::Attribute:
    case EntityType::AttributeDefinition:
      return FilledOf(static_cast<const TextEntity&>(e).BoxCorners());
    // A point becomes a chain of one vertex, which AnySegment tests as a segment of no length.
    case EntityType::Point: {
      Shape shape;
      shape.kind = Shape::Kind::Chains;
      shape.chains.push_back({static_cast<const PointEntity&>(e).Coordinates()});
      return shape;
    }
    case EntityType::LwPolyline: {
      const auto& p = static_cast<const LwPolyline&>(e);
      const double z = p.Elevation();
      return ChainOf(p.Vertices(), p.Closed(), [z](const LwVertex& v) {
        return Point3{v.x, v.y, z};
      });
    }
    case EntityType::Polyline: {
      const auto& p = static_cast<const Polyline&>(e);
      return ChainOf(p.Vertices(), p.Closed(), [](const PolylineVertex& v) { return v.point; });
    }
    // Every loop is closed here by repeating its first vertex. As chains, the loops are met on
    // their boundary only: a small crossing rectangle in the middle of a region does not touch it.
    case EntityType::Region: {
      Shape shape;
      shape.kind = Shape::Kind::Chains;
      for (const auto& loop : static_cast<const Region&>(e).Loops()) {
        std::vector<Point3> chain = loop;
        if (!chain.empty()) chain.push_back(chain.front());
        shape.chains.push_back(std::move(chain));
      }
      return shape;
    }
    case EntityType::Solid: {
      const auto& s = static_cast<const Solid&>(e);
      // A DXF solid stores its last two corners crosswise, so they are swapped to walk round the
      // outline. Corners stored as (0,0), (1,0), (0,1), (1,1) become (0,0), (1,0), (1,1), (0,1);
      // in stored order the outline would cross itself like a bow tie.
      return FilledOf({s.Coordinate(0), s.Coordinate(1), s.Coordinate(3), s.Coordinate(2)});
    }
    case EntityType::Insert:
    // Inserts and viewports stand in as the filled box of their plan extents. What an insert draws
    // is not examined, so touching an empty spot within its box counts as touching the insert.
    case EntityType::Viewport: return FilledOf(BoxCorners(e.PlanExtents()));
    case EntityType::Arc:
    case EntityType::Opaque: break;
  }
  return {};
}

// Calls `test` on neighbouring vertices of each chain and stops at the first success. Writing the
// bound as i + 1 < size matters: size() - 1 would wrap round to a huge number for an empty chain.
template <class F>
bool AnySegment(const Shape& shape, F&& test) {
  for (const auto& chain : shape.chains) {
    if (chain.size() == 1 && test(chain[0], chain[0])) return true;
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
      if (test(chain[i], chain[i + 1])) return true;
  }
  return false;
}

bool CrossesRectangle(const Shape& shape, const Box2& rect, double eps) {
  // Two equal corners make the rectangle a single point. Filled shapes and circles then take a
  // point test, while chains use the same box test in both cases.
  const bool degenerate = rect.minX == rect.maxX && rect.minY == rect.maxY;
  const Point3 point{rect.minX, rect.minY, 0.0};
  switch (shape.kind) {
    case Shape::Kind::Chains:
      return AnySegment(shape, [&](const Point3& a, const Point3& b) {
        return SegmentMeetsBox(a, b, rect, eps);
      });
    case Shape::Kind::Filled:
      return degenerate ? PointInOrOnPolygon(point, shape.filled, eps)
                        : FilledPolygonsMeet(shape.filled, BoxCorners(rect), eps);
    case Shape::Kind::Circle:
      // A circle is its curve, not its disc. With radius 5, a point 3 from the centre gives |3 -
      // 5| = 2, far beyond a small tolerance, so it misses; a point 5 away gives 0 and hits.
      return degenerate ? std::abs(PlanDistance(point, shape.center) - shape.radius) <= eps
                        : CircleMeetsBox(shape.center, shape.radius, rect, eps);
    case Shape::Kind::None: break;
  }
  return false;
}

// The segment meets the curve when its distances from the centre span the radius. The largest
// distance is always at an end point, so two ends suffice. For radius 5 about the origin,
// (3,0)-(7,0) spans 3 to 7 and meets it; (1,0)-(3,0) spans 1 to 3, lies wholly inside and does
// not.
bool SegmentMeetsCircle(const Point3& a, const Point3& b, const Point3& center, double radius,
                        double eps) {
  const double nearest = DistancePointSegment(center, a, b);
  const double farthest = std::max(PlanDistance(center, a), PlanDistance(center, b));
  return nearest <= radius + eps && farthest >= radius - eps;
}

// The fence is an open path: its last point is not joined back to its first. Chains and circles
// are tried against each fence segment, and a filled outline against the whole path at once.
bool CrossesFence(const Shape& shape, const std::vector<Point3>& fence, double eps) {
  switch (shape.kind) {
    case Shape::Kind::Chains:
      return AnySegment(shape, [&](const Point3& a, const Point3& b) {
        for (std::size_t i = 0; i + 1 < fence.size(); ++i)
          if (SegmentsMeet(a, b, fence[i], fence[i + 1], eps)) return true;
        return false;
      });
    case Shape::Kind::Filled: return PathMeetsFilledPolygon(fence, shape.filled, eps);
    case Shape::Kind::Circle:
      for (std::size_t i = 0; i + 1 < fence.size(); ++i)
        if (SegmentMeetsCircle(fence[i], fence[i + 1], shape.center, shape.radius, eps))
          return true;
      return false;
    case Shape::Kind::None: break;
  }
  return false;
}

// A line is the most common entity met: its one segment is tested without building its shape.
bool CrossesRectangle(const Entity& e, const Box2& rect, double eps) {
  if (e.Type() == EntityType::Line) {
    const auto& line = static_cast<const Line&>(e);
    return SegmentMeetsBox(line.StartPoint(), line.EndPoint(), rect, eps);
  }
  return CrossesRectangle(ShapeOf(e), rect, eps);
}

// Must give the same answer as the shape version would for a line's single chain; a change to one
// has to be made in the other. The same holds for the rectangle pair above.
bool CrossesFence(const Entity& e, const std::vector<Point3>& fence, double eps) {
  if (e.Type() == EntityType::Line) {
    const auto& line = static_cast<const Line&>(e);
    const Point3 a = line.StartPoint();
    const Point3 b = line.EndPoint();
    for (std::size_t i = 0; i + 1 < fence.size(); ++i)
      if (SegmentsMeet(a, b, fence[i], fence[i + 1], eps)) return true;
    return false;
  }
  return CrossesFence(ShapeOf(e), fence, eps);
}

// Being inside is strict: touching the polygon's edge within the tolerance already rules a shape
// out. The vertex test alone would not do for a concave polygon, where both ends of a line can lie
// inside the two arms of a U while the line runs across the gap.
bool StrictlyInsidePolygon(const Shape& shape, const std::vector<Point3>& polygon, double eps) {
  switch (shape.kind) {
    case Shape::Kind::Chains: {
      for (const auto& chain : shape.chains)
        for (const Point3& p : chain)
          if (!PointStrictlyInPolygon(p, polygon, eps)) return false;
      // Every vertex inside; an edge of the polygon crossing the chain takes it out.
      std::vector<Point3> ring = polygon;
      // A repeated closing vertex would give an edge of no length, so it is dropped; the modulo
      // below supplies the closing edge instead.
      if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point3& p1 = ring[i];
        const Point3& p2 = ring[(i + 1) % ring.size()];
        if (AnySegment(shape, [&](const Point3& a, const Point3& b) {
              return SegmentsMeet(a, b, p1, p2, eps);
            }))
          return false;
      }
      // A shape without chains passes the loops above with nothing tested, and must not count as
      // inside.
      return !shape.chains.empty();
    }
    case Shape::Kind::Filled: return OutlineStrictlyInPolygon(shape.filled, polygon, eps);
    case Shape::Kind::Circle: {
      // With the centre inside and every edge farther away than the radius, the whole disc is
      // inside. In a 10 by 10 square, a circle centred at (5,5) with radius 4 passes, since the
      // edges are 5 away; radius 5 touches them and fails.
      if (!PointStrictlyInPolygon(shape.center, polygon, eps)) return false;
      for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point3& p1 = polygon[i];
        const Point3& p2 = polygon[(i + 1) % polygon.size()];
        if (DistancePointSegment(shape.center, p1, p2) <= shape.radius + eps) return false;
      }
      return true;
    }
    case Shape::Kind::None: break;
  }
  return false;
}

}  // namespace

// Pairs the lists by index, so codes {0, 8} with values {"LINE", "WALLS"} ask for lines on that
// layer. Empty lists are refused, so an unfiltered selection has to use the overload that takes a
// Filter.
Filter MakeFilter(const std::vector<std::int16_t>& codes, const std::vector<Value>& values) {
  if (codes.empty() || codes.size() != values.size())
    Raise(ErrorKind::GenericFailure, "Invalid filter: lists empty or of unequal length");
  Filter filter;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (values[i].IsPoint() || values[i].IsEmpty())
      Raise(ErrorKind::GenericFailure, "Invalid filter value");
    filter.push_back({codes[i], values[i].ToTextVB()});
  }
  CheckFilter(filter);
  return filter;
}

// --- SelectionSet ------------------------------------------------------------------------

SelectionSet::SelectionSet(cad::Document& document, const std::string& name)
    : document_(&document), name_(&name), members_(std::make_unique<Members>()) {}

// The document is checked first. The name can still be quoted for a deleted set, because the
// collection never drops its stored names.
void SelectionSet::CheckAlive() const {
  document_->CheckOpen();
  if (IsDeleted()) Raise(ErrorKind::ObjectErased, "Selection set \"" + *name_ + "\" was deleted");
}

const std::string& SelectionSet::Name() const {
  CheckAlive();
  return *name_;
}

std::size_t SelectionSet::Count() const {
  CheckAlive();
  return members_->items.size();
}

Entity& SelectionSet::Item(std::size_t index) const {
  CheckAlive();
  if (index >= members_->items.size())
    Raise(ErrorKind::SubscriptOutOfRange, "Subscript out of range");
  return *members_->items[index];
}

const std::vector<Entity*>& SelectionSet::Items() const {
  CheckAlive();
  return members_->items;
}

// The first call pays for a look-up table of all members; later ones reuse it until the set is
// cleared. The table is built from a const method because it lies behind the `members_` pointer.
bool SelectionSet::Contains(const Entity& entity) const {
  CheckAlive();
  members_->MakeSet();
  return members_->set.count(&entity) != 0;
}

// Once `setMade` is true, the table and `items` must hold the same entities, so whatever adds to
// one has to add to the other.
void SelectionSet::Members::MakeSet() {
  if (setMade) return;
  set.reserve(items.size());
  set.insert(items.begin(), items.end());
  setMade = true;
}

// Resetting `setMade` lets the next selection take Append's quick path again.
void SelectionSet::Members::Clear() {
  items.clear();
  set.clear();
  setMade = false;
}

namespace {

// No entity twice among the hits.
bool Distinct(const std::vector<Entity*>& hits) {
  // Short lists are compared pair by pair without allocating, at most 120 comparisons for 16 hits.
  // Longer ones are checked on a sorted copy, since the order of the hits themselves must survive.
  if (hits.size() <= 16) {
    for (std::size_t i = 1; i < hits.size(); ++i)
      if (std::find(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(i), hits[i]) !=
          hits.begin() + static_cast<std::ptrdiff_t>(i))
        return false;
    return true;
  }
  std::vector<const Entity*> sorted(hits.begin(), hits.end());
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

}  // namespace

// As Document::QueryBox on model space, but in no particular order: the callers sort what their
// tests leave, which is usually far less.
std::vector<Entity*> SelectionSet::ModelSpaceHits(const Box2& box) const {
  std::vector<Entity*> found = document_->IndexOf(document_->ModelSpace())->Query(box);
  std::erase_if(found, [](const Entity* e) { return e->IsErased(); });
  return found;
}

// Adds the hits not yet held, in their given order, by the cheapest of three ways: a plain copy
// into an empty set, a search in a sorted copy of the members, or the look-up table. Items {A, B}
// with hits {B, C} end as {A, B, C} in the last two.
void SelectionSet::Append(const std::vector<Entity*>& hits, bool distinct) {
  if (hits.empty()) return;  // nothing to add, and no look-up table to make for it
  Members& members = *members_;
  if (!members.setMade) {
    if (members.items.empty() && (distinct || Distinct(hits))) {
      members.items = hits;
      return;
    }
    if (distinct) {
      // The hits not among the items yet, from a sorted copy of the items: one flat list, where
      // the look-up table would hold a node per member all over the heap.
      std::vector<const Entity*> held(members.items.begin(), members.items.end());
      // `held` is not updated while appending, so an entity given twice in `hits` would be added
      // twice; that is why this way needs distinct hits.
      std::sort(held.begin(), held.end());
      for (Entity* e : hits)
        if (!std::binary_search(held.begin(), held.end(), e)) members.items.push_back(e);
      return;
    }
  }
  // Reached when the table already exists, and must then be kept in step, or when the hits may
  // repeat. The insert reports whether the entity is new, which settles both kinds of duplicate.
  members.MakeSet();
  for (Entity* e : hits)
    if (members.set.insert(e).second) members.items.push_back(e);
}

void SelectionSet::AddItems(const std::vector<Entity*>& entities) {
  CheckAlive();
  // The whole list is checked before anything is added, so a bad entry leaves the set as it was.
  for (const Entity* e : entities)
    if (e == nullptr || &e->Document() != document_)
      Raise(ErrorKind::InvalidInput, "Not an entity of this document");
  Append(entities, false);
}

// A filter that names a block passes only inserts of that block: they come from the block's own
// list (a drawing with its profile sheets in paper space holds hundreds of thousands of other
// inserts). Nullopt when the filter names no block or asks for another type.
std::optional<std::vector<Entity*>> SelectionSet::InsertsNamedIn(
    const Filter& filter, const std::vector<EntityType>& types) const {
  if (types.empty() || types.front() != EntityType::Insert) return std::nullopt;
  const auto named = std::find_if(filter.begin(), filter.end(), [](const FilterItem& item) {
    return item.code == kFilterBlockName;
  });
  if (named == filter.end()) return std::nullopt;
  const Block* definition = document_->Blocks().Find(named->value);
  // An empty list differs from nullopt: no such block means nothing can match, and the caller then
  // skips the wider search.
  if (definition == nullptr) return std::vector<Entity*>{};
  return document_->InsertsInSpaces(*definition);
}

void SelectionSet::Select(int mode, const Point3& corner1, const Point3& corner2,
                          const Filter& filter) {
  CheckAlive();
  CheckFilter(filter);
  // The types and layer gathered here only narrow the candidates, and only the first of each kind
  // is used. FilterMatch then applies every item, so contradictory pairs such as two different
  // layers end with no hits.
  if (mode == SelectMode::kAll) {
    std::vector<EntityType> types;
    const Layer* layer = nullptr;
    for (const FilterItem& item : filter) {
      if (item.code == kFilterType && types.empty()) {
        // Records kept opaque (e.g. a foreign REGION) answer to their type name too.
        types.push_back(EntityTypeFromDxfName(item.value));
        if (types.front() != EntityType::Opaque) types.push_back(EntityType::Opaque);
      }
      if (item.code == kFilterBlockName && types.empty()) types.push_back(EntityType::Insert);
      if (item.code == kFilterLayer && layer == nullptr) {
        layer = document_->Layers().Find(item.value);
        if (layer == nullptr) return;  // no such layer: nothing matches
      }
    }
    std::optional<std::vector<Entity*>> named = InsertsNamedIn(filter, types);
    std::vector<Entity*> hits =
        named ? std::move(*named) : document_->EntitiesOfTypeAndLayer(types, layer);
    const FilterMatch matches(*document_, filter);
    std::erase_if(hits, [&](const Entity* e) { return !matches(*e); });
    Append(hits);
    return;
  }
  if (mode != SelectMode::kWindow && mode != SelectMode::kCrossing)
    Raise(ErrorKind::InvalidInput, "Unsupported selection mode " + std::to_string(mode));
  const double eps = document_->Options().epsilon;
  const Box2 rect = Box2::Of(corner1, corner2);
  const FilterMatch matches(*document_, filter);
  // The search box is grown by the tolerance so that entities lying just outside the rectangle,
  // yet close enough to count, are among the candidates.
  std::vector<Entity*> hits = ModelSpaceHits(rect.Grown(eps));
  std::erase_if(hits, [&](const Entity* e) {
    if (!e->LayerObject().IsShown() || !matches(*e)) return true;
    // A window compares extents only. With a rectangle from 0 to 10 and a tolerance of 0.01, an
    // entity reaching 10.005 is still taken.
    if (mode == SelectMode::kWindow) return !rect.Grown(eps).Contains(e->PlanExtents());
    return !CrossesRectangle(*e, rect, eps);
  });
  SortBySequence(hits);
  Append(hits);
}

void SelectionSet::Select(int mode, const Point3& corner1, const Point3& corner2,
                          const std::vector<std::int16_t>& filterCodes,
                          const std::vector<Value>& filterValues) {
  Select(mode, corner1, corner2, MakeFilter(filterCodes, filterValues));
}

void SelectionSet::SelectByPolygon(int mode, const std::vector<Point3>& points,
                                   const Filter& filter) {
  CheckAlive();
  CheckFilter(filter);
  const double eps = document_->Options().epsilon;
  if (mode == SelectMode::kFence) {
    if (points.size() < 2) Raise(ErrorKind::GenericFailure, "A fence needs two points");
    const FilterMatch matches(*document_, filter);
    std::vector<Entity*> candidates;
    if (points.size() == 2) {
      // One box: the index gives each entity once.
      candidates = ModelSpaceHits(Box2::Of(points[0], points[1]).Grown(eps));
    } else {
      // Each fence segment is searched by its own box, which stays small: (0,0), (10,0), (10,10)
      // searches two thin strips rather than the full 10 by 10 square. An entity may lie in
      // several boxes, so `seen` keeps it from being tested and appended twice.
      std::unordered_set<Entity*> seen;
      for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        for (Entity* e : ModelSpaceHits(Box2::Of(points[i], points[i + 1]).Grown(eps)))
          if (seen.insert(e).second) candidates.push_back(e);
      }
    }
    std::erase_if(candidates, [&](const Entity* e) {
      return !e->LayerObject().IsShown() || !matches(*e) || !CrossesFence(*e, points, eps);
    });
    SortBySequence(candidates);
    Append(candidates);
    return;
  }
  if (mode != SelectMode::kWindowPolygon)
    Raise(ErrorKind::InvalidInput, "Unsupported selection mode " + std::to_string(mode));
  SelectInPolygon(points, {{this, &filter}});
}

void SelectionSet::SelectByPolygon(
    int mode, const std::vector<Point3>& points,
    const std::vector<std::pair<SelectionSet*, const Filter*>>& sets) {
  // All sets and filters are checked before any selecting, so an error leaves every set unchanged.
  // An empty list of sets still has its mode checked, then does nothing.
  for (const auto& [set, filter] : sets) {
    set->CheckAlive();
    CheckFilter(*filter);
    if (set->document_ != sets.front().first->document_)
      Raise(ErrorKind::InvalidInput, "Selection sets of different documents");
  }
  if (mode != SelectMode::kWindowPolygon)
    Raise(ErrorKind::InvalidInput, "Unsupported selection mode " + std::to_string(mode));
  if (!sets.empty()) SelectInPolygon(points, sets);
}

void SelectionSet::SelectInPolygon(
    const std::vector<Point3>& points,
    const std::vector<std::pair<SelectionSet*, const Filter*>>& sets) {
  SelectionSet& first = *sets.front().first;
  const double eps = first.document_->Options().epsilon;
  std::vector<Point3> polygon = points;
  // A polygon given with its first point repeated is accepted, but the repeat does not count: A,
  // B, C, A is a triangle, while A, B, A leaves two points and raises.
  if (polygon.size() > 1 && polygon.front().x == polygon.back().x &&
      polygon.front().y == polygon.back().y)
    polygon.pop_back();
  if (polygon.size() < 3) Raise(ErrorKind::GenericFailure, "A polygon needs three points");
  Box2 bounds;
  for (const Point3& p : polygon) bounds.Include(p);
  std::vector<FilterMatch> matches;
  matches.reserve(sets.size());
  for (const auto& [set, filter] : sets) matches.emplace_back(*set->document_, *filter);
  // One pass over the candidates serves every set: each entity is read while it is at hand.
  std::vector<std::vector<Entity*>> hits(sets.size());
  // The box is not grown here, since whatever lies strictly inside the polygon also lies within
  // its bounds.
  for (Entity* e : first.ModelSpaceHits(bounds)) {
    if (!e->LayerObject().IsShown()) continue;
    std::optional<bool> inside;  // decided once, for the first set whose filter takes it
    for (std::size_t s = 0; s < sets.size(); ++s) {
      if (!matches[s](*e)) continue;
      if (!inside) {
        // The extents are compared first because that is cheaper than building the shape and
        // testing it against each edge.
        inside =
            bounds.Contains(e->PlanExtents()) && StrictlyInsidePolygon(ShapeOf(*e), polygon, eps);
      }
      if (*inside) hits[s].push_back(e);
    }
  }
  // Appending in the order of the list matters when a set comes twice: its second batch is checked
  // against the members the first one added.
  for (std::size_t s = 0; s < sets.size(); ++s) {
    SortBySequence(hits[s]);
    sets[s].first->Append(hits[s]);
  }
}

void SelectionSet::SelectByPolygon(int mode, const std::vector<Point3>& points,
                                   const std::vector<std::int16_t>& filterCodes,
                                   const std::vector<Value>& filterValues) {
  SelectByPolygon(mode, points, MakeFilter(filterCodes, filterValues));
}

void SelectionSet::Clear() {
  CheckAlive();
  members_->Clear();
}

void SelectionSet::Erase() {
  CheckAlive();
  for (Entity* e : members_->items)
    if (!e->IsErased()) e->Erase();
  members_->Clear();
}

void SelectionSet::Delete() {
  CheckAlive();
  // Frees the name, so a new set may take it at once. The old object still raises ObjectErased
  // rather than turning into the new set.
  document_->SelectionSets().Remove(*this);
  // The set stays allocated for stale references; its lists give their memory back.
  members_.reset();
}

// --- SelectionSets -------------------------------------------------------------------------

SelectionSets::SelectionSets(cad::Document& document) : document_(document) {}
SelectionSets::~SelectionSets() = default;

SelectionSet& SelectionSets::Add(std::string_view name) {
  document_.CheckOpen();
  std::string trimmed = TrimName(name);
  if (trimmed.empty()) Raise(ErrorKind::InvalidInput, "A selection set needs a name");
  // The key is made before `trimmed` is moved into the name store below.
  const std::string key = NameKey(trimmed);
  if (byKey_.count(key) != 0)
    Raise(ErrorKind::SelectionSetExists, "Selection set \"" + trimmed + "\" exists");
  // Inserting a spelling used before returns the string already stored. Elements of an
  // unordered_set keep their address when it grows, so the set can hold a pointer to its name.
  const std::string& stored = *names_.insert(std::move(trimmed)).first;
  // A deque does not move its elements when it grows at the end, so the pointers in `order_` and
  // `byKey_`, and references given to callers, stay valid.
  SelectionSet& set = owned_.emplace_back(document_, stored);
  order_.push_back(&set);
  byKey_.emplace(key, &set);
  return set;
}

SelectionSet* SelectionSets::Find(std::string_view name) const {
  document_.CheckOpen();
  auto it = byKey_.find(NameKey(name));
  return it == byKey_.end() ? nullptr : it->second;
}

SelectionSet& SelectionSets::Item(std::string_view name) const {
  if (SelectionSet* set = Find(name)) return *set;
  Raise(ErrorKind::KeyNotFound, "Key not found: selection set \"" + std::string(name) + "\"");
}

// Indices count from zero in order of creation and close up after a deletion: with three sets,
// removing index 1 moves the last from 2 to 1.
SelectionSet& SelectionSets::Item(std::size_t index) const {
  document_.CheckOpen();
  if (index >= order_.size()) Raise(ErrorKind::SubscriptOutOfRange, "Subscript out of range");
  return *order_[index];
}

std::size_t SelectionSets::Count() const {
  document_.CheckOpen();
  return order_.size();
}

// Must run only for a set still in the collection, as Delete ensures with CheckAlive; later the
// key could belong to a newer set of the same name. `owned_` and `names_` are left alone on
// purpose, since the deleted set still points to its name.
void SelectionSets::Remove(SelectionSet& set) {
  byKey_.erase(NameKey(*set.name_));
  std::erase(order_, &set);
}

}  // namespace duvra::cad
