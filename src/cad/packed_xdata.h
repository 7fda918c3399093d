#pragma once
// The extended-data records of one entity, packed: a code and a typed value take 3 bytes and the
// value's own size (a real 8 bytes, or 4 or none when a float or zero holds it exactly, a text its
// length and 4), instead of a list entry per item. All the records of an entity lie in one block
// of memory, so reading them costs one trip to memory, not one per record. A set never changes
// once made: copies of an entity (undo snapshots) share it, and replacing a record makes a new
// set.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/value.h"

namespace duvra::cad {

class PackedXData;

// Shared ownership of a PackedXData, counted in the object itself (one pointer wide). Not
// thread-safe: a document belongs to one thread.
class PackedXDataRef {
 public:
  PackedXDataRef() = default;
  PackedXDataRef(const PackedXDataRef& other);
  PackedXDataRef(PackedXDataRef&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
  PackedXDataRef& operator=(PackedXDataRef other) noexcept {
    std::swap(data_, other.data_);
    return *this;
  }
  ~PackedXDataRef();

  const PackedXData* get() const { return data_; }
  const PackedXData* operator->() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  friend class PackedXData;
  explicit PackedXDataRef(PackedXData* adopted) : data_(adopted) {}
  PackedXData* data_ = nullptr;
};

class PackedXData {
 public:
  PackedXData(const PackedXData&) = delete;
  PackedXData& operator=(const PackedXData&) = delete;

  // Records must be non-empty with item 0 (1001, application name as a text).
  // `old` (null: no records) with record k replaced by `record`, or removed when `record` is
  // null; k at or past the record count appends. Null when no record is left.
  static PackedXDataRef Replaced(const PackedXData* old, std::size_t k, const XData* record);

  std::size_t RecordCount() const { return count_; }
  // Bytes of the whole block, this object included.
  std::size_t BlockBytes() const { return blockSize_; }
  // The application name of record k, as stored.
  std::string_view Application(std::size_t k) const;
  // The items of record k, the application name included.
  std::size_t ItemCount(std::size_t k) const;
  // The record of `application`, a name already trimmed (matched as NamesEqual matches it), or
  // RecordCount() when there is none.
  std::size_t Find(std::string_view application) const;
  // The items of the record of `application` (matched as Entity::GetXData matches it: trimmed,
  // without regard to case), read in place; 0 when `records` is null or holds no such record.
  static std::size_t ItemCount(const PackedXData* records, std::string_view application);
  // The size that the per-entity limit counts for record k: texts their length and 2, other
  // values 8.
  std::size_t LimitBytes(std::size_t k) const;
  // The record of `application` (matched as ItemCount matches it) in place of what `into` held,
  // whose lists' memory serves again: for loops that read a record of one entity after another.
  // `into` is left empty when `records` is null or holds no such record.
  static void CopyRecord(const PackedXData* records, std::string_view application, XData& into);
  // The same, but no more than the first `count` items of the record (the application name
  // included, so `count` is 1 or more): for a loop that reads items near the start of a record.
  static void CopyRecordStart(const PackedXData* records, std::string_view application,
                              std::size_t count, XData& into);
  // Record k, or every record one after the other appended to `into`.
  XData Record(std::size_t k) const;
  void AppendRecord(std::size_t k, XData& into) const;
  std::vector<XData> Records() const;
  // Calls visit(code, value, text) for every item of every record, in order, without copies: a
  // text item with a null `value` and its characters in `text`, any other with its value (both
  // valid during the call only).
  void ForEachItem(
      const std::function<void(std::int16_t, const Value*, std::string_view)>& visit) const;

  // For the undo history, which keeps the records an entity had before a change: appends to
  // `out` what Restore needs to make `old` again from `now`, the records the entity has after
  // the change (the records they have alike, and the bytes in which the others differ). False,
  // with nothing appended, when `old` is held elsewhere too (keeping it then costs nothing), or
  // its records do not line up with those of `now`.
  static bool Describe(const PackedXData& old, const PackedXData& now, std::vector<char>& out);
  // `old` again from what Describe wrote at `at`, given the same `now`. Null when `now` is not
  // what it was described against.
  static PackedXDataRef Restore(const PackedXData& now, const char* at);

 private:
  friend class PackedXDataRef;
  struct Packed;  // one record: a header and its bytes

  PackedXData() = default;
  ~PackedXData() = default;
  // A block for `count` records whose headers and bytes take `recordBytes`; the records are
  // placed by Place, in order.
  static PackedXData* Make(std::size_t count, std::size_t recordBytes);
  Packed* Place(std::size_t k, std::size_t size);
  void Retain() const { ++refs_; }
  void Release() const;
  std::uint32_t* Offsets() { return reinterpret_cast<std::uint32_t*>(this + 1); }
  const std::uint32_t* Offsets() const { return reinterpret_cast<const std::uint32_t*>(this + 1); }
  const Packed& At(std::size_t k) const;
  // Record k's first `count` items in place of what `into` held.
  void OverwriteWith(std::size_t k, std::size_t count, XData& into) const;
  // The headers and bytes of records 0 to count - 1, which lie one after the other.
  std::string_view FirstRecords(std::size_t count) const;

  mutable std::uint32_t refs_ = 1;
  std::uint32_t count_ = 0;
  std::uint32_t blockSize_ = 0;  // bytes of the whole block, this object included
  // `count_` offsets of the records from the start of the block follow the object, then the
  // records.
};

}  // namespace duvra::cad
