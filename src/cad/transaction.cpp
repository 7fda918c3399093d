/*
 * Records what entities were like before a change, so that a group of changes can be taken back.
 * The constructor registers the object in the document or joins the one registered there; the
 * Record functions then note created, erased and changed entities, and Rollback walks those lists
 * backwards. For a joined object, Commit and Rollback merely close it, and the changes stay in the
 * hands of the registered one.
 */
#include "cad/transaction.h"

#include "cad/block.h"
#include "cad/document.h"
#include "cad/entity.h"

namespace duvra::cad {

Transaction::Transaction(Document& document) : document_(document) {
  document.CheckOpen();
  if (document.transaction_ != nullptr)
    outer_ = document.transaction_;
  else
    document.transaction_ = this;
  // Numbers above the document's current one go to entities made from now on: with sequence_ at
  // 40, firstSequence_ is 41 and MadeHere is true from 41 up.
  firstSequence_ = document.sequence_ + 1;
}

Transaction::~Transaction() {
  if (open_) Rollback();
}

void Transaction::Commit() {
  if (!open_) return;
  open_ = false;
  if (outer_ != nullptr) return;
  // Unhooked first, so that CloseIfRequested finds no transaction registered.
  document_.transaction_ = nullptr;
  document_.CloseIfRequested();
}

bool Transaction::MadeHere(const Entity& entity) const {
  return entity.Sequence() >= firstSequence_;
}

Transaction::Before* Transaction::LastOf(const Entity& entity) {
  return !changes_.empty() && changes_.back().entity == &entity ? &changes_.back() : nullptr;
}

void Transaction::RecordCreated(Entity& entity) { created_.push_back(&entity); }

void Transaction::RecordErased(Entity& entity) {
  if (!MadeHere(entity)) erased_.push_back(&entity);
}

void Transaction::RecordChange(Entity& entity) {
  // Once a whole copy exists, later changes add nothing. Records or colour noted before the copy
  // are applied after it on rollback, as the walk is backwards: colour 7 set to 1, then a move,
  // gives the copy with 1 first and then 7.
  if (MadeHere(entity) || copied_.Contains(&entity)) return;
  const auto at = static_cast<std::uint32_t>(copies_.size());
  copies_.push_back(entity.CloneState());
  copied_.Insert(&entity, at);
  Before before;
  before.entity = &entity;
  before.copy = at;
  changes_.push_back(std::move(before));
}

// Records or colour alone: a record of the entity's last change before this one keeps them from
// before that change too, as nothing else of the entity has changed since.
Transaction::Before* Transaction::PropertyRecord(Entity& entity) {
  if (MadeHere(entity) || copied_.Contains(&entity)) return nullptr;
  if (Before* last = LastOf(entity)) return last;
  Before& before = changes_.emplace_back();
  before.entity = &entity;
  return &before;
}

void Transaction::RecordXDataChange(Entity& entity) {
  Before* before = PropertyRecord(entity);
  if (before == nullptr || before->recordsKept) return;
  before->records = entity.XDataRef();
  before->recordsKept = true;
}

void Transaction::RecordColorChange(Entity& entity) {
  Before* before = PropertyRecord(entity);
  if (before == nullptr || before->colorKept) return;
  before->color = entity.color_;
  before->colorKept = true;
}

void Transaction::Restore(Before& before) {
  Entity& entity = *before.entity;
  Layer* oldLayer = entity.layer_;
  if (before.copy != kNoCopy) {
    entity.RestoreState(*copies_[before.copy]);
  } else {
    if (before.recordsKept) entity.SetXDataRef(std::move(before.records));
    if (before.colorKept) entity.color_ = before.color;
  }
  if (entity.layer_ != oldLayer) document_.OnEntityLayerChanged(entity, oldLayer);
  document_.OnEntityChanged(entity, true);
}

void Transaction::Rollback() {
  if (!open_) return;
  open_ = false;
  if (outer_ != nullptr) return;  // joined: the outermost transaction decides
  document_.transaction_ = nullptr;
  // Bring back what was erased, then restore changed state, then take away what was created.
  for (auto it = erased_.rbegin(); it != erased_.rend(); ++it) {
    Entity& entity = **it;
    // Already live again, so the document gets no second notice.
    if (!entity.erased_) continue;
    entity.erased_ = false;
    document_.OnEntityRestored(entity);
  }
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) Restore(*it);
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    Entity& entity = **it;
    if (entity.erased_) continue;
    entity.erased_ = true;
    document_.OnEntityErased(entity);
  }
  Forget();
  document_.CloseIfRequested();
}

void Transaction::Forget() {
  created_.clear();
  erased_.clear();
  changes_.clear();
  copies_.clear();
  copied_.Clear();
}

}  // namespace duvra::cad
