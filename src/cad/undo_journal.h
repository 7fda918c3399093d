#pragma once
// The undo history of a document: each step gathers every change made between BeginUndoStep and
// EndUndoStep (one command), so the step can be taken back and done again as a whole.
//
// A step covers entities (created, erased, changed with their extended data) and the
// dictionaries with their extension records (entries added or removed, record data replaced).
// Table records and block definitions added by a step stay (an unused layer or block is
// harmless, and entities of block definitions are left alone with them). Erased entities and
// removed dictionary entries are kept alive by the document or the step, so undo and redo
// bring back the very same objects with their handles.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/geometry.h"
#include "cad/packed_xdata.h"
#include "cad/pointer_table.h"
#include "cad/value.h"

namespace duvra::cad {

class DbObject;
class Dictionary;
class Document;
class Entity;
class Layer;
class XRecord;

class UndoStep {
 public:
  explicit UndoStep(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  bool Empty() const;
  // About the memory the step holds (its lists and the copies and records it keeps), counted
  // when the step ends.
  std::size_t Bytes() const { return bytes_; }

 private:
  friend class UndoJournal;
  struct DictionaryEntry {
    Dictionary* dictionary = nullptr;
    std::string key;
    std::size_t index = 0;
    DbObject* object = nullptr;
    // Held here while the entry is out of its dictionary (removed, or added and undone).
    std::unique_ptr<DbObject> detached;
    bool added = false;  // added by the step; else removed by it
  };
  struct RecordData {
    XRecord* record = nullptr;
    XRecordData data;  // the other state: before the step while it is done, after once undone
  };
  // How a changed entity's other state is kept.
  enum class StateKind : std::uint8_t {
    XData,    // only the extended data changed, and perhaps the colour: the other records alone
    Color,    // only the colour changed: the other colour alone
    Copy,     // a copy of the whole entity in copies_
    Compact,  // the fields that differ, in compact_ (and points_)
    Line,     // while recording: a plain line's whole state, in lines_
  };
  static constexpr std::int16_t kColorUnchanged = -1;
  struct EntityState {
    Entity* entity = nullptr;
    // The other records: for XData, and for Compact when `xdata` of its compact state is set;
    // null while they are described in described_ (see PackedXData::Describe).
    PackedXDataRef xdata;
    std::uint32_t slot = 0;  // into copies_ or compact_; for XData described, into described_
    StateKind kind = StateKind::XData;
    bool described = false;  // XData only
    // The other colour: for Color, and for XData when the colour changed too.
    std::int16_t color = kColorUnchanged;
  };
  // A line without file properties or extra groups is kept as these values rather than as a
  // copy of the entity: a command that changes every line of a large network then fills one
  // list, not as many small objects. The step compacts them when it ends.
  struct LineState {
    Layer* layer = nullptr;
    int color = 0;
    Point3 start, end;
    PackedXDataRef xdata;
  };
  // The other layer and colour, and those of the entity's points that differ (in order, from
  // points_[firstPoint]); the rest of the entity is as it is now.
  struct CompactState {
    Layer* layer = nullptr;
    int color = 0;
    std::uint32_t firstPoint = 0;
    std::uint8_t pointMask = 0;
    bool xdata = false;      // the records differ
    bool described = false;  // and are described at described_[recordsAt]
    std::uint32_t recordsAt = 0;
  };

  std::size_t CountBytes() const;

  std::string name_;
  std::size_t bytes_ = 0;
  // The entities the step made are those of the spaces numbered from firstSequence_ to before
  // endSequence_, with their attributes: the step keeps the range, not a list of them. Attributes
  // it added to older inserts, which no walk of the range reaches, are listed.
  std::size_t createdLive_ = 0;  // made and not erased again within the step
  std::vector<Entity*> createdAttributes_;
  // Those of the range that were erased already when the step was last undone (erased again
  // within the step, or rolled back by a transaction): redoing the step leaves them erased.
  // Sorted by address.
  std::vector<Entity*> stayErased_;
  std::vector<Entity*> erased_;
  // Lists with an entry per changed entity, grown while the command runs. On the heap, which
  // reuses what each doubling frees and holds a finished list in the bytes it needs: a list
  // mapped on its own takes whole 2 MB pages, up to half of them unused once it is cut to size.
  template <class T>
  using StepList = std::vector<T>;
  StepList<EntityState> changed_;
  StepList<std::unique_ptr<Entity>> copies_;
  StepList<LineState> lines_;
  StepList<CompactState> compact_;
  StepList<Point3> points_;
  // Earlier records of entities, described against the records the step left them with.
  std::vector<char> described_;
  std::vector<DictionaryEntry> entries_;
  std::vector<RecordData> records_;
  PointerTable<XRecord> recordIndex_;  // into records_
  // Entities numbered from here on were made by the step: their changes need no copy, as
  // undoing the step erases them and redoing it brings them back as they are.
  std::uint64_t firstSequence_ = 0;
  std::uint64_t endSequence_ = 0;  // set when the step ends
};

// How much history a document keeps: when a new step would take it past either bound, the oldest
// steps are dropped; the newest step always stays, however large.
struct UndoLimits {
  std::size_t steps = 100;
  std::size_t bytes = std::size_t{256} << 20;
};

class UndoJournal {
 public:
  explicit UndoJournal(Document& document) : document_(document) {}

  void SetLimits(UndoLimits limits);
  const UndoLimits& Limits() const { return limits_; }
  // The memory the history holds (Bytes of its steps, both lists).
  std::size_t HeldBytes() const { return heldBytes_; }
  std::size_t StepCount() const { return done_.size() + undone_.size(); }
  // Steps dropped from the oldest end to keep within the limits, since the document was made.
  std::size_t DroppedSteps() const { return droppedSteps_; }

