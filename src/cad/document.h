#pragma once
// A drawing: tables, blocks (with model space and paper space), dictionaries, selection sets,
// the active layer, style and space, view state, and the handle map.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/block.h"
#include "cad/dictionary.h"
#include "cad/entity.h"
#include "cad/object.h"
#include "cad/selection.h"
#include "cad/tables.h"
#include "cad/view.h"

namespace duvra::cad {

class Application;
class SpatialIndex;
class TypeLayerIndex;
class HandleTable;
class Transaction;
class UndoJournal;

struct DocumentOptions {
  // A missing layer assigned to an entity is created (colour 7); off: KeyNotFound.
  bool autoCreateLayers = true;
  // Tolerance of the geometric tests, drawing units.
  double epsilon = kDefaultEpsilon;
};

// Header values that no member models, kept in file order (name -> its groups).
struct HeaderVariable {
  std::string name;  // "$INSBASE"...
  GroupCodes codes;
};

class Document {
 public:
  // A new, empty, untitled document ("DrawingN.dxf" is set by the application). Documents may
  // be built apart (e.g. by the file reader) and adopted by Application::Documents().
  explicit Document(std::string name = "Drawing1.dxf", DocumentOptions options = {});
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  // --- Identity
  const std::string& Name() const;  // file name with extension
  // Folder without a trailing separator; empty until first saved.
  const std::string& Path() const;
  std::string FullName() const;  // Path/Name, or Name when never saved
  // After a save or load: sets Path and Name from a full file path; marks it saved.
  void SetFullName(std::string_view fullPath);
  bool IsClosed() const { return closed_; }
  // A command is at work on the drawing: a command's undo step or a transaction is open, here or
  // in the application. A close asked for meanwhile waits for the command's end.
  bool CommandRunning() const;
  // A close was asked for while a command ran: the command stops at its next Esc poll, and the
  // drawing closes as the command ends.
  bool CloseRequested() const { return closeRequested_; }
  // Modified since the last SetFullName/MarkSaved.
  bool Modified() const;
  void MarkSaved();
  // Counts every change of content; the window repaints when it moves.
  std::uint64_t Revision() const { return revision_; }
  Application* OwnerApplication() const { return application_; }
  // Makes this the application's active document (no-op when it already is or when the
  // document is not in an application).
  void Activate();

  DocumentOptions& Options() { return options_; }
  const DocumentOptions& Options() const { return options_; }

  // --- Tables and collections (NoDocument once closed)
  cad::Layers& Layers();
  cad::TextStyles& TextStyles();
  cad::Linetypes& Linetypes();
  cad::RegisteredApplications& RegisteredApplications();
  cad::Blocks& Blocks();
  // The named-object dictionary: Item(name), Add(name).
  Dictionary& Dictionaries();
  cad::SelectionSets& SelectionSets();
  Block& ModelSpace();
  Block& PaperSpace();

  // --- Active settings
  Layer& ActiveLayer();
  void SetActiveLayer(Layer& layer);
  void SetActiveLayer(std::string_view name);  // KeyNotFound when missing
  TextStyle& ActiveTextStyle();
  void SetActiveTextStyle(TextStyle& style);
  // 0 paper space, 1 model space.
  int ActiveSpace() const;
  void SetActiveSpace(int space);
  // Model space shown through a viewport of paper space. Setting it true activates the
  // viewport added last that is on (none: stays false).
  bool MSpace() const;
  void SetMSpace(bool on);
  Viewport* ActivePViewport() const;
  void SetActivePViewport(Viewport* viewport);

  // --- View state of the active space (or of the active viewport when MSpace is true)
  ViewState ActiveView() const;
  void SetActiveView(const ViewState& view);
  ViewState ModelView() const { return modelView_; }
  ViewState PaperView() const { return paperView_; }
  void SetModelView(const ViewState& view);
  void SetPaperView(const ViewState& view);
  // Zooms on the active view; each notifies the application's observers.
  void ZoomExtents();
  void ZoomWindow(const Point3& corner1, const Point3& corner2);
  void ZoomScaled(double scale, int scaleType);
  // Extents of a space (frozen layers excluded; viewports by their paper rectangle); the
  // limits when empty.
  Box2 Extents(const Block& space) const;
  // Builds now the plan index of a space that the read of the drawing left to be built at its
  // first look-up (a no-op for an index already built), for a caller that shows how far it is:
  // `progress` is told the share of the build done, while the space is walked and at the end,
  // and stops the build when it answers false. False when stopped; the build is then still to
  // come.
  bool BuildIndexNow(const Block& space, const std::function<bool(double share)>& progress);
  // Whether the plan index of a space is built: false while its build is left to its first
  // look-up, which BuildIndexNow would do now.
  bool IndexBuilt(const Block& space) const;
  Box2 Limits() const { return limits_; }
  void SetLimits(const Box2& limits) { limits_ = limits; }

