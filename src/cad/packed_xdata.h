#pragma once
// The extended-data records of one entity packed into one buffer: a code and a typed value take
// 3 bytes and the value's own size (a real 8, a text its length and 4), instead of a list entry
// per item. The buffer never changes once made, so copies of an entity (undo snapshots) share it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "cad/value.h"

namespace duvra::cad {

class PackedXData {
 public:
  // Records must be non-empty with item 0 (1001, application name as a text).
  // `old` (null: no records) with record k replaced by `record`, or removed when `record` is
  // null; k at or past the record count appends. Null when no record is left.
  static std::shared_ptr<const PackedXData> Replaced(const PackedXData* old, std::size_t k,
                                                     const XData* record);

  std::size_t RecordCount() const { return records_.size(); }
  // The application name of record k, as stored.
  std::string_view Application(std::size_t k) const;
  // The size that the per-entity limit counts for record k: texts their length and 2, other
  // values 8.
  std::size_t LimitBytes(std::size_t k) const { return records_[k].limitBytes; }
  // Record k, or every record one after the other appended to `into`.
  XData Record(std::size_t k) const;
  void AppendRecord(std::size_t k, XData& into) const;
  std::vector<XData> Records() const;

 private:
  struct Span {
    std::uint32_t offset = 0;      // of the record's first item in bytes_
    std::uint32_t end = 0;         // one past its last item
    std::uint32_t items = 0;       // item count, the application name included
    std::uint32_t limitBytes = 0;  // see LimitBytes
  };
  void Add(const XData& record);
  void Add(const PackedXData& from, std::size_t k);

  std::vector<char> bytes_;
  std::vector<Span> records_;
};

}  // namespace duvra::cad