  // Steps nest: the outermost one collects everything. An empty step is dropped; a step with
  // changes clears the redo list.
  void BeginStep(const std::string& name);
  void EndStep();
  bool Recording() const { return open_ != nullptr; }

  bool CanUndo() const { return !done_.empty(); }
  bool CanRedo() const { return !undone_.empty(); }
  std::string UndoName() const;
  std::string RedoName() const;
  // False when there is nothing to undo or redo, or a step is being recorded.
  bool Undo();
  bool Redo();
  void Clear();

  // Called by the document while a step is open.
  void EntityCreated(Entity& entity);
  void EntityErasing(Entity& entity);
  void EntityChanging(Entity& entity);
  void EntityXDataChanging(Entity& entity);
  void EntityColorChanging(Entity& entity);
  void EntryAdded(Dictionary& dictionary, const std::string& key, DbObject& object);
  // Takes the removed object over; `index` is where the entry stood.
  void EntryRemoved(Dictionary& dictionary, const std::string& key, std::size_t index,
                    std::unique_ptr<DbObject> object);
  void RecordChanging(XRecord& record);

 private:
  // What the open step keeps of an entity it noted: its records, a copy of its state, its
  // colour, or its records and its colour.
  enum Kept : std::uint32_t { kRecordsKept, kCopyKept, kColorKept, kRecordsAndColorKept };
  static Kept KeptIn(const UndoStep::EntityState& state);
  // The entity's mark (Entity::journalMark_) is the place of its state in the open step's
  // changed_, counted from 1, from when the step notes it: a change finds the state without a
  // look-up in a table as large as the step. A mark an earlier step left names a place past the
  // states or the state of another entity.
  void Mark(Entity& entity, std::size_t at) const;
  // The open step's state of an entity it noted; null when the step has not noted it.
  UndoStep::EntityState* NotedState(const Entity& entity) const;
  // Keeps what `keep` keeps of the entity (its records or its colour) before its first change in
  // the step: in a state of its own (`alone`), or in the state that keeps the `other` property.
  void KeepProperty(Entity& entity, Kept alone, Kept other,
                    void (*keep)(UndoStep::EntityState&, const Entity&));
  static bool Journaled(const Entity& entity);
  // A journaled entity that existed before the open step.
  bool NeedsCopy(const Entity& entity) const;
  // Replaces the copies of entities that differ from their copy only in layer, colour,
  // extended data or points by the fields that differ, drops the states that take nothing back
  // and describes earlier records.
  static void Compact(UndoStep& step);
  static std::size_t PointCount(const Entity& entity);
  static Point3 PointOf(const Entity& entity, std::size_t i);
  static void SetPointOf(Entity& entity, std::size_t i, const Point3& p);
  // Keeps the entity's state before its first change in the step (with `xdata` as its records
  // and `color` as its colour).
  static void KeepState(UndoStep& step, UndoStep::EntityState& state, const Entity& entity,
                        PackedXDataRef xdata, int color);
  // The compact state of an entity whose other state has these layer, colour, records and
  // points (as many as PointsOf gives).
  static void KeepCompact(UndoStep& step, UndoStep::EntityState& state, Entity& entity,
                          Layer* layer, int color, PackedXDataRef xdata, const Point3* points);
  // A line with the default file properties and no extra groups.
  static bool PlainLine(const Entity& entity);
  static bool Unchanged(const UndoStep::EntityState& state);
  // A state kept whole while the step was recorded, as the fields that differ where it can be
  // (whole copies that are still needed go to `kept`).
  static void ShrinkState(UndoStep& step, UndoStep::EntityState& state,
                          decltype(UndoStep::copies_)& kept);
  // Describes the earlier records the state keeps, where that saves memory.
  static void DescribeRecords(UndoStep& step, UndoStep::EntityState& state);
  static bool SameButCompactFields(const Entity& entity, const Entity& copy);
  // Describes `other` (the entity's records on the other side of the step) in the step and
  // empties it; false when that would save nothing.
  static bool Describe(UndoStep& step, const Entity& entity, PackedXDataRef& other,
                       std::uint32_t& at);
  // The records described at `at` against the entity's records; left as they are (null) when
  // the entity's records are not those they were described against.
  static PackedXDataRef Described(const UndoStep& step, const Entity& entity, std::uint32_t at);
  // Calls `visit` on each entity the step made, in the order they were made or the reverse.
  template <class Visit>
  void ForEachCreated(const UndoStep& step, bool reverse, Visit&& visit);
  void Apply(UndoStep& step, bool undo);
  void SwapEntityStates(UndoStep& step);
  static void SwapColor(Entity& entity, std::int16_t& color);
  void SwapRecordData(UndoStep& step);

  // Drops the oldest done steps while the history is past a limit, keeping the newest. The
  // entities the dropped steps erased can no longer come back: they are noted as unreachable.
  void KeepWithinLimits();
  // Destroys the unreachable entities, once the indexes are tidy at the end of a step, but for
  // those a selection set still lists (a stale member must still answer that it is erased) and
  // lines, which the drawing session and the network editors keep by record number across
  // commands. Those stay noted and are tried again after the next step.
  void FreeUnreachable();

  Document& document_;
  UndoLimits limits_;
  std::size_t heldBytes_ = 0;
  std::size_t droppedSteps_ = 0;
  std::unique_ptr<UndoStep> open_;
  int depth_ = 0;
  std::vector<std::unique_ptr<UndoStep>> done_;
  std::vector<std::unique_ptr<UndoStep>> undone_;
  std::vector<Entity*> unreachable_;
};

}  // namespace duvra::cad