  // --- Spatial queries (model space unless given), exact refinement, database order.
  // Live entities of the space whose plan extents meet the box (candidates, not refined).
  std::vector<Entity*> QueryBox(const Block& space, const Box2& box) const;
  // What a view of the box shows at a pixel `pixelWidth` by `pixelHeight` wide: as QueryBox, but
  // where a group of the index's entries lies wholly under a pixel, only its first entity that
  // `standsFor` accepts (one that shows at that size) is given for the group.
  std::vector<Entity*> QueryShown(const Block& space, const Box2& box, double pixelWidth,
                                  double pixelHeight,
                                  const std::function<bool(const Entity&)>& standsFor) const;

  // --- Handles
  Entity* EntityFromHandle(HandleId handle) const;
  DbObject* ObjectFromHandle(HandleId handle) const;
  // KeyNotFound when no object has the handle ("HandleToObject").
  DbObject& HandleToObject(std::string_view handleText) const;
  // The next handle (never reused).
  HandleId NewHandle();
  HandleId HandleSeed() const { return nextHandle_; }
  // Raises the seed so later handles exceed it (reader: $HANDSEED).
  void SetHandleSeed(HandleId seed);
  // For the file reader: sets the next handle even below its current value. The caller
  // guarantees that no handle at or above `seed` is in use or reserved.
  void ResetHandleSeed(HandleId seed) { nextHandle_ = seed; }
  // Gives an object the handle the file holds: InvalidInput when another object has it.
  void AssignHandle(DbObject& object, HandleId handle);
  // Marks a handle as used by a record that is not an object here (e.g. a VERTEX, SEQEND,
  // BLOCK record, a table) so that new handles never collide with it.
  void ReserveHandle(HandleId handle);

  // --- For the file reader and commands that make many entities: while a bulk load is open,
  // spatial indexes are not maintained; EndBulkLoad builds them in one pass (packing), from the
  // boxes they held before and those of the entities made or moved meanwhile.
  void BeginBulkLoad();
  void EndBulkLoad();
  // The index work of a command's end (the boxes of the entities made or changed, and the packing
  // of an index that took many of them) done now, `poll` called every few thousand entities, so
  // that a command that made many entities answers Esc through it. When `poll` throws, the index
  // it stopped is built again from its space at its first look-up, and the exception goes on.
  void UpdateIndexes(const std::function<void()>& poll);
  // Header variables no member models, in file order.
  std::vector<HeaderVariable>& ExtraHeader() { return extraHeader_; }
  // Objects of the OBJECTS section that no dictionary owns, in file order.
  std::vector<std::unique_ptr<OpaqueObject>>& LooseObjects() { return looseObjects_; }
  // Handles of the table records that have no object here (VPORT, VIEW, UCS, DIMSTYLE),
  // for the writer's use; 0 until assigned.
  HandleId& FileHandle(std::string_view tableName);
  // Records of the VPORT, VIEW, UCS and DIMSTYLE tables that no member models, as read from a
  // file (their groups after the handle), so that a save writes them back.
  struct FileTableRecord {
    std::string table;  // "VPORT", "VIEW", "UCS", "DIMSTYLE"
    HandleId handle = 0;
    GroupCodes codes;
  };
  std::vector<FileTableRecord>& FileTableRecords() { return fileTableRecords_; }

  // --- Entity indexes (used by selection sets)
  // Live entities of model and paper space whose type and layer pass the given filters
  // (empty = any), in database order, without scanning other types or layers.
  std::vector<Entity*> EntitiesOfTypeAndLayer(const std::vector<EntityType>& types,
                                              const Layer* layer) const;
  // Live inserts of the definition in model and paper space, in database order, from the
  // definition's own list of its inserts.
  std::vector<Entity*> InsertsInSpaces(const Block& definition) const;

  // --- Transactions (see transaction.h)
  Transaction* ActiveTransaction() const { return transaction_; }

  // --- Undo (see undo_journal.h): one step per command.
  UndoJournal& Journal() { return *undo_; }
  const UndoJournal& Journal() const { return *undo_; }

  // Closing: every later member raises NoDocument (used by Application::Documents()). While a
  // command runs (CommandRunning) the close is only noted, and happens when the command ends, so
  // that no command finds its drawing gone under it. The history, the plan indexes and the handle
  // map are given up: a handle kept from the drawing finds no object. Its objects (tables,
  // blocks, entities, dictionaries, selection sets) are destroyed as it closes, and their memory
  // goes back to the system: whoever holds a pointer to one of them drops it when the drawing
  // closes, and asks IsClosed before using it. The document itself stays, closed, for those that
  // hold it. Destroying a large drawing's objects takes a while: `told`, when given, hears the
  // share of the close done (0 to 1) as it goes, so that the user can be shown that it is closing.
  void Close(const std::function<void(double share)>& told = {});
  void CheckOpen() const;

 private:
  friend class Application;
  friend class Documents;
  friend class Entity;
  friend class Block;
  friend class Blocks;
  friend class Insert;
  friend class Attribute;
  friend class AttributeDefinition;
  friend class TextEntity;
  friend class Layer;
  friend class cad::Layers;
  friend class cad::TextStyles;
  friend class cad::Linetypes;
  friend class cad::RegisteredApplications;
  friend class Dictionary;
  friend class XRecord;
  friend class Transaction;
  friend class UndoJournal;
  friend class SelectionSet;
  friend class CommandUndoStep;

