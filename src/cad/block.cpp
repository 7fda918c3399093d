/*
 * Creates, measures and erases the contents of blocks, and keeps a document's blocks by name. The
 * creation methods fill a new entity and hand it to Append, directly or through another creation
 * method; Append gives it owner, layer and sequence, stores it and tells the document. Erased
 * entities and blocks stay allocated and are skipped by flag, so counts, the live list and the
 * name map are kept beside the owning lists and must change with them. Extents are cached and
 * measured again on demand after InvalidateContent.
 */
#include "cad/block.h"

#include <algorithm>
#include <cmath>

#include "cad/document.h"
#include "cad/error.h"
#include "cad/input_checks.h"
#include "cad/names.h"
#include "cad/opaque_shapes.h"
#include "cad/transaction.h"

namespace duvra::cad {

namespace {

// Blocks adds the two spaces under these names, and the Block constructor recognises a space by
// comparing with them.
constexpr const char* kModelSpaceName = "*Model_Space";
constexpr const char* kPaperSpaceName = "*Paper_Space";

// Negative factors pass, so an insert can be mirrored; NaN fails the isfinite test.
void RequireScale(double s) {
  if (s == 0.0 || !std::isfinite(s)) Raise(ErrorKind::InvalidInput, "Invalid scale factor");
}

}  // namespace

// The flags compare the member name_, not the parameter, which has been moved from by then. This
// relies on name_ being declared before them in the class.
Block::Block(cad::Document& document, std::string name, const Point3& origin)
    : DbObject(document, ObjectKind::Block), name_(std::move(name)),
      modelSpace_(NamesEqual(name_, kModelSpaceName)),
      paperSpace_(NamesEqual(name_, kPaperSpaceName)), origin_(origin) {}

// entities_ holds plain pointers that the block owns, erased entities included, so each is deleted
// here.
Block::~Block() {
  for (Entity* entity : entities_) delete entity;
}

// `told` must be callable. For 10000 entities it hears 4096, 8192 and 10000; for an empty block it
// hears 0 once. While the loop runs, entities_ still holds pointers to destroyed entities, so
// `told` must not walk the block.
void Block::DestroyEntities(const std::function<void(std::size_t destroyed)>& told) {
  constexpr std::size_t kTellEvery = 4096;
  const std::size_t count = entities_.Size();
  for (std::size_t index = 0; index < count; ++index) {
    delete entities_[index];
    if ((index + 1) % kTellEvery == 0) told(index + 1);
  }
  // The attribute definition list and the live list point to the same entities, so they are
  // emptied together with entities_.
  entities_.Clear();
  attributeDefinitions_.clear();
  live_.clear();
  liveListed_ = false;
  told(count);
}

// A closed document is reported before an erased block.
void Block::CheckAlive() const {
  Document().CheckOpen();
  if (erased_) Raise(ErrorKind::ObjectErased, "Block was deleted");
}

// Has no CheckAlive because Delete marks the block erased before Blocks::Remove reads its name.
const std::string& Block::Name() const { return name_; }

Point3 Block::Origin() const {
  CheckAlive();
  return origin_;
}

// Goes through InvalidateContent so that the document also refreshes the inserts of this block.
void Block::SetOrigin(const Point3& p) {
  CheckAlive();
  RequireFinite(p);
  origin_ = p;
  InvalidateContent();
}

// Only live inserts prevent deletion. The entities are marked erased and unregistered but not
// freed: they stay in entities_ until the block itself is destroyed.
void Block::Delete() {
  CheckAlive();
  if (IsLayout()) Raise(ErrorKind::DeleteRefused, "A space cannot be deleted");
  if (ReferenceCount() > 0)
    Raise(ErrorKind::DeleteRefused, "Block \"" + name_ + "\" is referenced and cannot be deleted");
  cad::Document& doc = Document();
  for (Entity* e : entities_) {
    // An insert erased earlier no longer counts in its definition's liveReferences_, so only those
    // still live are subtracted.
    if (!e->IsErased()) {
      e->erased_ = true;
      // A nested insert no longer holds its definition.
      if (e->Type() == EntityType::Insert) {
        // If A is inserted only once, inside B, deleting B takes A's count from 1 to 0, and A can
        // then be deleted too.
        auto& nested = static_cast<Insert&>(*e);
        --nested.definition_->liveReferences_;
      }
    }
    doc.Unregister(*e);
  }
  erased_ = true;
  doc.Blocks().Remove(*this);
  doc.Unregister(*this);
  doc.Touch();
}

// Does nothing until an erasure has marked the list dirty. Afterwards liveListed_ stays true, so
// Item reads live_ and Append keeps it up to date.
void Block::Compact() const {
  if (!liveDirty_) return;
  live_.clear();
  for (Entity* e : entities_)
    if (!e->IsErased()) live_.push_back(e);
  liveDirty_ = false;
  liveListed_ = true;
}

// With 10 entities appended and 3 of them erased this gives 7, without walking the list.
std::size_t Block::Count() const {
  CheckAlive();
  return entities_.Size() - erasedCount_;
}

// Compact must come first, as it decides which list is indexed. With A, B, C and B erased, live_
// becomes A, C and index 1 gives C. Before any erasure, positions in entities_ are already the
// live positions.
Entity& Block::Item(std::size_t index) const {
  CheckAlive();
  Compact();
  if (index >= Count()) Raise(ErrorKind::SubscriptOutOfRange, "Subscript out of range");
  return liveListed_ ? *live_[index] : *entities_[index];
}

std::vector<Entity*> Block::Entities() const {
  CheckAlive();
  // The caller gets a copy either way, so it may add or erase entities while walking the result.
  if (liveListed_ && !liveDirty_) return live_;
  // Listed afresh rather than through the list Item keeps, which would hold every live entity a
  // second time for as long as the block lives.
  std::vector<Entity*> live;
  live.reserve(Count());
  for (Entity* e : entities_)
    if (!e->IsErased()) live.push_back(e);
  return live;
}

// Reads the running count, since references_ also holds erased inserts.
std::size_t Block::ReferenceCount() const { return liveReferences_; }

// The flag is set before the inserts are refreshed, so that an extent asked for during the refresh
// is not the old one. Spaces are skipped because they cannot be inserted.
void Block::InvalidateContent() {
  contentDirty_ = true;
  if (!IsLayout() && liveReferences_ != 0) Document().RefreshInsertsOf(*this);
}

// Depth first: if this block inserts A and A inserts B, the stack grows to this, A, B, and they
// are measured in the order B, A, this. Each result stays cached until the block's content is
// invalidated.
Box2 Block::ContentExtents() const {
  if (!contentDirty_) return contentExtents_;
  if (computingExtents_) return {};  // a block that contains itself: measured without itself
  // The definitions inserted are measured first, the most deeply nested first, on a stack of our
  // own rather than by recursion (nesting may be tens of thousands deep): then every insert finds
  // the extents of its definition ready.
  struct Frame {
    const Block* block;
    std::size_t next;  // the next entity to look at
  };
  std::vector<Frame> stack{{this, 0}};
  // The flag marks a block as being on the stack; MeasureContent clears it just before the frame
  // is popped.
  computingExtents_ = true;
  while (!stack.empty()) {
    Frame& top = stack.back();
    const Block* block = top.block;
    const Block* nested = nullptr;
    while (nested == nullptr && top.next < block->entities_.Size()) {
      const Entity& e = *block->entities_[top.next++];
      if (e.IsErased() || e.Type() != EntityType::Insert) continue;
      const Block& definition = static_cast<const Insert&>(e).BlockDefinition();
      // A definition measured already needs no visit. One that is on the stack is passed over, so
      // a loop of blocks cannot push the same block twice and the walk ends.
      if (definition.contentDirty_ && !definition.computingExtents_) nested = &definition;
    }
    if (nested != nullptr) {
      nested->computingExtents_ = true;
      // Pushing may move the frames, so `top` must not be used after this; the outer loop fetches
      // it again. Its `next` is already past this insert, so the scan resumes behind it.
      stack.push_back({nested, 0});
      continue;
    }
    block->MeasureContent();
    stack.pop_back();
  }
  return contentExtents_;
}

// Expects the definitions of its inserts to be measured already. With nothing to include, the
// cached box stays empty.
void Block::MeasureContent() const {
  Box2 box;
  for (Entity* e : entities_) {
    if (e->IsErased() || e->Type() == EntityType::AttributeDefinition) continue;
    box.Include(ShownExtents(*e));
  }
  // Cleared only after the loop, so that a request for this block's extents while it is being
  // measured gets an empty box instead of starting over.
  computingExtents_ = false;
  contentExtents_ = box;
  contentDirty_ = false;
}

// Takes a filled entity and makes it part of the block. The callers do their checks first, because
// nothing here refuses an entity.
template <class T>
T& Block::Append(std::unique_ptr<T> entity) {
  cad::Document& doc = Document();
  T& ref = *entity;
  Entity& base = ref;
  base.SetOwner(*this);
  // A layer chosen beforehand is kept; only an entity without one gets the active layer.
  if (base.layer_ == nullptr) base.layer_ = &doc.ActiveLayer();
  base.sequence_ = doc.NextSequence();
  doc.Register(base);
  entities_.PushBack(&base);
  // Released only after PushBack, since a throw there would otherwise leak the entity.
  entity.release();  // owned by the list from here
  // A dirty live list is left alone, as Compact will pick the entity up from entities_; a list
  // never made is not needed yet.
  if (liveListed_ && !liveDirty_) live_.push_back(&base);
  if (base.Type() == EntityType::AttributeDefinition)
    attributeDefinitions_.push_back(static_cast<const AttributeDefinition*>(&base));
  // Comes last, when the entity has its owner, layer, sequence and place in the lists.
  doc.OnEntityAdded(base);
  return ref;
}

// The points are checked before anything is built, so a refused line leaves the block unchanged.
Line& Block::AddLine(const Point3& start, const Point3& end) {
  CheckAlive();
  RequireFinite(start);
  RequireFinite(end);
  auto line = std::make_unique<Line>(Document());
  line->start_ = start;
  line->end_ = end;
  return Append(std::move(line));
}

Circle& Block::AddCircle(const Point3& center, double radius) {
  CheckAlive();
  RequireFinite(center);
  RequirePositive(radius, "radius");
  auto circle = std::make_unique<Circle>(Document());
  circle->center_ = center;
  circle->radius_ = radius;
  return Append(std::move(circle));
}

Text& Block::AddText(std::string_view text, const Point3& insertion, double height) {
  CheckAlive();
  RequireFinite(insertion);
  RequirePositive(height, "text height");
  auto entity = std::make_unique<Text>(Document());
  entity->text_ = text;
  // StorePoints takes an insertion and an alignment point; a new text has both in the same place.
  entity->StorePoints(insertion, insertion);
  entity->TakeActiveStyle(height);
  return Append(std::move(entity));
}

PointEntity& Block::AddPoint(const Point3& p) {
  CheckAlive();
  RequireFinite(p);
  auto point = std::make_unique<PointEntity>(Document());
  point->point_ = p;
  return Append(std::move(point));
}

Polyline& Block::AddPolyline(const std::vector<double>& xyz) {
  CheckAlive();
  // Three values make one vertex and six make two; seven are refused, as is an empty array.
  if (xyz.size() < 3 || xyz.size() % 3 != 0)
    Raise(ErrorKind::GenericFailure, "Invalid point array: x, y, z triples expected");
  cad::Document& doc = Document();
  auto polyline = std::make_unique<Polyline>(doc);
  for (std::size_t i = 0; i < xyz.size(); i += 3) {
    PolylineVertex v;
    v.point = {xyz[i], xyz[i + 1], xyz[i + 2]};
    RequireFinite(v.point);
    // Each vertex has its own handle, and seqEnd_ takes one more: two vertices use three handles
    // here.
    v.handle = doc.NewHandle();
    polyline->vertices_.push_back(v);
  }
  polyline->seqEnd_ = doc.NewHandle();
  return Append(std::move(polyline));
}

// A single pair is enough. A bad pair raises before Append, so the half-filled polyline is dropped
// and the block stays as it was.
LwPolyline& Block::AddLightWeightPolyline(const std::vector<double>& xy) {
  CheckAlive();
  if (xy.size() < 2 || xy.size() % 2 != 0)
    Raise(ErrorKind::GenericFailure, "Invalid point array: x, y pairs expected");
  auto polyline = std::make_unique<LwPolyline>(Document());
  for (std::size_t i = 0; i < xy.size(); i += 2) {
    RequireFinite({xy[i], xy[i + 1], 0.0});
    polyline->vertices_.push_back({xy[i], xy[i + 1], 0.0, 0.0, 0.0});
  }
  return Append(std::move(polyline));
}

// The corners keep the order given, and equal points are accepted.
Solid& Block::AddSolid(const Point3& p1, const Point3& p2, const Point3& p3, const Point3& p4) {
  CheckAlive();
  for (const Point3* p : {&p1, &p2, &p3, &p4}) RequireFinite(*p);
  auto solid = std::make_unique<Solid>(Document());
  solid->corners_[0] = p1;
  solid->corners_[1] = p2;
  solid->corners_[2] = p3;
  solid->corners_[3] = p4;
  return Append(std::move(solid));
}

// All checks come before the definition's reference list and count are touched, so a refused
// insert leaves no trace there.
Insert& Block::InsertBlockWithoutAttributes(const Point3& insertion, std::string_view blockName,
                                            double xScale, double yScale, double zScale,
                                            double rotation) {
  CheckAlive();
  cad::Document& doc = Document();
  Block* definition = doc.Blocks().Find(blockName);
  if (definition == nullptr)
    Raise(ErrorKind::BlockNotDefined, "Block \"" + std::string(blockName) + "\" is not defined");
  // Only direct self-insertion is refused. A longer loop, A in B and B in A, passes this test;
  // ContentExtents copes with it through computingExtents_.
  if (definition == this || definition->IsLayout())
    Raise(ErrorKind::InvalidInput, "A block cannot be inserted into itself or a space");
  RequireFinite(insertion);
  RequireScale(xScale);
  RequireScale(yScale);
  RequireScale(zScale);
  if (!std::isfinite(rotation)) Raise(ErrorKind::InvalidInput, "Invalid rotation");
  auto insert = std::make_unique<Insert>(doc);
  insert->definition_ = definition;
  insert->insertion_ = insert->StoreWithZ(insertion);
  insert->StoreScale({xScale, yScale, zScale});
  insert->rotation_ = rotation;
  // The list and the count are raised together, and before Append, so the definition already
  // counts the insert when the document is told of it.
  definition->references_.PushBack(insert.get());
  ++definition->liveReferences_;
  return Append(std::move(insert));
}

// Carries one attribute definition over into the insert's place. The caller computes `turn` once
// and passes it in for all the attributes.
Attribute& Block::AddAttributeFrom(Insert& insert, const AttributeDefinition& def,
                                   const Insert::Turn& turn) {
  // InsertBlock tells the change once for the insert and all its attributes.
  Attribute& a = insert.NewAttribute();
  a.text_ = def.text_;
  a.StorePoints(insert.Transform(def.StoredInsertion(), turn),
                insert.Transform(def.StoredAlignmentPoint(), turn));
  // The sign of the y scale is dropped: a scale of -2 passes 2, so mirroring does not turn the
  // size negative.
  a.TakeLookOf(def, std::abs(insert.Scale().y));
  // The sum is not wrapped to one turn: 5.0 and 2.0 give 7.0.
  a.rotation_ = def.rotation_ + insert.rotation_;
  // A definition on layer "0" puts its attribute on the insert's layer; otherwise the attribute
  // keeps the definition's layer.
  a.layer_ = def.layer_->Name() == "0" ? insert.layer_ : def.layer_;
  a.color_ = def.color_;
  return a;
}

// The insert is appended and announced first, then given its attributes, which follow the order in
// which the definitions were added to the block.
Insert& Block::InsertBlock(const Point3& insertion, std::string_view blockName, double xScale,
                           double yScale, double zScale, double rotation) {
  Insert& insert =
      InsertBlockWithoutAttributes(insertion, blockName, xScale, yScale, zScale, rotation);
  const Block& definition = *insert.definition_;
  // Used both for the reserved length and for the loop, so the two agree. Erased and constant
  // definitions produce no attribute.
  const auto referenced = [](const AttributeDefinition* def) {
    return !def->IsErased() && (def->Look().mode & AttributeMode::kConstant) == 0;
  };
  // The list of references at its length at once: millions of inserts are made.
  insert.attributes_.Reserve(
      static_cast<std::size_t>(std::count_if(definition.attributeDefinitions_.begin(),
                                             definition.attributeDefinitions_.end(), referenced)));
  const Insert::Turn turn = insert.RotationTurn();
  for (const AttributeDefinition* def : definition.attributeDefinitions_)
    if (referenced(def)) AddAttributeFrom(insert, *def, turn);
  // Without attributes, the announcement made by Append is enough.
  if (insert.HasAttributes()) Document().OnEntityChanged(insert, true);
  return insert;
}

AttributeDefinition& Block::AddAttribute(double height, int mode, std::string_view prompt,
                                         const Point3& insertion, std::string_view tag,
                                         std::string_view defaultValue) {
  CheckAlive();
  if (IsLayout()) Raise(ErrorKind::InvalidInput, "Attribute definitions belong in blocks");
  RequirePositive(height, "attribute height");
  RequireFinite(insertion);
  if (mode < 0) Raise(ErrorKind::InvalidInput, "Invalid attribute mode");
  // " NAME " is stored from "NAME"; "A B" is refused for its inner blank, and a tag of blanks
  // alone because nothing is left.
  std::string trimmed = TrimName(tag);
  if (trimmed.empty() || trimmed.find_first_of(" \t") != std::string::npos)
    Raise(ErrorKind::InvalidInput, "Invalid attribute tag \"" + std::string(tag) + "\"");
  auto def = std::make_unique<AttributeDefinition>(Document());
  def->prompt_ = std::string(prompt);
  def->text_ = defaultValue;
  def->StorePoints(insertion, insertion);
  def->TakeActiveStyle(height);
  def->StoreTag(Document().StoredTag(std::move(trimmed)));
  def->StoreMode(mode);
  return Append(std::move(def));
}

Viewport& Block::AddPViewport(const Point3& center, double width, double height) {
  CheckAlive();
  if (!IsPaperSpace()) Raise(ErrorKind::InvalidInput, "Viewports belong in paper space");
  RequireFinite(center);
  RequirePositive(width, "viewport width");
  RequirePositive(height, "viewport height");
  // A negative ceiling means unknown. The search includes erased viewports, so their ids are not
  // given out again.
  if (viewportIdCeiling_ < 0) {
    viewportIdCeiling_ = 0;
    for (Entity* e : entities_)
      if (e->Type() == EntityType::Viewport)
        viewportIdCeiling_ = std::max(viewportIdCeiling_, static_cast<const Viewport&>(*e).id_);
  }
  // Ids start at 2: with no viewport the ceiling is 0 and the result is 2, while a highest id of 5
  // gives 6.
  const int nextId = std::max(2, viewportIdCeiling_ + 1);
  auto viewport = std::make_unique<Viewport>(Document());
  viewport->center_ = center;
  viewport->width_ = width;
  viewport->height_ = height;
  // The view has the centre and height of the viewport itself, so it starts at a scale of one to
  // one.
  viewport->viewCenter_ = center;
  viewport->viewHeight_ = height;
  viewport->id_ = nextId;
  viewportIdCeiling_ = nextId;
  return Append(std::move(viewport));
}

// The loops are moved in only after every one has been found to have at least three vertices.
Region& Block::AddRegionFromLoops(std::vector<std::vector<Point3>> loops) {
  CheckAlive();
  if (loops.empty()) Raise(ErrorKind::InvalidInput, "A region needs a loop");
  for (const auto& loop : loops)
    if (loop.size() < 3) Raise(ErrorKind::InvalidInput, "A region loop needs three vertices");
  auto region = std::make_unique<Region>(Document());
  region->loops_ = std::move(loops);
  return Append(std::move(region));
}

// The group codes are kept as given; only the type name is checked.
OpaqueEntity& Block::AddOpaque(std::string dxfName, GroupCodes codes) {
  CheckAlive();
  if (dxfName.empty()) Raise(ErrorKind::InvalidInput, "An entity needs a type name");
  auto entity = std::make_unique<OpaqueEntity>(Document());
  entity->dxfName_ = std::move(dxfName);
  entity->codes_ = std::move(codes);
  return Append(std::move(entity));
}

// For callers that fill the entity afterwards: geometry is left at its defaults, but what Append
// does not supply, such as a text style or the end handle of a polyline, is set here.
Entity& Block::AddEmpty(EntityType type) {
  CheckAlive();
  cad::Document& doc = Document();
  switch (type) {
    case EntityType::Line: return Append(std::make_unique<Line>(doc));
    case EntityType::Circle: return Append(std::make_unique<Circle>(doc));
    case EntityType::Arc: return Append(std::make_unique<Arc>(doc));
    case EntityType::Text: {
      auto text = std::make_unique<Text>(doc);
      text->TakeActiveStyle();
      return Append(std::move(text));
    }
    case EntityType::Point: return Append(std::make_unique<PointEntity>(doc));
    case EntityType::LwPolyline: return Append(std::make_unique<LwPolyline>(doc));
    case EntityType::Polyline: {
      auto polyline = std::make_unique<Polyline>(doc);
      polyline->seqEnd_ = doc.NewHandle();
      return Append(std::move(polyline));
    }
    case EntityType::Region: return Append(std::make_unique<Region>(doc));
    case EntityType::Solid: return Append(std::make_unique<Solid>(doc));
    case EntityType::AttributeDefinition: {
      if (IsLayout()) Raise(ErrorKind::InvalidInput, "Attribute definitions belong in blocks");
      auto def = std::make_unique<AttributeDefinition>(doc);
      def->TakeActiveStyle();
      def->StoreTag(doc.StoredTag("TAG"));
      return Append(std::move(def));
    }
    // No id is assigned here, unlike in AddPViewport; the size starts at 1 by 1 so that it is
    // positive.
    case EntityType::Viewport: {
      if (!IsPaperSpace()) Raise(ErrorKind::InvalidInput, "Viewports belong in paper space");
      auto viewport = std::make_unique<Viewport>(doc);
      viewport->width_ = 1.0;
      viewport->height_ = 1.0;
      return Append(std::move(viewport));
    }
    // These need data that an empty entity lacks, such as a definition or a type name, so they
    // fall through to the error below.
    case EntityType::Insert:
    case EntityType::Attribute:
    case EntityType::Opaque: break;
  }
  Raise(ErrorKind::InvalidInput, "This entity type is created by its own method");
}

// ---------------------------------------------------------------------------------------
// Blocks

Blocks::Blocks(cad::Document& document) : document_(document) {
  // The order matters: ModelSpace and PaperSpace return positions 0 and 1 of blocks_. Add also
  // registers blocks and takes handles, so those parts of the document must be ready before this
  // constructor runs.
  Add({}, kModelSpaceName);
  Add({}, kPaperSpaceName);
}

Blocks::~Blocks() = default;

// byKey_ holds live blocks only, whereas blocks_ also keeps the erased ones.
std::size_t Blocks::Count() const {
  document_.CheckOpen();
  return byKey_.size();
}

std::vector<Block*> Blocks::All() const {
  document_.CheckOpen();
  std::vector<Block*> list;
  list.reserve(byKey_.size());
  for (const auto& b : blocks_)
    if (!b->IsErased()) list.push_back(b.get());
  return list;
}

// Builds the whole list on each call, so a loop over the blocks is cheaper over All().
Block& Blocks::Item(std::size_t index) const {
  const std::vector<Block*> list = All();
  if (index >= list.size()) Raise(ErrorKind::SubscriptOutOfRange, "Subscript out of range");
  return *list[index];
}

// Lookup and insertion both go through NameKey, so spellings with the same key are one block.
// Erased blocks are not found.
Block* Blocks::Find(std::string_view name) const {
  document_.CheckOpen();
  auto it = byKey_.find(NameKey(name));
  return it == byKey_.end() ? nullptr : it->second;
}

Block& Blocks::Item(std::string_view name) const {
  if (Block* block = Find(name)) return *block;
  Raise(ErrorKind::KeyNotFound, "Key not found: block \"" + std::string(name) + "\"");
}

// For an existing name the origin passed in is ignored and not even checked.
Block& Blocks::Add(const Point3& origin, std::string_view name) {
  document_.CheckOpen();
  if (Block* existing = Find(name)) return *existing;
  std::string trimmed = TrimName(name);
  if (trimmed.empty()) Raise(ErrorKind::InvalidInput, "A block needs a name");
  RequireFinite(origin);
  auto block = std::make_unique<Block>(document_, trimmed, origin);
  Block& ref = *block;
  document_.Register(ref);
  ref.beginHandle_ = document_.NewHandle();
  ref.endHandle_ = document_.NewHandle();
  // The map's pointer stays valid as blocks_ grows, because the vector moves the owning pointers
  // and not the blocks.
  byKey_.emplace(NameKey(trimmed), &ref);
  blocks_.push_back(std::move(block));
  document_.Touch();
  return ref;
}

// Positions 0 and 1 hold for good: Delete refuses the spaces, and erased blocks are not taken out
// of blocks_.
Block& Blocks::ModelSpace() const { return *blocks_[0]; }
Block& Blocks::PaperSpace() const { return *blocks_[1]; }

// Only the key goes, which frees the name for a new block. The object stays in blocks_, so erased
// inserts can still point to their definition.
void Blocks::Remove(Block& block) { byKey_.erase(NameKey(block.Name())); }

}  // namespace duvra::cad
