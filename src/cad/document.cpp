#include "cad/document.h"

#include <bit>
#include <tuple>
#include "cad/undo_journal.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cad/address_order.h"
#include "cad/application.h"
#include "cad/error.h"
#include "cad/names.h"
#include "cad/opaque_shapes.h"
#include "cad/handle_table.h"
#include "cad/spatial_index.h"
#include "cad/transaction.h"
#include "support/near_heap.h"

namespace duvra::cad {
namespace {

// The objects of a closed drawing may have held a gigabyte: the near heap and the C library keep
// freed memory for later use unless asked to hand it back to the system.
void GiveBackFreedMemory() {
  support::NearGiveBack();
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

Document::Document(std::string name, DocumentOptions options)
    : name_(std::move(name)), options_(options) {
  handles_ = std::make_unique<HandleTable>();
  undo_ = std::make_unique<UndoJournal>(*this);
  layers_ = std::make_unique<cad::Layers>(*this);
  layers_->SetTableHandle(NewHandle());
  styles_ = std::make_unique<cad::TextStyles>(*this);
  styles_->SetTableHandle(NewHandle());
  linetypes_ = std::make_unique<cad::Linetypes>(*this);
  linetypes_->SetTableHandle(NewHandle());
  apps_ = std::make_unique<cad::RegisteredApplications>(*this);
  apps_->SetTableHandle(NewHandle());
  blocks_ = std::make_unique<cad::Blocks>(*this);
  blocks_->SetTableHandle(NewHandle());
  dictionaries_ = std::make_unique<Dictionary>(*this);
  Register(*dictionaries_);
  selectionSets_ = std::make_unique<cad::SelectionSets>(*this);
  activeLayer_ = &layers_->Item(0);
  activeStyle_ = &styles_->Item(0);
  limits_ = Box2::Of(kDefaultLimitsMin, kDefaultLimitsMax);
  modelIndex_ = std::make_unique<SpatialIndex>();
  paperIndex_ = std::make_unique<SpatialIndex>();
  typeLayerIndex_ = std::make_unique<TypeLayerIndex>();
  savedRevision_ = revision_;
}

Document::~Document() = default;

// --- Identity -------------------------------------------------------------------------

const std::string& Document::Name() const {
  CheckOpen();
  return name_;
}

const std::string& Document::Path() const {
  CheckOpen();
  return path_;
}

std::string Document::FullName() const {
  CheckOpen();
  return path_.empty() ? name_ : path_ + "/" + name_;
}

void Document::SetFullName(std::string_view fullPath) {
  CheckOpen();
  const std::size_t slash = fullPath.find_last_of('/');
  if (slash == std::string_view::npos) {
    path_.clear();
    name_ = std::string(fullPath);
  } else {
    path_ = std::string(fullPath.substr(0, slash));
    name_ = std::string(fullPath.substr(slash + 1));
  }
  MarkSaved();
  if (application_) application_->NotifyDocumentsChanged();
}

bool Document::Modified() const { return revision_ != savedRevision_; }
void Document::MarkSaved() { savedRevision_ = revision_; }

void Document::Activate() {
  CheckOpen();
  if (application_) application_->SetActiveDocument(*this);
}

void Document::CheckOpen() const {
  if (closed_) Raise(ErrorKind::NoDocument, "The document is closed");
}

bool Document::CommandRunning() const {
  return undo_->Recording() || transaction_ != nullptr ||
         (application_ != nullptr && application_->CommandRunning());
}

void Document::Close(const std::function<void(double share)>& told) {
  if (closed_) return;
  if (CommandRunning()) {
    // The command still indexes the drawing's objects and its plan indexes: it stops at its
    // next Esc poll, and the drawing closes as it ends.
    closeRequested_ = true;
    return;
  }
  closeRequested_ = false;
  closed_ = true;
  // Nothing can be undone in a closed drawing: its history goes with it.
  undo_->Clear();
  // The plan indexes and the handle map of a large drawing hold hundreds of megabytes that no one
  // can ask for once it is closed. Each is swapped for an empty one rather than dropped, so that a
  // call that reaches one after the close finds nothing, as an empty drawing would: a handle kept
  // from the drawing finds no object.
  modelIndex_ = std::make_unique<SpatialIndex>();
  paperIndex_ = std::make_unique<SpatialIndex>();
  typeLayerIndex_ = std::make_unique<TypeLayerIndex>();
  handles_ = std::make_unique<HandleTable>();
  std::vector<Entity*>().swap(bulkPending_);
  bulkLoading_ = false;
  ReleaseClosedContent(told);
}

void Document::CloseIfRequested() {
  if (!closeRequested_ || closed_ || CommandRunning()) return;
  if (application_ != nullptr) {
    const cad::Documents& open = application_->Documents();
    if (std::find(open.begin(), open.end(), this) != open.end()) {
      application_->Documents().Close(*this);
      return;
    }
  }
  Close();
}

void Document::ReleaseClosedContent(const std::function<void(double share)>& told) {
  activeLayer_ = nullptr;
  activeStyle_ = nullptr;
  activeViewport_ = nullptr;
  // In the order the destructor takes: the objects that point to others go first.
  std::vector<FileTableRecord>().swap(fileTableRecords_);
  textLooks_.clear();
  tags_.clear();
  fileHandles_.clear();
  std::vector<HeaderVariable>().swap(extraHeader_);
  std::vector<std::unique_ptr<OpaqueObject>>().swap(looseObjects_);
  selectionSets_.reset();
  dictionaries_.reset();
  if (told) DestroyEntitiesTelling(told);
  blocks_.reset();
  apps_.reset();
  linetypes_.reset();
  styles_.reset();
  layers_.reset();
  GiveBackFreedMemory();
  if (told) told(1.0);
}

void Document::DestroyEntitiesTelling(const std::function<void(double share)>& told) {
  // On a large drawing destroying the entities is most of the close, giving the memory back the
  // rest; the share told follows the entities destroyed.
  constexpr double kEntitiesShare = 0.8;
  // Every block the drawing owns, deleted definitions too: the drawing is closed, so none is
  // asked for through the members that check it is open.
  const std::vector<std::unique_ptr<Block>>& blocks = blocks_->blocks_;
  std::size_t total = 0;
  for (const auto& block : blocks) total += block->entities_.Size();
  std::size_t before = 0;
  told(0.0);
  for (const auto& block : blocks) {
    const std::size_t count = block->entities_.Size();
    block->DestroyEntities([&](std::size_t destroyed) {
      told(kEntitiesShare * static_cast<double>(before + destroyed) /
           static_cast<double>(std::max<std::size_t>(total, 1)));
    });
    before += count;
  }
}

void Document::Touch() { ++revision_; }

const std::string& Document::StoredTag(std::string tag) {
  return *tags_.insert(std::move(tag)).first;
}

bool Document::TextLookOrder::operator()(const TextLook& a, const TextLook& b) const {
  const auto key = [](const TextLook& look) {
    const TextForm& form = look.form;
    return std::make_tuple(reinterpret_cast<std::uintptr_t>(look.style), form.alignment,
                           form.generation, std::bit_cast<std::uint64_t>(form.widthFactor),
                           std::bit_cast<std::uint64_t>(form.oblique),
                           std::bit_cast<std::uint64_t>(look.height),
                           reinterpret_cast<std::uintptr_t>(look.tag), look.mode, look.fieldLength);
  };
  return key(a) < key(b);
}

const TextLook* Document::StoredTextLook(const TextLook& look) {
  static const TextLook kDefaults;
  if (!TextLookOrder()(look, kDefaults) && !TextLookOrder()(kDefaults, look)) return nullptr;
  return &*textLooks_.insert(look).first;
}

std::uint32_t Document::NextSequence() {
  if (sequence_ >= std::numeric_limits<std::uint32_t>::max()) {
    Raise(ErrorKind::GenericFailure,
          "The drawing has made too many objects since it was opened: save it, close it and "
          "open it again.");
  }
  return static_cast<std::uint32_t>(++sequence_);
}

// --- Tables ----------------------------------------------------------------------------

cad::Layers& Document::Layers() {
  CheckOpen();
  return *layers_;
}
cad::TextStyles& Document::TextStyles() {
  CheckOpen();
  return *styles_;
}
cad::Linetypes& Document::Linetypes() {
  CheckOpen();
  return *linetypes_;
}
cad::RegisteredApplications& Document::RegisteredApplications() {
  CheckOpen();
  return *apps_;
}
cad::Blocks& Document::Blocks() {
  CheckOpen();
  return *blocks_;
}
Dictionary& Document::Dictionaries() {
  CheckOpen();
  return *dictionaries_;
}
cad::SelectionSets& Document::SelectionSets() {
  CheckOpen();
  return *selectionSets_;
}
Block& Document::ModelSpace() {
  CheckOpen();
  return blocks_->ModelSpace();
}
Block& Document::PaperSpace() {
  CheckOpen();
  return blocks_->PaperSpace();
}

// --- Active settings ------------------------------------------------------------------------

Layer& Document::ActiveLayer() {
  CheckOpen();
  return *activeLayer_;
}
void Document::SetActiveLayer(Layer& layer) {
  CheckOpen();
  if (&layer.Document() != this) Raise(ErrorKind::InvalidInput, "Layer of another document");
  activeLayer_ = &layer;
  Touch();
}
void Document::SetActiveLayer(std::string_view name) { SetActiveLayer(Layers().Item(name)); }

TextStyle& Document::ActiveTextStyle() {
  CheckOpen();
  return *activeStyle_;
}
void Document::SetActiveTextStyle(TextStyle& style) {
  CheckOpen();
  if (&style.Document() != this) Raise(ErrorKind::InvalidInput, "Style of another document");
  activeStyle_ = &style;
  Touch();
}

int Document::ActiveSpace() const {
  CheckOpen();
  return activeSpace_;
}
void Document::SetActiveSpace(int space) {
  CheckOpen();
  if (space != 0 && space != 1) Raise(ErrorKind::InvalidInput, "Invalid space");
  if (space == activeSpace_) return;
  activeSpace_ = space;
  NotifyViewChanged();
}

bool Document::MSpace() const {
  CheckOpen();
  return mspace_;
}
void Document::SetMSpace(bool on) {
  CheckOpen();
  if (!on) {
    mspace_ = false;
    NotifyViewChanged();
    return;
  }
  Viewport* chosen = nullptr;
  blocks_->PaperSpace().ForEach([&](Entity& e) {
    if (e.Type() != EntityType::Viewport) return;
    auto& viewport = static_cast<Viewport&>(e);
    if (viewport.Display() && viewport.Id() != 1) chosen = &viewport;
  });
  if (chosen == nullptr) return;
  activeViewport_ = chosen;
  mspace_ = true;
  NotifyViewChanged();
}

Viewport* Document::ActivePViewport() const {
  CheckOpen();
  return activeViewport_;
}
void Document::SetActivePViewport(Viewport* viewport) {
  CheckOpen();
  if (viewport && (viewport->IsErased() || !viewport->OwnerBlock().IsPaperSpace()))
    Raise(ErrorKind::InvalidInput, "Not a viewport of paper space");
  activeViewport_ = viewport;
  if (!viewport) mspace_ = false;
  NotifyViewChanged();
}

// --- Views ------------------------------------------------------------------------------

ViewState Document::ActiveView() const {
  CheckOpen();
  if (activeSpace_ == 1) return modelView_;
  if (mspace_ && activeViewport_ && !activeViewport_->IsErased()) {
    const Viewport& vp = *activeViewport_;
    ViewState view;
    view.center = vp.ViewCenter();
    view.height = vp.ViewHeight();
    view.width = vp.ViewHeight() * vp.Width() / vp.Height();
    view.twist = vp.TwistAngle();
    return view;
  }
  return paperView_;
}

void Document::SetActiveView(const ViewState& view) {
  CheckOpen();
  if (!(view.width > 0.0) || !(view.height > 0.0) || !std::isfinite(view.width) ||
      !std::isfinite(view.height))
    Raise(ErrorKind::InvalidInput, "Invalid view size");
  if (activeSpace_ == 1) {
    modelView_ = view;
  } else if (mspace_ && activeViewport_ && !activeViewport_->IsErased()) {
    activeViewport_->SetViewCenter(view.center);
    activeViewport_->SetViewHeight(view.height);
  } else {
    paperView_ = view;
  }
  NotifyViewChanged();
}

void Document::SetModelView(const ViewState& view) {
  CheckOpen();
  modelView_ = view;
  NotifyViewChanged();
}

void Document::SetPaperView(const ViewState& view) {
  CheckOpen();
  paperView_ = view;
  NotifyViewChanged();
}

void Document::ZoomExtents() {
  CheckOpen();
  const Block& space =
      (activeSpace_ == 1 || mspace_) ? blocks_->ModelSpace() : blocks_->PaperSpace();
  const Box2 box = Extents(space);
  SetActiveView(FitWindow(ActiveView(), {box.minX, box.minY, 0.0}, {box.maxX, box.maxY, 0.0}));
}

void Document::ZoomWindow(const Point3& corner1, const Point3& corner2) {
  CheckOpen();
  SetActiveView(FitWindow(ActiveView(), corner1, corner2));
}

void Document::ZoomScaled(double scale, int scaleType) {
  CheckOpen();
  SetActiveView(ScaleView(ActiveView(), scale, scaleType, limits_.Height()));
}

Box2 Document::Extents(const Block& space) const {
  CheckOpen();
  std::optional<Box2> box = IndexedExtents(space);
  if (!box) box = WalkedExtents(space);
  return box->IsEmpty() ? limits_ : *box;
}

Box2 Document::WalkedExtents(const Block& space) const {
  Box2 box;
  space.ForEach([&](const Entity& e) {
    if (e.layer_->Freeze()) return;
    const Box2 extents = ShownExtents(e);
    if (extents.IsFinite()) box.Include(extents);  // an overflowing extent would spoil the union
  });
  return box;
}

// The plan index holds the shown extents of every entity of a space that has finite ones, so
// its live boxes give the extents without touching each entity (a walk over a large drawing
// misses the cache on nearly every entity). Frozen layers are left out only by the walk.
std::optional<Box2> Document::IndexedExtents(const Block& space) const {
  SpatialIndex* index = IndexOf(space);
  // A drawing just read has its index built at its first look-up; a walk costs less than that
  // build, which the extents alone (a save's header) should not bring about.
  if (index == nullptr || bulkLoading_ || index->BuildPending()) return std::nullopt;
  for (const Layer& layer : *layers_)
    if (layer.Freeze()) return std::nullopt;
  const Box2 box = index->LiveBounds();
  // A bound of zero may be 0.0 or -0.0 as the boxes happen to be joined: the walk's order decides.
  if (!box.IsEmpty() && (box.minX == 0.0 || box.minY == 0.0 || box.maxX == 0.0 || box.maxY == 0.0))
    return std::nullopt;
  assert(box == WalkedExtents(space));
  return box;
}

namespace {
// The share of a plan index's build that walking its space takes; packing the tree the rest.
constexpr double kIndexWalkShare = 0.35;
}  // namespace

bool Document::BuildIndexNow(const Block& space,
                             const std::function<bool(double share)>& progress) {
  CheckOpen();
  SpatialIndex* index = IndexOf(space);
  if (index == nullptr || bulkLoading_) return true;
  // An index left to be built holds nothing until then; one built holds the space's entities.
  if (index->Size() != 0) return progress(1.0);
  std::optional<std::vector<std::pair<Entity*, Box2>>> entries = IndexEntries(space, progress);
  if (!entries) return false;
  const bool built = index->Rebuild(std::move(*entries), [&progress](double share) {
    return progress(kIndexWalkShare + (1.0 - kIndexWalkShare) * share);
  });
  if (!built) {
    // Stopped while packing: built at its first look-up unless the next build finishes.
    BuildIndexLater(space);
    return false;
  }
  return progress(1.0);
}

bool Document::IndexBuilt(const Block& space) const {
  CheckOpen();
  const SpatialIndex* index = IndexOf(space);
  return index == nullptr || bulkLoading_ || index->Size() != 0 || space.Count() == 0;
}

std::optional<std::vector<std::pair<Entity*, Box2>>> Document::IndexEntries(
    const Block& space, const std::function<bool(double share)>& progress) {
  // The progress is told every so many entities, often enough to answer it within a tenth of a
  // second; the walk is about a third of a build, the packing of the tree after it the rest.
  constexpr std::size_t kReportEvery = 1 << 15;
  std::vector<std::pair<Entity*, Box2>> all;
  std::size_t count = 0;
  space.ForEach([&](Entity&) { ++count; });
  all.reserve(count);
  bool stopped = false;
  space.ForEach([&](Entity& e) {
    if (stopped) return;
    all.emplace_back(&e, ShownExtents(e));
    if (progress && all.size() % kReportEvery == 0)
      stopped =
          !progress(kIndexWalkShare * static_cast<double>(all.size()) / static_cast<double>(count));
  });
  if (stopped) return std::nullopt;
  return all;
}

void Document::NotifyViewChanged() {
  if (application_) application_->NotifyViewChanged(*this);
}

// --- Spatial queries ---------------------------------------------------------------------

SpatialIndex* Document::IndexOf(const Block& block) const {
  if (&block == &blocks_->ModelSpace()) return modelIndex_.get();
  if (&block == &blocks_->PaperSpace()) return paperIndex_.get();
  return nullptr;
}

void Document::PutInIndex(Entity& entity) {
  SpatialIndex& index = *IndexOf(*entity.OwnerBlockOrNull());
  if (bulkLoading_) {
    // An index empty at the end of the bulk load is built from a walk of its whole space.
    if (index.Size() > 0) bulkPending_.push_back(&entity);
    return;
  }
  index.PutLater(&entity);
}

void Document::TidyIndexes() {
  if (bulkLoading_) return;
  modelIndex_->Tidy();
  paperIndex_->Tidy();
}

void Document::UpdateIndexes(const std::function<void()>& poll) {
  CheckOpen();
  if (bulkLoading_) return;
  for (Block* space : {&blocks_->ModelSpace(), &blocks_->PaperSpace()}) {
    try {
      IndexOf(*space)->Tidy(poll);
    } catch (...) {
      // Stopped halfway, the index holds only part of its entities.
      BuildIndexLater(*space);
      throw;
    }
  }
}

void Document::BuildIndexLater(const Block& space) {
  IndexOf(space)->BuildLater([&space] { return *IndexEntries(space, {}); });
}

bool Document::IsIndexed(const Entity& entity) const {
  if (entity.Type() == EntityType::Attribute) return false;
  const Block* block = entity.OwnerBlockOrNull();
  return block != nullptr && block->IsLayout();
}

std::vector<Entity*> Document::QueryBox(const Block& space, const Box2& box) const {
  CheckOpen();
  SpatialIndex* index = IndexOf(space);
  if (index == nullptr) Raise(ErrorKind::InvalidInput, "Only spaces are indexed");
  std::vector<Entity*> found = index->Query(box);
  std::erase_if(found, [](const Entity* e) { return e->IsErased(); });
  SortBySequence(found);
  return found;
}

std::vector<Entity*> Document::QueryShown(
    const Block& space, const Box2& box, double pixelWidth, double pixelHeight,
    const std::function<bool(const Entity&)>& standsFor) const {
  CheckOpen();
  SpatialIndex* index = IndexOf(space);
  if (index == nullptr) Raise(ErrorKind::InvalidInput, "Only spaces are indexed");
  std::vector<Entity*> found = index->QueryShown(box, {pixelWidth, pixelHeight}, standsFor);
  std::erase_if(found, [](const Entity* e) { return e->IsErased(); });
  SortBySequence(found);
  return found;
}

std::vector<Entity*> Document::EntitiesOfTypeAndLayer(const std::vector<EntityType>& types,
                                                      const Layer* layer) const {
  CheckOpen();
  return typeLayerIndex_->Find(types, layer);
}

std::vector<Entity*> Document::InsertsInSpaces(const Block& definition) const {
  CheckOpen();
  std::vector<Entity*> inserts;
  for (Insert* insert : definition.references_)
    if (!insert->IsErased() && IsIndexed(*insert)) inserts.push_back(insert);
  SortBySequence(inserts);
  return inserts;
}

// --- Entity bookkeeping ---------------------------------------------------------------------

void Document::OnEntityAdded(Entity& entity) {
  Touch();
  NoteCreated(entity);
  if (IsIndexed(entity)) {
    typeLayerIndex_->Add(&entity, entity.Type(), entity.layer_);
    PutInIndex(entity);
  } else if (Block* block = entity.OwnerBlockOrNull(); block && !block->IsLayout()) {
    block->InvalidateContent();
  }
}

void Document::OnEntityErased(Entity& entity) {
  Touch();
  Block* block = entity.OwnerBlockOrNull();
  if (entity.Type() == EntityType::Attribute) {
    auto& attribute = static_cast<Attribute&>(entity);
    OnEntityChanged(attribute.OwnerInsert(), true);
    return;
  }
  block->liveDirty_ = true;
  ++block->erasedCount_;
  if (IsIndexed(entity)) {
    typeLayerIndex_->Remove(&entity, entity.Type(), entity.layer_);
    IndexOf(*block)->Remove(&entity);
  } else {
    block->InvalidateContent();
  }
  if (entity.Type() == EntityType::Insert)
    --static_cast<Insert&>(entity).definition_->liveReferences_;
  if (&entity == activeViewport_) {
    activeViewport_ = nullptr;
    if (mspace_) {
      mspace_ = false;
      NotifyViewChanged();
    }
  }
}

void Document::OnEntityRestored(Entity& entity) {
  Touch();
  if (entity.Type() == EntityType::Attribute) {
    OnEntityChanged(static_cast<Attribute&>(entity).OwnerInsert(), true);
    return;
  }
  Block& block = entity.OwnerBlock();
  block.liveDirty_ = true;
  --block.erasedCount_;
  if (entity.Type() == EntityType::Insert)
    ++static_cast<Insert&>(entity).definition_->liveReferences_;
  if (IsIndexed(entity)) {
    typeLayerIndex_->Add(&entity, entity.Type(), entity.layer_);
    PutInIndex(entity);
  } else {
    block.InvalidateContent();
  }
}

void Document::OnEntityChanging(Entity& entity) { NoteChanging(entity); }

void Document::NoteCreated(Entity& entity) {
  if (transaction_) transaction_->RecordCreated(entity);
  undo_->EntityCreated(entity);
}

void Document::NoteErasing(Entity& entity) {
  if (transaction_) transaction_->RecordErased(entity);
  undo_->EntityErasing(entity);
}

void Document::NoteChanging(Entity& entity) {
  if (transaction_) transaction_->RecordChange(entity);
  undo_->EntityChanging(entity);
}

void Document::NoteXDataChanging(Entity& entity) {
  if (transaction_) transaction_->RecordXDataChange(entity);
  undo_->EntityXDataChanging(entity);
}

void Document::NoteColorChanging(Entity& entity) {
  if (transaction_) transaction_->RecordColorChange(entity);
  undo_->EntityColorChanging(entity);
}

void Document::OnEntityChanged(Entity& entity, bool geometryChanged) {
  Touch();
  if (entity.IsErased()) return;
  if (entity.Type() == EntityType::Attribute) {
    auto& attribute = static_cast<Attribute&>(entity);
    Insert* insert = attribute.OwnerInsertOrNull();
    if (insert != nullptr && !insert->IsErased()) OnEntityChanged(*insert, true);
    return;
  }
  if (!geometryChanged) return;
  if (IsIndexed(entity)) {
    PutInIndex(entity);
  } else if (Block* block = entity.OwnerBlockOrNull()) {
    block->InvalidateContent();
  }
}

void Document::OnEntityLayerChanged(Entity& entity, Layer* oldLayer) {
  if (!IsIndexed(entity) || entity.IsErased()) return;
  typeLayerIndex_->Remove(&entity, entity.Type(), oldLayer);
  typeLayerIndex_->Add(&entity, entity.Type(), entity.layer_);
}

void Document::RefreshInsertsOf(Block& definition) {
  // Up through the definitions that insert this one, on a stack of our own rather than by
  // recursion (nesting may be tens of thousands deep).
  std::vector<Block*> pending{&definition};
  while (!pending.empty()) {
    Block* block = pending.back();
    pending.pop_back();
    for (Insert* insert : block->references_) {
      if (insert->IsErased()) continue;
      Block* owner = insert->OwnerBlockOrNull();
      if (owner->IsLayout()) {
        PutInIndex(*insert);
      } else if (!owner->contentDirty_) {
        owner->contentDirty_ = true;
        if (owner->liveReferences_ != 0) pending.push_back(owner);
      }
    }
  }
}

// --- Handles ------------------------------------------------------------------------------

void Document::Register(DbObject& object) {
  const HandleId handle = NewHandle();
  object.SetHandle(handle);
  handles_->Set(handle, &object);
}

void Document::Unregister(DbObject& object) { handles_->Erase(object.Handle(), &object); }

void Document::Reregister(DbObject& object) {
  if (const HandleId handle = object.Handle(); handle != 0) handles_->Set(handle, &object);
}

HandleId Document::NewHandle() { return nextHandle_++; }

void Document::SetHandleSeed(HandleId seed) { nextHandle_ = std::max(nextHandle_, seed); }

void Document::ReserveHandle(HandleId handle) {
  if (handles_->Contains(handle))
    Raise(ErrorKind::InvalidInput, "Handle " + HandleToText(handle) + " is in use");
  nextHandle_ = std::max(nextHandle_, handle + 1);
}

void Document::AssignHandle(DbObject& object, HandleId handle) {
  if (handle == 0) Raise(ErrorKind::InvalidInput, "Handle 0 is not valid");
  const HandleId old = object.Handle();
  if (old == handle) return;
  if (handles_->Contains(handle))
    Raise(ErrorKind::InvalidInput, "Handle " + HandleToText(handle) + " is in use");
  object.SetHandle(handle);
  handles_->Erase(old, &object);
  handles_->Set(handle, &object);
  nextHandle_ = std::max(nextHandle_, handle + 1);
}

DbObject* Document::ObjectFromHandle(HandleId handle) const { return handles_->Find(handle); }

Entity* Document::EntityFromHandle(HandleId handle) const {
  DbObject* object = ObjectFromHandle(handle);
  return object && object->Kind() == ObjectKind::Entity ? static_cast<Entity*>(object) : nullptr;
}

DbObject& Document::HandleToObject(std::string_view handleText) const {
  CheckOpen();
  DbObject* object = ObjectFromHandle(HandleFromText(std::string(handleText)));
  if (object == nullptr)
    Raise(ErrorKind::KeyNotFound, "No object has handle " + std::string(handleText));
  return *object;
}

HandleId& Document::FileHandle(std::string_view tableName) {
  return fileHandles_[NameKey(tableName)];
}

// --- Bulk load ---------------------------------------------------------------------------

void Document::BeginBulkLoad() {
  CheckOpen();
  modelIndex_->PutDue();
  paperIndex_->PutDue();
  bulkLoading_ = true;
}

void Document::EndBulkLoad() {
  CheckOpen();
  if (!bulkLoading_) return;
  bulkLoading_ = false;
  std::vector<Entity*> pending;
  pending.swap(bulkPending_);
  // Entities are never freed while the drawing is open, so every pointer is still good; in
  // address order they are read front to back. The order comes from a pass per digit of the
  // addresses: a comparison sort of a whole drawing's lines takes some twenty passes.
  {
    std::vector<Entity*> spare;
    SortByAddress(pending, spare);
  }
  pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
  for (Block* space : {&blocks_->ModelSpace(), &blocks_->PaperSpace()}) {
    SpatialIndex& index = *IndexOf(*space);
    std::vector<std::pair<Entity*, Box2>> entries;
    if (index.Size() == 0) {
      // An index that held nothing (a drawing read from a file): every entity is new to it, and
      // the index is built from a walk of the space when it is first looked up in.
      BuildIndexLater(*space);
      continue;
    }
    // The boxes of the others did not change (erasures were taken out as they came).
    for (Entity* e : pending)
      if (e->OwnerBlockOrNull() == space && !e->IsErased())
        entries.emplace_back(e, ShownExtents(*e));
    index.Update(std::move(entries));
  }
  Touch();
}

}  // namespace duvra::cad