  // Carries out a close asked for while a command ran, once none runs; a no-op otherwise.
  void CloseIfRequested();
  void Register(DbObject& object);  // assigns a new handle
  void Unregister(DbObject& object);
  // Puts an object back under the handle it had before Unregister.
  void Reregister(DbObject& object);
  // Every change of an entity passes here first: the open transaction and the undo history.
  void NoteCreated(Entity& entity);
  void NoteErasing(Entity& entity);
  void NoteChanging(Entity& entity);
  // Before a change of the entity's extended data alone, or of its colour alone.
  void NoteXDataChanging(Entity& entity);
  void NoteColorChanging(Entity& entity);
  void OnEntityAdded(Entity& entity);
  void OnEntityErased(Entity& entity);
  void OnEntityRestored(Entity& entity);
  void OnEntityChanging(Entity& entity);
  void OnEntityChanged(Entity& entity, bool geometryChanged);
  void RefreshInsertsOf(Block& definition);
  SpatialIndex* IndexOf(const Block& block) const;
  // Every entity of the space with its shown extents, for building its index; nullopt when
  // `progress` (told the share walked, when given) answered false.
  static std::optional<std::vector<std::pair<Entity*, Box2>>> IndexEntries(
      const Block& space, const std::function<bool(double share)>& progress);
  // The entity's box into its space's index, or, during a bulk load, onto the list for its end.
  void PutInIndex(Entity& entity);
  Box2 WalkedExtents(const Block& space) const;
  std::optional<Box2> IndexedExtents(const Block& space) const;
  bool IsIndexed(const Entity& entity) const;
  // The index of the space built from a walk of the space at its first look-up.
  void BuildIndexLater(const Block& space);
  // Between commands: repacks the spatial indexes that commands filled one entry at a time.
  void TidyIndexes();
  void OnEntityLayerChanged(Entity& entity, Layer* oldLayer);
  void Touch();
  // Destroys the objects of the drawing as it closes (no command step or transaction is open
  // then) and gives their memory back to the system. `told` as for Close.
  void ReleaseClosedContent(const std::function<void(double share)>& told = {});
  // The first part of ReleaseClosedContent when it is told: the blocks' entities destroyed block
  // by block, with the share done.
  void DestroyEntitiesTelling(const std::function<void(double share)>& told);
  // Entities keep their sequence in 32 bits: a drawing that has made four billion of them since
  // it was opened has to be opened again (which numbers them afresh).
  std::uint32_t NextSequence();
  void NotifyViewChanged();
  // The one stored copy of an attribute tag: attributes point to it rather than each holding its
  // own, as a drawing holds millions of attributes and a few dozen tags.
  const std::string& StoredTag(std::string tag);
  // The one stored copy of a text look; null for the default look: no style, the default form
  // and height and no attribute fields (the numbers compared bit for bit).
  const TextLook* StoredTextLook(const TextLook& look);

  std::string name_, path_;
  DocumentOptions options_;
  Application* application_ = nullptr;
  bool closed_ = false;
  bool closeRequested_ = false;
  std::uint64_t revision_ = 0, savedRevision_ = 0, sequence_ = 0;
  HandleId nextHandle_ = 1;
  std::unique_ptr<HandleTable> handles_;

  std::unique_ptr<cad::Layers> layers_;
  std::unique_ptr<cad::TextStyles> styles_;
  std::unique_ptr<cad::Linetypes> linetypes_;
  std::unique_ptr<cad::RegisteredApplications> apps_;
  std::unique_ptr<cad::Blocks> blocks_;
  std::unique_ptr<Dictionary> dictionaries_;
  std::unique_ptr<cad::SelectionSets> selectionSets_;
  std::vector<std::unique_ptr<OpaqueObject>> looseObjects_;
  std::vector<HeaderVariable> extraHeader_;
  std::unordered_map<std::string, HandleId> fileHandles_;
  std::unordered_set<std::string> tags_;  // never shrinks: attributes point into it
  struct TextLookOrder {
    bool operator()(const TextLook& a, const TextLook& b) const;
  };
  // Never shrinks: texts point into it, in 4 bytes, as it is in the near heap.
  std::set<TextLook, TextLookOrder, support::NearAllocator<TextLook>> textLooks_;
  std::vector<FileTableRecord> fileTableRecords_;

  Layer* activeLayer_ = nullptr;
  TextStyle* activeStyle_ = nullptr;
  int activeSpace_ = 1;
  bool mspace_ = false;
  Viewport* activeViewport_ = nullptr;
  ViewState modelView_, paperView_;
  Box2 limits_;

  std::unique_ptr<SpatialIndex> modelIndex_, paperIndex_;
  std::unique_ptr<TypeLayerIndex> typeLayerIndex_;
  bool bulkLoading_ = false;
  // Entities added, restored or moved in a space during the bulk load (repeats allowed).
  std::vector<Entity*> bulkPending_;
  Transaction* transaction_ = nullptr;
  // Last, so that it goes first: its steps hold objects taken out of the drawing.
  std::unique_ptr<UndoJournal> undo_;
};

}  // namespace duvra::cad
