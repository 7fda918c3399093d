#include "cad/undo_journal.h"

#include "cad/block.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/entity.h"
#include "cad/packed_xdata.h"

namespace duvra::cad {

bool UndoStep::Empty() const {
  return created_.empty() && erased_.empty() && changed_.empty() && entries_.empty() &&
         records_.empty();
}

void UndoJournal::BeginStep(const std::string& name) {
  if (depth_++ != 0) return;
  open_ = std::make_unique<UndoStep>(name);
  open_->firstSequence_ = document_.sequence_ + 1;
}

void UndoJournal::EndStep() {
  if (depth_ == 0) return;
  if (--depth_ > 0) return;
  std::unique_ptr<UndoStep> step = std::move(open_);
  if (step->Empty()) return;
  // The indexes serve the recording only.
  step->changedIndex_ = {};
  step->recordIndex_ = {};
  step->changed_.shrink_to_fit();
  step->created_.shrink_to_fit();
  step->erased_.shrink_to_fit();
  undone_.clear();
  done_.push_back(std::move(step));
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
}

bool UndoJournal::Undo() {
  if (Recording() || done_.empty()) return false;
  std::unique_ptr<UndoStep> step = std::move(done_.back());
  done_.pop_back();
  Apply(*step, true);
  undone_.push_back(std::move(step));
  return true;
}

bool UndoJournal::Redo() {
  if (Recording() || undone_.empty()) return false;
  std::unique_ptr<UndoStep> step = std::move(undone_.back());
  undone_.pop_back();
  Apply(*step, false);
  done_.push_back(std::move(step));
  return true;
}

// Entities of block definitions go with their definitions, which a step keeps.
bool UndoJournal::Journaled(const Entity& entity) { return entity.OwnerBlock().IsLayout(); }

bool UndoJournal::NeedsCopy(const Entity& entity) const {
  return Journaled(entity) && entity.Sequence() < open_->firstSequence_;
}

void UndoJournal::EntityCreated(Entity& entity) {
  if (!open_) {
    Clear();  // a change outside every step: the history no longer leads back to it
    return;
  }
  if (!Journaled(entity)) return;
  open_->created_.push_back(&entity);
}

void UndoJournal::EntityErasing(Entity& entity) {
  if (!open_) {
    Clear();
    return;
  }
  if (!Journaled(entity)) return;
  auto& created = open_->created_;
  // Made and erased within the step: nothing to take back. Rare, so the linear search is fine;
  // an entity older than the step is not searched for.
  if (entity.Sequence() >= open_->firstSequence_) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
      if (*it == &entity) {
        created.erase(std::next(it).base());
        return;
      }
    }
  }
  open_->erased_.push_back(&entity);
}

void UndoJournal::EntityChanging(Entity& entity) {
  if (!open_) {
    Clear();
    return;
  }
  if (!NeedsCopy(entity)) return;
  if (auto it = open_->changedIndex_.find(&entity); it != open_->changedIndex_.end()) {
    // Extended data changed first: the copy gets the records from before the step.
    UndoStep::EntityState& state = open_->changed_[it->second];
    if (state.XDataOnly()) {
      state.state = entity.CloneState();
      state.state->xdata_ = std::move(state.xdata);
    }
    return;
  }
  open_->changedIndex_.emplace(&entity, open_->changed_.size());
  UndoStep::EntityState state;
  state.entity = &entity;
  state.state = entity.CloneState();
  open_->changed_.push_back(std::move(state));
}

void UndoJournal::EntityXDataChanging(Entity& entity) {
  if (!open_) {
    Clear();
    return;
  }
  if (!NeedsCopy(entity) || open_->changedIndex_.count(&entity) != 0) return;
  open_->changedIndex_.emplace(&entity, open_->changed_.size());
  UndoStep::EntityState state;
  state.entity = &entity;
  state.xdata = entity.xdata_;
  open_->changed_.push_back(std::move(state));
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
  if (open_->recordIndex_.count(&record) != 0) return;
  open_->recordIndex_.emplace(&record, open_->records_.size());
  open_->records_.push_back({&record, record.data_});
}

void UndoJournal::SwapEntityStates(UndoStep& step) {
  for (auto& changed : step.changed_) {
    Entity& entity = *changed.entity;
    if (changed.XDataOnly()) {
      std::swap(entity.xdata_, changed.xdata);
      document_.OnEntityChanged(entity, true);
      continue;
    }
    std::unique_ptr<Entity> current = entity.CloneState();
    Layer* oldLayer = entity.layer_;
    entity.RestoreState(*changed.state);
    changed.state = std::move(current);
    if (entity.layer_ != oldLayer) document_.OnEntityLayerChanged(entity, oldLayer);
    document_.OnEntityChanged(entity, true);
  }
}

void UndoJournal::SwapRecordData(UndoStep& step) {
  for (auto& record : step.records_) std::swap(record.record->data_, record.data);
  document_.Touch();
}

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
    if (entry.added == undo) {
      entry.detached = entry.dictionary->Detach(*entry.object, &entry.index);
    } else {
      entry.dictionary->Attach(entry.key, entry.index, std::move(entry.detached));
    }
  };
  if (undo) {
    for (auto it = step.erased_.rbegin(); it != step.erased_.rend(); ++it) setErased(**it, false);
    SwapEntityStates(step);
    for (auto it = step.created_.rbegin(); it != step.created_.rend(); ++it) setErased(**it, true);
    SwapRecordData(step);
    for (auto it = step.entries_.rbegin(); it != step.entries_.rend(); ++it) applyEntry(*it);
  } else {
    for (auto& entry : step.entries_) applyEntry(entry);
    SwapRecordData(step);
    for (Entity* entity : step.created_) setErased(*entity, false);
    SwapEntityStates(step);
    for (Entity* entity : step.erased_) setErased(*entity, true);
  }
}

}  // namespace duvra::cad
