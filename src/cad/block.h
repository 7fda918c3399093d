#pragma once
// Blocks: model space, paper space and block definitions. Each holds its entities in database
// order (creation order, file order after a load) and offers the creation methods.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/object.h"
#include "cad/packed_pointers.h"

namespace duvra::cad {

class Blocks;

class Block final : public DbObject {
 public:
  Block(cad::Document& document, std::string name, const Point3& origin);
  ~Block() override;

  // The stored spelling ("*Model_Space", "*Paper_Space", or as first added).
  const std::string& Name() const;
  Point3 Origin() const;
  void SetOrigin(const Point3& p);
  bool IsModelSpace() const { return modelSpace_; }
  bool IsPaperSpace() const { return paperSpace_; }
  bool IsLayout() const { return IsModelSpace() || IsPaperSpace(); }
  bool IsErased() const { return erased_; }
  // Deletes the definition: DeleteRefused while any insert references it, or for a space.
  void Delete();

  // Live entities in database order.
  std::size_t Count() const;
  // The i-th live entity (SubscriptOutOfRange past the end). O(1) while nothing was erased
  // since the last compaction.
  Entity& Item(std::size_t index) const;
  std::vector<Entity*> Entities() const;
  template <class F>
  void ForEach(F&& visit) const {
    for (Entity* e : entities_)
      if (!e->IsErased()) visit(*e);
  }

  // --- Creation methods. Each appends in database order with the active layer (the
  // definition's own "0" semantics are the caller's), colour ByLayer, the active text style.
  Line& AddLine(const Point3& start, const Point3& end);
  Circle& AddCircle(const Point3& center, double radius);                        // radius > 0
  Text& AddText(std::string_view text, const Point3& insertion, double height);  // height > 0
  PointEntity& AddPoint(const Point3& p);
  // x, y, z triples -> heavy POLYLINE; GenericFailure when not a multiple of 3 or < 1 vertex.
  Polyline& AddPolyline(const std::vector<double>& xyz);
  // x, y pairs -> LWPOLYLINE.
  LwPolyline& AddLightWeightPolyline(const std::vector<double>& xy);
  Solid& AddSolid(const Point3& p1, const Point3& p2, const Point3& p3, const Point3& p4);
  // Raises BlockNotDefined when no block has the name; makes one attribute reference per
  // non-constant attribute definition.
  Insert& InsertBlock(const Point3& insertion, std::string_view blockName, double xScale,
                      double yScale, double zScale, double rotation);
  // Definitions only (InvalidInput in a space): height > 0; tag trimmed, non-empty, no inner
  // blank, case kept.
  AttributeDefinition& AddAttribute(double height, int mode, std::string_view prompt,
                                    const Point3& insertion, std::string_view tag,
                                    std::string_view defaultValue);
  // Paper space only.
  Viewport& AddPViewport(const Point3& center, double width, double height);
  // Told by a viewport of this block whose id was set: the next id is looked for anew.
  void ForgetViewportIds() { viewportIdCeiling_ = -1; }

  // --- For the file reader and later commands.
  // An insert without attribute references (the reader appends them as read).
  Insert& InsertBlockWithoutAttributes(const Point3& insertion, std::string_view blockName,
                                       double xScale, double yScale, double zScale,
                                       double rotation);
  Region& AddRegionFromLoops(std::vector<std::vector<Point3>> loops);
  OpaqueEntity& AddOpaque(std::string dxfName, GroupCodes codes);
  // An empty entity of the given modelled type (not Attribute or Opaque), to be filled.
  Entity& AddEmpty(EntityType type);

  // Handles of the BLOCK and ENDBLK records in a file (the block's own handle is the block
  // record's). Assigned on creation.
  HandleId BeginHandle() const { return beginHandle_; }
  HandleId EndHandle() const { return endHandle_; }
  void SetBeginHandle(HandleId h) { beginHandle_ = h; }
  void SetEndHandle(HandleId h) { endHandle_ = h; }
  int Flags() const { return flags_; }  // BLOCK 70 bits, stored only
  void SetFlags(int flags) { flags_ = flags; }
  const std::string& Description() const { return description_; }
  void SetDescription(std::string text) { description_ = std::move(text); }
  // Handle of the layout object of a space block (0 for definitions), for the writer.
  HandleId LayoutHandle() const { return layoutHandle_; }
  void SetLayoutHandle(HandleId h) { layoutHandle_ = h; }

