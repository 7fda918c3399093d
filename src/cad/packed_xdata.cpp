#include "cad/packed_xdata.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <variant>

namespace duvra::cad {

namespace {

// One item: the code (2 bytes), the value's alternative (1 byte), then the value: nothing for an
// empty value, the number's bytes, a point's three doubles, or a text's length (4 bytes) and
// characters.
template <class T>
void Put(std::vector<char>& out, const T& value) {
  const std::size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &value, sizeof(T));
}

template <class T>
T Get(const char*& at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  at += sizeof(T);
  return value;
}

std::size_t PackedSize(const Value& value) {
  return std::visit(
      [](const auto& v) -> std::size_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return 0;
        } else if constexpr (std::is_same_v<T, std::string>) {
          return sizeof(std::uint32_t) + v.size();
        } else if constexpr (std::is_same_v<T, Point3>) {
          return 3 * sizeof(double);
        } else {
          return sizeof(T);
        }
      },
      value.Raw());
}

void PutValue(std::vector<char>& out, std::int16_t code, const Value& value) {
  Put(out, code);
  Put(out, static_cast<std::uint8_t>(value.Raw().index()));
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, std::string>) {
          Put(out, static_cast<std::uint32_t>(v.size()));
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, Point3>) {
          Put(out, v.x);
          Put(out, v.y);
          Put(out, v.z);
        } else {
          Put(out, v);
        }
      },
      value.Raw());
}

// The alternatives in the order of Value::Storage.
Value GetValue(const char*& at) {
  switch (Get<std::uint8_t>(at)) {
    case 1: return Value(Get<std::int16_t>(at));
    case 2: return Value(Get<std::int32_t>(at));
    case 3: return Value(Get<float>(at));
    case 4: return Value(Get<double>(at));
    case 5: {
      const auto size = Get<std::uint32_t>(at);
      std::string text(at, size);
      at += size;
      return Value(std::move(text));
    }
    case 6: {
      Point3 p;
      p.x = Get<double>(at);
      p.y = Get<double>(at);
      p.z = Get<double>(at);
      return Value(p);
    }
    default: return Value();
  }
}

static_assert(std::variant_size_v<Value::Storage> == 7);
static_assert(std::is_same_v<std::variant_alternative_t<5, Value::Storage>, std::string>);
static_assert(std::is_same_v<std::variant_alternative_t<6, Value::Storage>, Point3>);

}  // namespace

void PackedXData::Add(const XData& record) {
  Span span;
  span.offset = static_cast<std::uint32_t>(bytes_.size());
  span.items = static_cast<std::uint32_t>(record.Size());
  std::size_t limitBytes = 0;
  for (std::size_t k = 0; k < record.Size(); ++k) {
    const Value& value = record.values[k];
    limitBytes += value.IsText() ? value.Text().size() + 2 : 8;
    PutValue(bytes_, record.codes[k], value);
  }
  span.end = static_cast<std::uint32_t>(bytes_.size());
  span.limitBytes = static_cast<std::uint32_t>(limitBytes);
  records_.push_back(span);
}

void PackedXData::Add(const PackedXData& from, std::size_t k) {
  Span span = from.records_[k];
  const auto offset = static_cast<std::uint32_t>(bytes_.size());
  bytes_.insert(bytes_.end(), from.bytes_.begin() + span.offset, from.bytes_.begin() + span.end);
  span.end = offset + (span.end - span.offset);
  span.offset = offset;
  records_.push_back(span);
}

std::shared_ptr<const PackedXData> PackedXData::Replaced(const PackedXData* old, std::size_t k,
                                                         const XData* record) {
  const std::size_t count = old != nullptr ? old->RecordCount() : 0;
  std::size_t total = 0, records = 0;
  for (std::size_t r = 0; r < count; ++r) {
    if (r == k) continue;
    total += old->records_[r].end - old->records_[r].offset;
    ++records;
  }
  if (record != nullptr) {
    for (const Value& value : record->values) total += 3 + PackedSize(value);
    ++records;
  }
  if (records == 0) return nullptr;
  auto packed = std::make_shared<PackedXData>();
  packed->bytes_.reserve(total);
  packed->records_.reserve(records);
  for (std::size_t r = 0; r < count; ++r) {
    if (r != k) {
      packed->Add(*old, r);
    } else if (record != nullptr) {
      packed->Add(*record);
    }
  }
  if (k >= count && record != nullptr) packed->Add(*record);
  return packed;
}

std::string_view PackedXData::Application(std::size_t k) const {
  // Item 0 is the name: code, alternative (a text), length, characters.
  const char* at = bytes_.data() + records_[k].offset + 3;
  const auto size = Get<std::uint32_t>(at);
  return {at, size};
}

void PackedXData::AppendRecord(std::size_t k, XData& into) const {
  const Span& span = records_[k];
  into.codes.reserve(into.codes.size() + span.items);
  into.values.reserve(into.values.size() + span.items);
  const char* at = bytes_.data() + span.offset;
  for (std::uint32_t item = 0; item < span.items; ++item) {
    const auto code = Get<std::int16_t>(at);
    into.Append(code, GetValue(at));
  }
}

XData PackedXData::Record(std::size_t k) const {
  XData record;
  AppendRecord(k, record);
  return record;
}

std::vector<XData> PackedXData::Records() const {
  std::vector<XData> all(records_.size());
  for (std::size_t k = 0; k < records_.size(); ++k) AppendRecord(k, all[k]);
  return all;
}

}  // namespace duvra::cad
