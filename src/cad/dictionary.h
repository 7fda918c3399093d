#pragma once
// Dictionaries and extension records (the OBJECTS section). Keys are case-insensitive and
// keep their first spelling; entries enumerate in insertion (file) order.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/object.h"
#include "cad/value.h"

namespace duvra::cad {

class XRecord;

class Dictionary final : public DbObject {
 public:
  explicit Dictionary(cad::Document& document);
  ~Dictionary() override;

  std::size_t Count() const { return entries_.size(); }
  // KeyNotFound when missing.
  DbObject& GetObject(std::string_view key) const;
  DbObject* Find(std::string_view key) const;
  // The key's stored spelling and object of entry i (SubscriptOutOfRange past the end).
  const std::string& KeyAt(std::size_t index) const;
  DbObject& ObjectAt(std::size_t index) const;

  // The sub-dictionary under the key: KeyNotFound when missing, TypeMismatch when the entry
  // is not a dictionary.
  Dictionary& Item(std::string_view key) const;
  // Creates a sub-dictionary, or returns the existing one unchanged (TypeMismatch when the
  // key holds another kind of object).
  Dictionary& Add(std::string_view key);
  // Creates an extension record, or returns the existing one unchanged.
  XRecord& AddXRecord(std::string_view key);
  // For the reader: adds an object (opaque objects, layouts...) under the key; GenericFailure
  // when the key exists.
  DbObject& AddObject(std::string_view key, std::unique_ptr<DbObject> object);
  // Removes the entry (and the object); KeyNotFound when missing.
  void Remove(std::string_view key);

  int DuplicateRecordCloning() const { return cloning_; }  // 281, stored only
  void SetDuplicateRecordCloning(int flag) { cloning_ = flag; }
  bool HardOwner() const { return hardOwner_; }  // 280, stored only
  void SetHardOwner(bool hard) { hardOwner_ = hard; }

 private:
  friend class UndoJournal;
  // Takes the entry of `object` out (its handles leave the document), telling where it stood.
  std::unique_ptr<DbObject> Detach(DbObject& object, std::size_t* index);
  // Puts a detached entry back at `index` with its handles.
  void Attach(const std::string& key, std::size_t index, std::unique_ptr<DbObject> object);
  void RebuildKeys();

  struct Entry {
    std::string key;
    std::unique_ptr<DbObject> object;
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> byKey_;
  int cloning_ = 1;
  bool hardOwner_ = false;
};

class XRecord final : public DbObject {
 public:
  explicit XRecord(cad::Document& document);
  // Empty (Present() false) for a new record.
  XRecordData GetXRecordData() const;
  // Replaces the data; values typed by code range (xrecord::Normalize). Lists of unequal
  // length raise GenericFailure.
  void SetXRecordData(const std::vector<std::int16_t>& codes, const std::vector<Value>& values);
  void SetXRecordData(const XRecordData& data) { SetXRecordData(data.codes, data.values); }
  int DuplicateRecordCloning() const { return cloning_; }  // 280
  void SetDuplicateRecordCloning(int flag) { cloning_ = flag; }

 private:
  friend class UndoJournal;
  XRecordData data_;
  int cloning_ = 1;
};

// A non-graphical object read from a file and written back verbatim (layouts, groups,
// plot settings...).
class OpaqueObject final : public DbObject {
 public:
  OpaqueObject(cad::Document& document, std::string dxfName, GroupCodes codes);
  const std::string& DxfName() const { return dxfName_; }
  const GroupCodes& Codes() const { return codes_; }
  void SetCodes(GroupCodes codes) { codes_ = std::move(codes); }

 private:
  std::string dxfName_;
  GroupCodes codes_;
};

}  // namespace duvra::cad
