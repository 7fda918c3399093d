#include "cad/transaction.h"

#include <algorithm>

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
}

Transaction::~Transaction() {
  if (open_) Rollback();
}

void Transaction::Commit() {
  if (!open_) return;
  open_ = false;
  if (outer_ == nullptr) document_.transaction_ = nullptr;
}

void Transaction::RecordCreated(Entity& entity) { created_.push_back(&entity); }

void Transaction::RecordErased(Entity& entity) {
  if (std::find(created_.begin(), created_.end(), &entity) != created_.end()) return;
  erased_.push_back(&entity);
}

void Transaction::RecordChange(Entity& entity) {
  if (snapshotIndex_.count(&entity) != 0) return;
  if (std::find(created_.begin(), created_.end(), &entity) != created_.end()) return;
  snapshotIndex_.emplace(&entity, snapshots_.size());
  snapshots_.emplace_back(&entity, entity.CloneState());
}

void Transaction::Rollback() {
  if (!open_) return;
  open_ = false;
  if (outer_ != nullptr) return;  // joined: the outermost transaction decides
  document_.transaction_ = nullptr;
  // Bring back what was erased, then restore changed state, then take away what was created.
  for (auto it = erased_.rbegin(); it != erased_.rend(); ++it) {
    Entity& entity = **it;
    if (!entity.erased_) continue;
    entity.erased_ = false;
    document_.OnEntityRestored(entity);
  }
  for (auto& [entity, saved] : snapshots_) {
    Layer* oldLayer = entity->layer_;
    entity->RestoreState(*saved);
    if (entity->layer_ != oldLayer) document_.OnEntityLayerChanged(*entity, oldLayer);
    document_.OnEntityChanged(*entity, true);
  }
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    Entity& entity = **it;
    if (entity.erased_) continue;
    entity.erased_ = true;
    document_.OnEntityErased(entity);
  }
  created_.clear();
  erased_.clear();
  snapshots_.clear();
  snapshotIndex_.clear();
}

}  // namespace duvra::cad