  // Inserts that reference this block (not erased).
  std::size_t ReferenceCount() const;
  // Plan extents of the definition's entities in block coordinates (attribute definitions
  // excluded). Empty when it has none.
  Box2 ContentExtents() const;

 private:
  friend class Blocks;
  friend class Document;
  friend class Entity;
  friend class Insert;
  friend class UndoJournal;
  template <class T>
  T& Append(std::unique_ptr<T> entity);
  void CheckAlive() const;
  void Compact() const;
  // In a drawing that is closing: destroys the entities now rather than with the block, in
  // database order as the destructor would, telling `told` how many of entities_ are gone every
  // few thousand (a space of millions takes a while).
  void DestroyEntities(const std::function<void(std::size_t destroyed)>& told);
  void InvalidateContent();
  // ContentExtents of this block alone, its inserts' definitions being measured already.
  void MeasureContent() const;
  Attribute& AddAttributeFrom(Insert& insert, const AttributeDefinition& definition,
                              const Insert::Turn& turn);

  std::string name_;
  bool modelSpace_ = false, paperSpace_ = false;  // by the name, which never changes
  Point3 origin_;
  bool erased_ = false;
  // All entities ever appended, erased ones included, in database order; the block owns them.
  PackedPointers<Entity> entities_;
  // The attribute definitions among them, so that inserting the block does not walk every
  // entity of its definition.
  std::vector<const AttributeDefinition*> attributeDefinitions_;
  // Live entities, listed apart from entities_ once one was erased (until then they are all of
  // them, and a second list of millions would only cost memory); rebuilt lazily after erasures.
  mutable std::vector<Entity*> live_;
  mutable bool liveDirty_ = false;
  mutable bool liveListed_ = false;
  std::size_t erasedCount_ = 0;  // erased entities among entities_
  // Every insert ever made of this definition, in the order they were made, erased ones
  // included (an insert keeps its definition for good), and how many are not erased: a drawing
  // holds millions of inserts, and a list costs a fraction of a set.
  PackedPointers<Insert> references_;
  std::size_t liveReferences_ = 0;
  mutable Box2 contentExtents_;
  mutable bool contentDirty_ = true;
  mutable bool computingExtents_ = false;  // guards against a block that contains itself
  HandleId beginHandle_ = 0, endHandle_ = 0, layoutHandle_ = 0;
  int flags_ = 0;
  std::string description_;
  // The largest viewport id among the entities ever appended (-1: not known, look it up).
  int viewportIdCeiling_ = -1;
};

using Space = Block;

class Blocks final {
 public:
  explicit Blocks(cad::Document& document);  // creates "*Model_Space" and "*Paper_Space"
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  ~Blocks();

  // Live blocks: "*Model_Space", "*Paper_Space", then creation order.
  std::size_t Count() const;
  Block& Item(std::size_t index) const;      // SubscriptOutOfRange
  Block& Item(std::string_view name) const;  // case-insensitive; KeyNotFound
  Block* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  std::vector<Block*> All() const;
  // Creates the block, or returns the existing definition unchanged.
  Block& Add(const Point3& origin, std::string_view name);
  Block& ModelSpace() const;
  Block& PaperSpace() const;
  HandleId TableHandle() const { return tableHandle_; }  // BLOCK_RECORD table
  void SetTableHandle(HandleId h) { tableHandle_ = h; }

 private:
  friend class Block;
  friend class Document;  // destroys the entities of a closing drawing
  void Remove(Block& block);
  cad::Document& document_;
  std::vector<std::unique_ptr<Block>> blocks_;  // erased ones stay allocated
  std::unordered_map<std::string, Block*> byKey_;
  HandleId tableHandle_ = 0;
};

}  // namespace duvra::cad
