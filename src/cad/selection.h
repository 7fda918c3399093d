#pragma once
// Selection sets (per document, never saved). A selection call appends its hits in database
// order; an entity already in the set is not added again.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/value.h"

namespace duvra::cad {

// Selection modes.
struct SelectMode {
  static constexpr int kWindow = 0;         // wholly inside the rectangle
  static constexpr int kCrossing = 1;       // inside or touching the rectangle
  static constexpr int kFence = 2;          // crossed or touched by the polyline
  static constexpr int kAll = 5;            // model and paper space
  static constexpr int kWindowPolygon = 6;  // wholly and strictly inside the polygon
};

// One filter pair. Codes: 0 DXF type, 2 block name (inserts), 8 layer. Matching is
// case-insensitive and literal; pairs are ANDed.
struct FilterItem {
  std::int16_t code = 0;
  std::string value;
};
using Filter = std::vector<FilterItem>;

// Builds a filter from parallel lists (as the automation calls pass them): lists of unequal
// length, empty lists, a non-text value, or a code other than 0, 2, 8 raise GenericFailure.
Filter MakeFilter(const std::vector<std::int16_t>& codes, const std::vector<Value>& values);

class SelectionSet {
 public:
  // `name` is one of the collection's names, which live as long as the document.
  SelectionSet(cad::Document& document, const std::string& name);
  SelectionSet(const SelectionSet&) = delete;
  SelectionSet& operator=(const SelectionSet&) = delete;

  const std::string& Name() const;
  // Members, erased ones included at their positions.
  std::size_t Count() const;
  Entity& Item(std::size_t index) const;  // SubscriptOutOfRange past the end
  const std::vector<Entity*>& Items() const;
  std::vector<Entity*>::const_iterator begin() const { return Items().begin(); }
  std::vector<Entity*>::const_iterator end() const { return Items().end(); }
  bool Contains(const Entity& entity) const;

  // Modes 0, 1 (rectangle c1-c2, any corner order, z ignored; c1 = c2 selects every
  // segment within the tolerance of the point) and 5 (corners ignored). Geometric modes search
  // model space only and skip entities on off or frozen layers; mode 5 takes both spaces and
  // all layers, never block contents or attributes. Other modes raise InvalidInput.
  void Select(int mode, const Point3& corner1, const Point3& corner2, const Filter& filter = {});
  void Select(int mode, const Point3& corner1, const Point3& corner2,
              const std::vector<std::int16_t>& filterCodes, const std::vector<Value>& filterValues);
  void SelectAll(const Filter& filter = {}) { Select(SelectMode::kAll, {}, {}, filter); }
  // Modes 2 (fence) and 6 (window polygon). Fewer than 2 points (fence) or 3 (polygon) raise
  // GenericFailure.
  void SelectByPolygon(int mode, const std::vector<Point3>& points, const Filter& filter = {});
  void SelectByPolygon(int mode, const std::vector<Point3>& points,
                       const std::vector<std::int16_t>& filterCodes,
                       const std::vector<Value>& filterValues);
  // Mode 6 into several sets of one document, each with its filter, as one call per set in
  // their order would select (a set may come twice), with one search of the polygon's box for
  // all. Every set and filter is checked first. Only mode 6; others raise InvalidInput.
  static void SelectByPolygon(int mode, const std::vector<Point3>& points,
                              const std::vector<std::pair<SelectionSet*, const Filter*>>& sets);
  // Appends the given entities (duplicates skipped).
  void AddItems(const std::vector<Entity*>& entities);

  // Empties the set.
  void Clear();
  // Erases every live member from the drawing and empties the set.
  void Erase();
  // Removes the set from the collection; any later member raises ObjectErased.
  void Delete();
  bool IsDeleted() const { return members_ == nullptr; }

 private:
  friend class SelectionSets;
  void CheckAlive() const;
  // `distinct`: no entity is twice among the hits, as every selection gives them.
  void Append(const std::vector<Entity*>& hits, bool distinct = true);
  std::vector<Entity*> ModelSpaceHits(const Box2& box) const;
  std::optional<std::vector<Entity*>> InsertsNamedIn(const Filter& filter,
                                                     const std::vector<EntityType>& types) const;
  static void SelectInPolygon(const std::vector<Point3>& points,
                              const std::vector<std::pair<SelectionSet*, const Filter*>>& sets);
  // The lists, held apart so that a deleted set (kept for stale references) is small.
  struct Members {
    std::vector<Entity*> items;
    // The items for look-ups, made on the first look-up or the first append to a set that has
    // items: a set filled by one selection and then walked never makes it.
    std::unordered_set<const Entity*> set;
    bool setMade = false;
    void MakeSet();
    void Clear();
  };
  cad::Document* document_;
  const std::string* name_;
  std::unique_ptr<Members> members_;  // null once deleted
};

class SelectionSets {
 public:
  explicit SelectionSets(cad::Document& document);
  SelectionSets(const SelectionSets&) = delete;
  SelectionSets& operator=(const SelectionSets&) = delete;
  ~SelectionSets();

  // SelectionSetExists when the name (case-insensitive) is in use.
  SelectionSet& Add(std::string_view name);
  SelectionSet& Item(std::string_view name) const;  // KeyNotFound
  SelectionSet& Item(std::size_t index) const;      // SubscriptOutOfRange
  SelectionSet* Find(std::string_view name) const;
  std::size_t Count() const;

 private:
  friend class SelectionSet;
  void Remove(SelectionSet& set);
  cad::Document& document_;
  std::vector<SelectionSet*> order_;
  std::unordered_map<std::string, SelectionSet*> byKey_;
  // Deleted sets stay allocated so that stale references raise instead of crashing: commands
  // make and delete sets by the hundred thousand, so they are kept in blocks, a deleted one
  // three pointers wide, with the names they were given kept once each.
  std::deque<SelectionSet> owned_;
  std::unordered_set<std::string> names_;
};

}  // namespace duvra::cad
