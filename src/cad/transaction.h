#pragma once
// An undo group: changes made to a document while a Transaction is open are rolled back when
// it ends without Commit() (e.g. by an exception). Used for "write the new, then erase the
// old": on failure the old entities and data come back and the new ones go.
//
// Rolled back: entities created (erased again), erased (restored at their database position),
// and changed (members and extended data). Kept: new table records, blocks, dictionaries and
// selection sets (harmless, and a later retry reuses them). Transactions do not nest: a
// second one on the same document joins the first (only the outermost commits or rolls back).

#include <cstdint>
#include <memory>
#include <vector>

#include "cad/packed_xdata.h"
#include "cad/pointer_table.h"

namespace duvra::cad {

class Document;
class Entity;

class Transaction {
 public:
  explicit Transaction(Document& document);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();  // rolls back unless committed

  void Commit();
  void Rollback();
  bool IsOpen() const { return open_; }

 private:
  friend class Document;
  friend class Entity;
  friend class Insert;
  // Called by the document before an entity changes (its extended data alone, its colour alone,
  // or anything), after it is created or erased.
  void RecordChange(Entity& entity);
  void RecordXDataChange(Entity& entity);
  void RecordColorChange(Entity& entity);
  void RecordCreated(Entity& entity);
  void RecordErased(Entity& entity);

  // What an entity was before a change: a copy of its whole state, or its records, its colour or
  // both when no more changed. Rollback restores them in the reverse order of the changes, so an
  // entity changed several times ends as it was before the first.
  static constexpr std::uint32_t kNoCopy = UINT32_MAX;
  struct Before {
    Entity* entity = nullptr;
    PackedXDataRef records;
    std::uint32_t copy = kNoCopy;  // into copies_
    std::int16_t color = 0;
    bool recordsKept = false;
    bool colorKept = false;
  };
  // Made since the transaction began: its changes need no record, rollback erases it.
  bool MadeHere(const Entity& entity) const;
  // The record of the change before this one when it was of the same entity; null otherwise.
  Before* LastOf(const Entity& entity);
  // The record that keeps the records or colour of the entity before this change; null when none
  // is needed.
  Before* PropertyRecord(Entity& entity);
  void Restore(Before& before);
  // Lets go of every record.
  void Forget();

  Document& document_;
  Transaction* outer_ = nullptr;  // non-null when this one joined an open transaction
  bool open_ = true;
  std::uint64_t firstSequence_ = 0;
  std::vector<Entity*> created_;
  std::vector<Entity*> erased_;
  std::vector<Before> changes_;
  std::vector<std::unique_ptr<Entity>> copies_;
  PointerTable<Entity> copied_;  // the entities of copies_: later changes need no record
};

}  // namespace duvra::cad
