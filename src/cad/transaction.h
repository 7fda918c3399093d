#pragma once
// An undo group: changes made to a document while a Transaction is open are rolled back when
// it ends without Commit() (e.g. by an exception). Used for "write the new, then erase the
// old": on failure the old entities and data come back and the new ones go.
//
// Rolled back: entities created (erased again), erased (restored at their database position),
// and changed (members and extended data). Kept: new table records, blocks, dictionaries and
// selection sets (harmless, and a later retry reuses them). Transactions do not nest: a
// second one on the same document joins the first (only the outermost commits or rolls back).

#include <memory>
#include <unordered_map>
#include <vector>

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
  // Called by the document before an entity changes, after it is created or erased.
  void RecordChange(Entity& entity);
  void RecordCreated(Entity& entity);
  void RecordErased(Entity& entity);

  Document& document_;
  Transaction* outer_ = nullptr;  // non-null when this one joined an open transaction
  bool open_ = true;
  std::vector<Entity*> created_;
  std::vector<Entity*> erased_;
  // First snapshot of each changed entity, in order of first change.
  std::vector<std::pair<Entity*, std::unique_ptr<Entity>>> snapshots_;
  std::unordered_map<const Entity*, std::size_t> snapshotIndex_;
};

}  // namespace duvra::cad
