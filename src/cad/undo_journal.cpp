/*
 * Records what a step does to a document and plays it backwards or forwards. BeginStep opens a
 * step, the notices about entities, dictionary entries and records fill it, and EndStep shrinks it
 * and puts it on done_; Undo and Redo move steps between done_ and undone_ through Apply. Saved
 * states are exchanged with the live ones, so an undone step holds what its redo needs. A notice
 * that arrives with no step open clears the history. Steps must be applied in stack order, because
 * saved differences are read against the records an entity had when its step ended.
 */
#include "cad/undo_journal.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "cad/block.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/entity.h"
#include "cad/packed_xdata.h"
#include "cad/selection.h"
#include "cad/spatial_index.h"

namespace duvra::cad {

bool UndoStep::Empty() const {
  return createdLive_ == 0 && erased_.empty() && changed_.empty() && entries_.empty() &&
         records_.empty();
}

void UndoJournal::BeginStep(const std::string& name) {
  // Steps nest by count: the outermost call opens one, and the name of an inner call is dropped.
  // Begin, Begin, End, End takes depth_ through 1, 2, 1, 0 and makes one step.
  if (depth_++ != 0) return;
  open_ = std::make_unique<UndoStep>(name);
  // Together with endSequence_ this bounds the entities made in the step as a half-open range:
  // sequence_ 100 at the start and 103 at the end give 101 and 104, so 101 to 103 belong to it.
  open_->firstSequence_ = document_.sequence_ + 1;
}

void UndoJournal::EndStep() {
  if (depth_ == 0) return;
  if (--depth_ > 0) return;
  std::unique_ptr<UndoStep> step = std::move(open_);
  document_.TidyIndexes();
  // An empty step returns before undone_ is cleared, so it does not cost the user the steps that
  // could be redone.
  if (step->Empty()) return;
  // The index serves the recording only.
  step->recordIndex_.Clear();
  step->endSequence_ = document_.sequence_ + 1;
  // Erased and then brought back within the step (a transaction rolled back): not the step's to
  // erase again when it is done again.
  std::erase_if(step->erased_, [](const Entity* entity) { return !entity->erased_; });
  // Must run while the entities are as the step left them, for it compares them with the saved
  // states. The byte count comes later, as compacting and shrinking change the capacities it adds
  // up.
  Compact(*step);
  step->changed_.shrink_to_fit();
  step->createdAttributes_.shrink_to_fit();
  step->erased_.shrink_to_fit();
  step->bytes_ = step->CountBytes();
  // heldBytes_ covers done_ and undone_ together, which is why Undo and Redo leave it alone. A new
  // step makes the undone ones unusable, so their share goes out here.
  for (const auto& undone : undone_) heldBytes_ -= undone->bytes_;
  undone_.clear();
  heldBytes_ += step->bytes_;
  done_.push_back(std::move(step));
  KeepWithinLimits();
  FreeUnreachable();
}

std::size_t UndoStep::CountBytes() const {
  // An entity copy is counted at the size of the largest entity object with the heap's share.
  constexpr std::size_t kCopyBytes = 160;
  const auto listBytes = [](const auto& list) {
    return list.capacity() * sizeof(typename std::decay_t<decltype(list)>::value_type);
  };
  std::size_t bytes = sizeof(UndoStep) + name_.capacity() + listBytes(createdAttributes_) +
                      listBytes(stayErased_) + listBytes(erased_) + listBytes(changed_) +
                      listBytes(copies_) + copies_.size() * kCopyBytes + listBytes(lines_) +
                      listBytes(compact_) + listBytes(points_) + described_.capacity() +
                      listBytes(entries_) + listBytes(records_);
  for (const EntityState& state : changed_) {
    if (state.xdata) bytes += state.xdata->BlockBytes();
  }
  for (const LineState& line : lines_) {
    if (line.xdata) bytes += line.xdata->BlockBytes();
  }
  return bytes;
}

void UndoJournal::SetLimits(UndoLimits limits) {
  limits_ = limits;
  KeepWithinLimits();
}

// Drops the oldest steps until both limits hold, but keeps the newest done step whatever its size:
// with nothing undone, a byte limit of 100 and steps of 60, 50 and 120, the first two go and the
// 120 stays.
void UndoJournal::KeepWithinLimits() {
  std::size_t drop = 0;
  std::size_t held = heldBytes_;
  std::size_t steps = StepCount();
  while (drop + 1 < done_.size() && (steps > limits_.steps || held > limits_.bytes)) {
    held -= done_[drop]->bytes_;
    --steps;
    ++drop;
  }
  if (drop == 0) return;
  // What a dropped step erased can no longer be brought back by undoing, so it is noted for
  // FreeUnreachable. An entity that is live again stays out. Attributes are not noted themselves;
  // they are unregistered along with their insert.
  for (std::size_t k = 0; k < drop; ++k) {
    for (Entity* entity : done_[k]->erased_) {
      const EntityType type = entity->Type();
      if (entity->erased_ && type != EntityType::Attribute && type != EntityType::Line)
        unreachable_.push_back(entity);
    }
  }
  done_.erase(done_.begin(), done_.begin() + static_cast<std::ptrdiff_t>(drop));
  heldBytes_ = held;
  droppedSteps_ += drop;
}

namespace {

// Bit for bit: a copy that differs only in the sign of a zero is kept whole.
bool Same(double a, double b) {
  // Plain == would call 0.0 and -0.0 equal and a NaN unequal to itself; comparing the bits gives
  // the opposite in both cases.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool Same(const Point3& a, const Point3& b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}
bool Same(const EntityFileProps& a, const EntityFileProps& b) {
  return a.linetype == b.linetype && Same(a.linetypeScale, b.linetypeScale) &&
         a.lineweight == b.lineweight && a.trueColor == b.trueColor &&
         Same(a.thickness, b.thickness) && Same(a.extrusion, b.extrusion) &&
         a.invisible == b.invisible;
}

}  // namespace

// The points a compact state may hold for the entity; none for the types always copied whole.
std::size_t UndoJournal::PointCount(const Entity& entity) {
  const EntityType type = entity.Type();
  return type == EntityType::Line || type == EntityType::Text ? 2 : 0;
}

Point3 UndoJournal::PointOf(const Entity& entity, std::size_t i) {
  if (entity.Type() == EntityType::Line) {
    const auto& line = static_cast<const Line&>(entity);
    return i == 0 ? line.start_ : line.end_;
  }
  const auto& text = static_cast<const TextEntity&>(entity);
  return i == 0 ? text.StoredInsertion() : text.StoredAlignmentPoint();
}

void UndoJournal::SetPointOf(Entity& entity, std::size_t i, const Point3& p) {
  if (entity.Type() == EntityType::Line) {
    auto& line = static_cast<Line&>(entity);
    (i == 0 ? line.start_ : line.end_) = p;
    return;
  }
  auto& text = static_cast<TextEntity&>(entity);
  if (i == 0) {
    text.StorePoints(p, text.StoredAlignmentPoint());
  } else {
    text.StorePoints(text.StoredInsertion(), p);
  }
}

// Whether the copy and the entity agree in everything but layer, colour, records and points.
bool UndoJournal::SameButCompactFields(const Entity& entity, const Entity& copy) {
  if (entity.Type() != copy.Type()) return false;
  if (!Same(entity.FileProps(), copy.FileProps()) || entity.ExtraCodes() != copy.ExtraCodes())
    return false;
  switch (entity.Type()) {
    case EntityType::Line: return true;
    case EntityType::Text: {
      const auto& a = static_cast<const TextEntity&>(entity);
      const auto& b = static_cast<const TextEntity&>(copy);
      // Stored forms are compared bit for bit: the same form is the same copy.
      return a.text_ == b.text_ && a.look_ == b.look_ && Same(a.rotation_, b.rotation_);
    }
    default: return false;
  }
}

bool UndoJournal::PlainLine(const Entity& entity) {
  // Such a line is fully given by its layer, colour, ends and records, so KeepState can save those
  // in a LineState and spare a cloned object.
  return entity.Type() == EntityType::Line && !entity.HasOwnFileProps() &&
         entity.ExtraCodes().empty();
}

// Fills the state with the entity as it was before the step. Records and colour come in separately
// because the step may already have changed them on the entity; the rest is read from the entity,
// so this must run before anything else of it changes. state.xdata is emptied here, so a caller
// that passes the state's own records has to move them out first.
void UndoJournal::KeepState(UndoStep& step, UndoStep::EntityState& state, const Entity& entity,
                            PackedXDataRef xdata, int color) {
  state.xdata = PackedXDataRef();
  state.color = UndoStep::kColorUnchanged;
  if (PlainLine(entity)) {
    const auto& line = static_cast<const Line&>(entity);
    state.kind = UndoStep::StateKind::Line;
    state.slot = static_cast<std::uint32_t>(step.lines_.size());
    step.lines_.push_back({line.layer_, color, line.start_, line.end_, std::move(xdata)});
    return;
  }
  std::unique_ptr<Entity> copy = entity.CloneState();
  copy->SetXDataRef(std::move(xdata));
  copy->color_ = static_cast<std::int16_t>(color);
  state.kind = UndoStep::StateKind::Copy;
  state.slot = static_cast<std::uint32_t>(step.copies_.size());
  step.copies_.push_back(std::move(copy));
}

// Compares the old values with the live entity and keeps just what differs, in the smallest kind
// that can hold it. For a line whose second end alone moved, i = 0 is skipped, i = 1 sets
// pointMask to 2, and a single point goes into points_ at firstPoint.
void UndoJournal::KeepCompact(UndoStep& step, UndoStep::EntityState& state, Entity& entity,
                              Layer* layer, int color, PackedXDataRef xdata, const Point3* points) {
  const std::size_t count = PointCount(entity);
  UndoStep::CompactState compact;
  compact.layer = layer;
  compact.color = color;
  compact.firstPoint = static_cast<std::uint32_t>(step.points_.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (Same(PointOf(entity, i), points[i])) continue;
    compact.pointMask |= static_cast<std::uint8_t>(1u << i);
    step.points_.push_back(points[i]);
  }
  // Compared by block, not by content: equal records in two different blocks count as a change.
  if (xdata.get() != entity.XDataRef().get()) {
    compact.xdata = true;
    state.xdata = std::move(xdata);
  }
  if (layer == entity.layer_ && compact.pointMask == 0) {
    // No more than the records and the colour differ: those alone are kept.
    state.kind = compact.xdata ? UndoStep::StateKind::XData : UndoStep::StateKind::Color;
    // If the colour agrees as well, the result is a Color state with kColorUnchanged, which
    // Unchanged recognizes and Compact drops.
    state.color =
        color == entity.color_ ? UndoStep::kColorUnchanged : static_cast<std::int16_t>(color);
    return;
  }
  state.kind = UndoStep::StateKind::Compact;
  state.slot = static_cast<std::uint32_t>(step.compact_.size());
  step.compact_.push_back(compact);
}

// A state that takes nothing back: records and colour as the entity has them now.
bool UndoJournal::Unchanged(const UndoStep::EntityState& state) {
  const Entity& entity = *state.entity;
  const bool sameColor = state.color == UndoStep::kColorUnchanged || state.color == entity.color_;
  if (state.kind == UndoStep::StateKind::Color) return sameColor;
  return state.kind == UndoStep::StateKind::XData && sameColor &&
         state.xdata.get() == entity.XDataRef().get();
}

// One pass, as the entities and their records lie all over memory.
void UndoJournal::Compact(UndoStep& step) {
  decltype(step.copies_) kept;
  auto& changed = step.changed_;
  const std::size_t count = changed.size();
  std::size_t left = 0;
  for (std::size_t i = 0; i < count; ++i) {
    UndoStep::EntityState& state = changed[i];
    // Shrinking precedes the test, as it can turn copies into the Color or XData kinds that
    // Unchanged is able to judge. Describing follows it, so that no description is written for a
    // state about to be dropped.
    ShrinkState(step, state, kept);
    // Records written again as they were and colours set to what they were take nothing back.
    if (Unchanged(state)) continue;
    DescribeRecords(step, state);
    if (left != i) changed[left] = std::move(state);
    ++left;
  }
  changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(left), changed.end());
  step.copies_ = std::move(kept);
  decltype(step.lines_)().swap(step.lines_);
  step.compact_.shrink_to_fit();
  step.points_.shrink_to_fit();
  step.described_.shrink_to_fit();
}

void UndoJournal::ShrinkState(UndoStep& step, UndoStep::EntityState& state,
                              decltype(UndoStep::copies_)& kept) {
  Entity& entity = *state.entity;
  if (state.kind == UndoStep::StateKind::Line) {
    UndoStep::LineState& saved = step.lines_[state.slot];
    if (PlainLine(entity)) {
      const Point3 points[2] = {saved.start, saved.end};
      KeepCompact(step, state, entity, saved.layer, saved.color, std::move(saved.xdata), points);
      return;
    }
    // The step gave the line file properties or extra groups: it goes back to a whole copy
    // without them.
    std::unique_ptr<Entity> copy = entity.CloneState();
    auto& line = static_cast<Line&>(*copy);
    line.layer_ = saved.layer;
    line.color_ = static_cast<std::int16_t>(saved.color);
    line.start_ = saved.start;
    line.end_ = saved.end;
    line.SetXDataRef(std::move(saved.xdata));
    line.SetFileProps({});
    line.SetExtraCodes({});
    state.kind = UndoStep::StateKind::Copy;
    state.slot = static_cast<std::uint32_t>(kept.size());
    kept.push_back(std::move(copy));
    return;
  }
  if (state.kind != UndoStep::StateKind::Copy) return;
  std::unique_ptr<Entity>& copy = step.copies_[state.slot];
  // The whole copy stays when the type has no compact form or when something changed that the form
  // cannot express, such as the text or its rotation. Its slot then counts in kept, which replaces
  // copies_ after the pass.
  if (PointCount(entity) == 0 || !SameButCompactFields(entity, *copy)) {
    state.slot = static_cast<std::uint32_t>(kept.size());
    kept.push_back(std::move(copy));
    return;
  }
  const Point3 saved[2] = {PointOf(*copy, 0), PointOf(*copy, 1)};
  KeepCompact(step, state, entity, copy->layer_, copy->color_, copy->XDataRef(), saved);
  copy.reset();
}

// Earlier records: most differ from the entity's in a few items.
void UndoJournal::DescribeRecords(UndoStep& step, UndoStep::EntityState& state) {
  // An XData state can use its slot for the place of the description; a Compact state needs its
  // slot for compact_, so the place goes into recordsAt.
  if (state.kind == UndoStep::StateKind::XData) {
    state.described = Describe(step, *state.entity, state.xdata, state.slot);
  } else if (state.kind == UndoStep::StateKind::Compact) {
    UndoStep::CompactState& compact = step.compact_[state.slot];
    if (compact.xdata)
      compact.described = Describe(step, *state.entity, state.xdata, compact.recordsAt);
  }
}

// Replaces the old records by a description of how they differ from the entity's present ones,
// appended to described_, and lets go of the reference to them. On false the state goes on holding
// the whole records. A state without old records is not described, so an empty result from
// Described means that the records no longer match.
bool UndoJournal::Describe(UndoStep& step, const Entity& entity, PackedXDataRef& other,
                           std::uint32_t& at) {
  const std::size_t start = step.described_.size();
  const PackedXDataRef& records = entity.XDataRef();
  if (!other || !records || start > UINT32_MAX / 2) return false;
  if (!PackedXData::Describe(*other.get(), *records.get(), step.described_)) return false;
  other = PackedXDataRef();
  at = static_cast<std::uint32_t>(start);
  return true;
}

// Reverses Describe, and needs the entity to carry the records it had when the step ended.
// SwapEntityStates therefore calls it before exchanging them.
PackedXDataRef UndoJournal::Described(const UndoStep& step, const Entity& entity,
                                      std::uint32_t at) {
  const PackedXDataRef& records = entity.XDataRef();
  if (!records) return PackedXDataRef();
  return PackedXData::Restore(*records.get(), step.described_.data() + at);
}

std::string UndoJournal::UndoName() const {
  return done_.empty() ? std::string() : done_.back()->Name();
}

std::string UndoJournal::RedoName() const {
  return undone_.empty() ? std::string() : undone_.back()->Name();
}

void UndoJournal::Clear() {
  done_.clear();
  undone_.clear();
  heldBytes_ = 0;
  // Erased entities stay allocated until the drawing closes, as the steps that erased them are
  // not walked here (the drawing may be closing).
  unreachable_.clear();
}

namespace {

// The list, in database order, without the entries `gone` names: those are looked for among the
// entries of their sequence numbers alone (from `first` to `last`), as the list holds every erased
// entity that a step may still bring back. The entries after them move up in place: a copy of
// the list would take fresh memory as large as the list at every step.
template <class T, class Gone>
void DropFrom(PackedPointers<T>& list, Gone&& gone, std::uint64_t first, std::uint64_t last) {
  // The list must be sorted by sequence number. With entries 3, 5, 8, 9, 12, first 5, last 9, and
  // 5 and 9 gone, from and to stand at positions 1 and 4; 8 moves to position 1, 12 to position 2,
  // and Resize(3) leaves 3, 8, 12.
  const auto bySequence = [](const T* entry, std::uint64_t sequence) {
    return entry->Sequence() < sequence;
  };
  const auto from = std::lower_bound(list.begin(), list.end(), first, bySequence);
  const auto to = std::lower_bound(from, list.end(), last + 1, bySequence);
  const auto end = static_cast<std::size_t>(to - list.begin());
  std::size_t kept = static_cast<std::size_t>(from - list.begin());
  for (std::size_t i = kept; i < list.Size(); ++i) {
    T* entry = list[i];
    if (i < end && gone(entry)) continue;
    if (kept != i) list.Set(kept, entry);
    ++kept;
  }
  list.Resize(kept);
}

}  // namespace

// Deletes erased entities that dropped steps had noted. Spatial and type indexes, block lists and
// reference lists are cleaned first; the deletes come last because DropFrom reads the sequence
// numbers of the entries it removes.
void UndoJournal::FreeUnreachable() {
  if (unreachable_.empty()) return;
  // An open transaction keeps plain pointers to entities it may have to restore, so freeing waits;
  // the noted entities remain for a later call.
  if (document_.ActiveTransaction() != nullptr || document_.bulkLoading_) return;
  // Sorting serves the binary searches below. Duplicates must go, or an entity would be deleted
  // twice: one that is erased, restored by a rollback and erased again within a step is listed
  // twice in erased_.
  std::sort(unreachable_.begin(), unreachable_.end());
  unreachable_.erase(std::unique(unreachable_.begin(), unreachable_.end()), unreachable_.end());
  const auto noted = [this](const Entity* entity) {
    const auto at = std::lower_bound(unreachable_.begin(), unreachable_.end(), entity);
    return at != unreachable_.end() && *at == entity ? at - unreachable_.begin() : -1;
  };
  // A selection set holds pointers too, so its members stay allocated and noted, and a later call
  // tries them again.
  std::vector<bool> listed(unreachable_.size(), false);
  SelectionSets& sets = document_.SelectionSets();
  for (std::size_t i = 0; i < sets.Count(); ++i) {
    for (const Entity* member : sets.Item(i).Items()) {
      if (const auto at = noted(member); at >= 0) listed[static_cast<std::size_t>(at)] = true;
    }
  }
  std::vector<Entity*> freed, kept;
  for (std::size_t i = 0; i < unreachable_.size(); ++i)
    (listed[i] ? kept : freed).push_back(unreachable_[i]);
  unreachable_ = std::move(kept);
  if (freed.empty()) return;
  // Sorted by address, as unreachable_ was.
  const auto destroyed = [&freed](const Entity* entity) {
    return std::binary_search(freed.begin(), freed.end(), entity);
  };
  document_.modelIndex_->ForgetErased(destroyed);
  document_.paperIndex_->ForgetErased(destroyed);
  document_.typeLayerIndex_->ForgetErased(destroyed);
  std::uint64_t first = std::numeric_limits<std::uint64_t>::max(), last = 0;
  std::vector<Block*> owners;
  std::vector<Block*> definitions;
  for (Entity* entity : freed) {
    first = std::min(first, entity->Sequence());
    last = std::max(last, entity->Sequence());
    owners.push_back(entity->OwnerBlockOrNull());
    if (entity->Type() == EntityType::Insert)
      definitions.push_back(static_cast<Insert*>(entity)->definition_);
  }
  for (std::vector<Block*>* blocks : {&owners, &definitions}) {
    std::sort(blocks->begin(), blocks->end());
    blocks->erase(std::unique(blocks->begin(), blocks->end()), blocks->end());
  }
  for (Block* block : owners) {
    if (block == nullptr) continue;
    const std::size_t before = block->entities_.Size();
    DropFrom(block->entities_, destroyed, first, last);
    block->erasedCount_ -= before - block->entities_.Size();
    std::erase_if(block->attributeDefinitions_,
                  [&](const AttributeDefinition* definition) { return destroyed(definition); });
    block->liveDirty_ = true;
  }
  for (Block* definition : definitions) {
    if (definition != nullptr) DropFrom(definition->references_, destroyed, first, last);
  }
  for (Entity* entity : freed) {
    if (entity->Type() == EntityType::Insert) {
      const auto& attributes = static_cast<Insert*>(entity)->attributes_;
      // Attributes were not noted on their own, so they are unregistered here, while their insert
      // still exists to reach them through.
      for (std::size_t i = 0; i < attributes.Size(); ++i) document_.Unregister(*attributes[i]);
    }
    document_.Unregister(*entity);
    delete entity;
  }
}

bool UndoJournal::Undo() {
  if (Recording() || done_.empty()) return false;
  std::unique_ptr<UndoStep> step = std::move(done_.back());
  done_.pop_back();
  Apply(*step, true);
  document_.TidyIndexes();
  undone_.push_back(std::move(step));
  return true;
}

bool UndoJournal::Redo() {
  if (Recording() || undone_.empty()) return false;
  std::unique_ptr<UndoStep> step = std::move(undone_.back());
  undone_.pop_back();
  Apply(*step, false);
  document_.TidyIndexes();
  done_.push_back(std::move(step));
  return true;
}

// Entities of block definitions go with their definitions, which a step keeps.
bool UndoJournal::Journaled(const Entity& entity) { return entity.OwnerBlock().IsLayout(); }

bool UndoJournal::NeedsCopy(const Entity& entity) const {
  // An entity made within the step needs no saved state: undoing the step erases it, and redoing
  // brings it back as it is.
  return Journaled(entity) && entity.Sequence() < open_->firstSequence_;
}

void UndoJournal::EntityCreated(Entity& entity) {
  if (!open_) {
    Clear();  // a change outside every step: the history no longer leads back to it
    return;
  }
  if (!Journaled(entity)) return;
  ++open_->createdLive_;
  // An attribute added to an insert older than the step lies outside the range that ForEachCreated
  // walks, so it is listed on its own. Attributes of an insert made in the step are found through
  // that insert.
  if (entity.Type() == EntityType::Attribute &&
      static_cast<Attribute&>(entity).OwnerInsert().Sequence() < open_->firstSequence_)
    open_->createdAttributes_.push_back(&entity);
}

void UndoJournal::EntityErasing(Entity& entity) {
  if (!open_) {
    Clear();
    return;
  }
  if (!Journaled(entity)) return;
  // Made and erased within the step: nothing to take back; undoing the step finds it erased.
  if (entity.Sequence() >= open_->firstSequence_) {
    --open_->createdLive_;
    return;
  }
  open_->erased_.push_back(&entity);
}

// While the step records, a state keeps a copy (Copy, Line), or the records (XData) and the
// colour (set) or the colour alone (Color).
UndoJournal::Kept UndoJournal::KeptIn(const UndoStep::EntityState& state) {
  switch (state.kind) {
    case UndoStep::StateKind::Color: return kColorKept;
    case UndoStep::StateKind::XData:
      return state.color == UndoStep::kColorUnchanged ? kRecordsKept : kRecordsAndColorKept;
    default: return kCopyKept;
  }
}

void UndoJournal::Mark(Entity& entity, std::size_t at) const {
  entity.journalMark_ = static_cast<std::uint32_t>(at + 1);
}

UndoStep::EntityState* UndoJournal::NotedState(const Entity& entity) const {
  const std::size_t mark = entity.journalMark_;
  // A mark may be left over from an earlier step. With mark 5 and two states it is out of range;
  // with five or more, changed_[4] belongs to another entity unless this one was noted in this
  // step too.
  if (mark == 0 || mark > open_->changed_.size()) return nullptr;
  UndoStep::EntityState& state = open_->changed_[mark - 1];
  return state.entity == &entity ? &state : nullptr;
}

void UndoJournal::EntityChanging(Entity& entity) {
  if (!open_) {
    Clear();
    return;
  }
  if (!NeedsCopy(entity)) return;
  UndoStep& step = *open_;
  if (UndoStep::EntityState* state = NotedState(entity)) {
    if (KeptIn(*state) == kCopyKept) return;
    // Records or colour changed first: the copy gets them from before the step.
    PackedXDataRef xdata =
        state->kind == UndoStep::StateKind::XData ? std::move(state->xdata) : entity.XDataRef();
    // Take colour 7 set to 1, followed by a move: the state holds 7, so the copy gets 7 and not
    // the 1 the entity has by now.
    const int color = state->color == UndoStep::kColorUnchanged ? entity.color_ : state->color;
    KeepState(step, *state, entity, std::move(xdata), color);
    return;
  }
  UndoStep::EntityState state;
  state.entity = &entity;
  KeepState(step, state, entity, entity.XDataRef(), entity.color_);
  step.changed_.push_back(std::move(state));
  Mark(entity, step.changed_.size() - 1);
}

void UndoJournal::EntityXDataChanging(Entity& entity) {
  KeepProperty(entity, kRecordsKept, kColorKept,
               [](UndoStep::EntityState& state, const Entity& entity) {
                 state.kind = UndoStep::StateKind::XData;
                 state.xdata = entity.XDataRef();
               });
}

void UndoJournal::EntityColorChanging(Entity& entity) {
  KeepProperty(
      entity, kColorKept, kRecordsKept,
      [](UndoStep::EntityState& state, const Entity& entity) { state.color = entity.color_; });
}

// Shared by the notices for records and for colour; keep stores the property that is about to
// change. The first value must win: a second colour change in the step finds kColorKept, which is
// not the other property, and leaves the state alone.
void UndoJournal::KeepProperty(Entity& entity, Kept alone, Kept other,
                               void (*keep)(UndoStep::EntityState&, const Entity&)) {
  if (!open_) {
    Clear();
    return;
  }
  if (!NeedsCopy(entity)) return;
  if (UndoStep::EntityState* state = NotedState(entity)) {
    // Kept already unless the state keeps only the other property, to which this one is added.
    if (KeptIn(*state) == other) keep(*state, entity);
    return;
  }
  UndoStep::EntityState& state = open_->changed_.emplace_back();
  state.entity = &entity;
  state.kind = alone == kColorKept ? UndoStep::StateKind::Color : UndoStep::StateKind::XData;
  keep(state, entity);
  Mark(entity, open_->changed_.size() - 1);
}

void UndoJournal::EntryAdded(Dictionary& dictionary, const std::string& key, DbObject& object) {
  if (!open_) {
    Clear();
    return;
  }
  UndoStep::DictionaryEntry entry;
  entry.dictionary = &dictionary;
  entry.key = key;
  entry.object = &object;
  entry.added = true;
  open_->entries_.push_back(std::move(entry));
}

void UndoJournal::EntryRemoved(Dictionary& dictionary, const std::string& key, std::size_t index,
                               std::unique_ptr<DbObject> object) {
  if (!open_) {
    Clear();
    return;
  }
  // The step takes over the object, which keeps it alive for an undo, and remembers index so that
  // it returns to its old position.
  UndoStep::DictionaryEntry entry;
  entry.dictionary = &dictionary;
  entry.key = key;
  entry.index = index;
  entry.object = object.get();
  entry.detached = std::move(object);
  open_->entries_.push_back(std::move(entry));
}

void UndoJournal::RecordChanging(XRecord& record) {
  if (!open_) {
    Clear();
    return;
  }
  const auto next = static_cast<std::uint32_t>(open_->records_.size());
  // Insert answers with the position already stored for the record, if there is one. That is lower
  // than next, so a second change returns here and the data from before the first is kept.
  if (open_->recordIndex_.Insert(&record, next) != next) return;
  open_->records_.push_back({&record, record.data_});
}

// Exchanges saved states with the live entities, so undo and redo run the same code: after an undo
// the step holds the later state, after a redo the earlier one again. An entity has at most one
// state in a step, as NotedState finds the first.
void UndoJournal::SwapEntityStates(UndoStep& step) {
  for (auto& changed : step.changed_) {
    Entity& entity = *changed.entity;
    Layer* oldLayer = entity.layer_;
    switch (changed.kind) {
      case UndoStep::StateKind::Line: continue;  // none left once the step ended
      case UndoStep::StateKind::Color:
        SwapColor(entity, changed.color);
        document_.OnEntityChanged(entity, false);
        continue;
      case UndoStep::StateKind::XData:
        if (changed.color != UndoStep::kColorUnchanged) SwapColor(entity, changed.color);
        if (changed.described) {
          // Records that no longer match what they were described against (which only a
          // change the journal never saw could do) are left as they are.
          changed.xdata = Described(step, entity, changed.slot);
          changed.described = false;
          if (!changed.xdata) {
            document_.OnEntityChanged(entity, false);
            continue;
          }
        }
        changed.xdata = entity.ExchangeXData(std::move(changed.xdata));
        document_.OnEntityChanged(entity, true);
        continue;
      case UndoStep::StateKind::Copy: {
        std::unique_ptr<Entity>& saved = step.copies_[changed.slot];
        // Cloned before the restore overwrites the state that the opposite move will need.
        std::unique_ptr<Entity> current = entity.CloneState();
        entity.RestoreState(*saved);
        saved = std::move(current);
        break;
      }
      case UndoStep::StateKind::Compact: {
        UndoStep::CompactState& compact = step.compact_[changed.slot];
        Layer* const layer = entity.layer_;
        entity.layer_ = compact.layer;
        compact.layer = layer;
        const int color = entity.color_;
        entity.color_ = static_cast<std::int16_t>(compact.color);
        compact.color = color;
        // The description is read against the records the entity still carries, so this comes
        // before the exchange. Where it yields nothing, compact.xdata turns false and the entity
        // keeps its records.
        if (compact.described) {
          changed.xdata = Described(step, entity, compact.recordsAt);
          compact.described = false;
          compact.xdata = static_cast<bool>(changed.xdata);
        }
        if (compact.xdata) changed.xdata = entity.ExchangeXData(std::move(changed.xdata));
        const std::size_t count = PointCount(entity);
        std::size_t next = compact.firstPoint;
        // Points lie in points_ in the order of their bits, and next moves on for set bits alone:
        // with pointMask 2 the first stored point belongs to i = 1.
        for (std::size_t i = 0; i < count; ++i) {
          if ((compact.pointMask & (1u << i)) == 0) continue;
          const Point3 now = PointOf(entity, i);
          SetPointOf(entity, i, step.points_[next]);
          step.points_[next++] = now;
        }
        break;
      }
    }
    if (entity.layer_ != oldLayer) document_.OnEntityLayerChanged(entity, oldLayer);
    document_.OnEntityChanged(entity, true);
  }
  // Every description was turned back into records.
  decltype(step.described_)().swap(step.described_);
}

void UndoJournal::SwapColor(Entity& entity, std::int16_t& color) {
  const std::int16_t now = entity.color_;
  entity.color_ = color;
  color = now;
}

void UndoJournal::SwapRecordData(UndoStep& step) {
  for (auto& record : step.records_) std::swap(record.record->data_, record.data);
  document_.Touch();
}

// Visits the entities made in the step, erased ones included, in the two spaces and among the
// attributes of inserts there. Reverse gives the exact opposite order: attributes of older inserts
// first, then paper space, then model space, with an insert after its attributes.
template <class Visit>
void UndoJournal::ForEachCreated(const UndoStep& step, bool reverse, Visit&& visit) {
  const auto made = [&step](const Entity& entity) {
    return entity.Sequence() >= step.firstSequence_ && entity.Sequence() < step.endSequence_;
  };
  // An insert's attributes follow it: it is made first.
  const auto visitWithAttributes = [&](Entity& entity) {
    if (!reverse) visit(entity);
    if (entity.Type() == EntityType::Insert) {
      auto& attributes = static_cast<Insert&>(entity).attributes_;
      const std::size_t count = attributes.Size();
      for (std::size_t i = 0; i < count; ++i) {
        Attribute& attribute = *attributes[reverse ? count - 1 - i : i];
        // An insert made in this step can gain attributes in a later one. With 101 to 103 made in
        // this step, an attribute numbered 140 is passed over here and found through
        // createdAttributes_ of its own step.
        if (made(attribute)) visit(attribute);
      }
    }
    if (reverse) visit(entity);
  };
  const auto walkSpace = [&](const Block& space) {
    const auto& entities = space.entities_;
    // A space holds its entities in the order they were made, erased ones included.
    const auto bySequence = [](const Entity* entity, std::uint64_t sequence) {
      return entity->Sequence() < sequence;
    };
    const auto first =
        std::lower_bound(entities.begin(), entities.end(), step.firstSequence_, bySequence);
    const auto end = std::lower_bound(first, entities.end(), step.endSequence_, bySequence);
    if (reverse) {
      for (auto it = end; it != first;) visitWithAttributes(**--it);
    } else {
      for (auto it = first; it != end; ++it) visitWithAttributes(**it);
    }
  };
  Blocks& blocks = document_.Blocks();
  if (reverse) {
    for (auto it = step.createdAttributes_.rbegin(); it != step.createdAttributes_.rend(); ++it)
      visit(**it);
    walkSpace(blocks.PaperSpace());
    walkSpace(blocks.ModelSpace());
  } else {
    walkSpace(blocks.ModelSpace());
    walkSpace(blocks.PaperSpace());
    for (Entity* attribute : step.createdAttributes_) visit(*attribute);
  }
}

// Undo runs the phases of redo in the opposite order: erased entities back, states, created
// entities out, record data, dictionary entries. A new phase has to go into both branches at
// mirrored places.
void UndoJournal::Apply(UndoStep& step, bool undo) {
  const auto setErased = [this](Entity& entity, bool erased) {
    if (entity.erased_ == erased) return;
    entity.erased_ = erased;
    if (erased)
      document_.OnEntityErased(entity);
    else
      document_.OnEntityRestored(entity);
  };
  // Dictionary entries in the reverse order of the step when undoing, in its order when redoing;
  // an entry goes out of its dictionary when undoing an addition or redoing a removal.
  const auto applyEntry = [&](UndoStep::DictionaryEntry& entry) {
    // With added and undo both true an addition is taken back; with both false a removal is done
    // again. Either way Detach hands the object to the entry and writes its position into index,
    // which the next Attach uses.
    if (entry.added == undo) {
      entry.detached = entry.dictionary->Detach(*entry.object, &entry.index);
    } else {
      entry.dictionary->Attach(entry.key, entry.index, std::move(entry.detached));
    }
  };
  if (undo) {
    for (auto it = step.erased_.rbegin(); it != step.erased_.rend(); ++it) setErased(**it, false);
    SwapEntityStates(step);
    step.stayErased_.clear();
    // Entities of the step found erased at this point were erased within the step that made them.
    // They go into stayErased_, sorted for the binary search in redo, which must not revive them.
    ForEachCreated(step, true, [&](Entity& entity) {
      if (entity.erased_)
        step.stayErased_.push_back(&entity);
      else
        setErased(entity, true);
    });
    std::sort(step.stayErased_.begin(), step.stayErased_.end());
    step.stayErased_.shrink_to_fit();
    SwapRecordData(step);
    for (auto it = step.entries_.rbegin(); it != step.entries_.rend(); ++it) applyEntry(*it);
  } else {
    for (auto& entry : step.entries_) applyEntry(entry);
    SwapRecordData(step);
    ForEachCreated(step, false, [&](Entity& entity) {
      if (!std::binary_search(step.stayErased_.begin(), step.stayErased_.end(), &entity))
        setErased(entity, false);
    });
    // An entity both changed and erased in the step gets its changed state while it is live and is
    // erased afterwards.
    SwapEntityStates(step);
    for (Entity* entity : step.erased_) setErased(*entity, true);
  }
}

}  // namespace duvra::cad
