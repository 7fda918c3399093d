#include "cad/packed_xdata.h"

#include "cad/names.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <variant>

namespace duvra::cad {

namespace {

// One item: the code (2 bytes), the value's alternative (1 byte), then the value: nothing for an
// empty value, the number's bytes, a point's three doubles, or a text's length (4 bytes) and
// characters.
template <class T>
void Put(char*& out, const T& value) {
  std::memcpy(out, &value, sizeof(T));
  out += sizeof(T);
}

template <class T>
T Get(const char*& at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  at += sizeof(T);
  return value;
}

// Item tags beyond Value::Storage's alternatives: a real that a float holds exactly, and +0.0.
constexpr std::uint8_t kRealAsFloat = 7;
constexpr std::uint8_t kRealZero = 8;

std::uint8_t RealTag(double v) {
  if (v == 0.0 && !std::signbit(v)) return kRealZero;
  if (std::isfinite(v) && static_cast<double>(static_cast<float>(v)) == v) return kRealAsFloat;
  return 4;
}

std::uint8_t Tag(const Value& value) {
  if (const double* real = std::get_if<double>(&value.Raw())) return RealTag(*real);
  return static_cast<std::uint8_t>(value.Raw().index());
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
        } else if constexpr (std::is_same_v<T, double>) {
          const std::uint8_t tag = RealTag(v);
          return tag == kRealZero ? 0 : tag == kRealAsFloat ? sizeof(float) : sizeof(double);
        } else {
          return sizeof(T);
        }
      },
      value.Raw());
}

void PutValue(char*& out, std::int16_t code, const Value& value) {
  Put(out, code);
  const std::uint8_t tag = Tag(value);
  Put(out, tag);
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
        } else if constexpr (std::is_same_v<T, std::string>) {
          Put(out, static_cast<std::uint32_t>(v.size()));
          std::memcpy(out, v.data(), v.size());
          out += v.size();
        } else if constexpr (std::is_same_v<T, Point3>) {
          Put(out, v.x);
          Put(out, v.y);
          Put(out, v.z);
        } else if constexpr (std::is_same_v<T, double>) {
          if (tag == kRealAsFloat) Put(out, static_cast<float>(v));
          if (tag == 4) Put(out, v);
        } else {
          Put(out, v);
        }
      },
      value.Raw());
}

// The alternatives in the order of Value::Storage, then the real tags above.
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
    case kRealAsFloat: return Value(static_cast<double>(Get<float>(at)));
    case kRealZero: return Value(0.0);
    default: return Value();
  }
}

static_assert(std::variant_size_v<Value::Storage> == 7);
static_assert(std::is_same_v<std::variant_alternative_t<4, Value::Storage>, double>);
static_assert(std::is_same_v<std::variant_alternative_t<5, Value::Storage>, std::string>);
static_assert(std::is_same_v<std::variant_alternative_t<6, Value::Storage>, Point3>);

}  // namespace

struct PackedXData::Packed {
  std::uint32_t size = 0;        // bytes after the header
  std::uint32_t items = 0;       // item count, the application name included
  std::uint32_t limitBytes = 0;  // see LimitBytes
  const char* Bytes() const { return reinterpret_cast<const char*>(this + 1); }
  char* Bytes() { return reinterpret_cast<char*>(this + 1); }

  // The room a record of `size` bytes takes in a block: the next header stays aligned.
  static std::size_t Footprint(std::size_t size) {
    constexpr std::size_t align = alignof(Packed);
    return (sizeof(Packed) + size + align - 1) / align * align;
  }
  std::size_t Footprint() const { return Footprint(size); }

  static std::size_t SizeOf(const XData& record) {
    std::size_t size = 0;
    for (const Value& value : record.values) size += 3 + PackedSize(value);
    return size;
  }
  void Write(const XData& record) {
    std::size_t limit = 0;
    for (const Value& value : record.values) limit += value.IsText() ? value.Text().size() + 2 : 8;
    items = static_cast<std::uint32_t>(record.Size());
    limitBytes = static_cast<std::uint32_t>(limit);
    char* out = Bytes();
    for (std::size_t k = 0; k < record.Size(); ++k)
      PutValue(out, record.codes[k], record.values[k]);
  }
  void CopyFrom(const Packed& other) {
    items = other.items;
    limitBytes = other.limitBytes;
    std::memcpy(Bytes(), other.Bytes(), size);
  }
  bool SameAs(const Packed& other) const {
    return size == other.size && items == other.items &&
           std::memcmp(Bytes(), other.Bytes(), size) == 0;
  }
};

PackedXData* PackedXData::Make(std::size_t count, std::size_t recordBytes) {
  const std::size_t blockSize = sizeof(PackedXData) + count * sizeof(std::uint32_t) + recordBytes;
  auto* data = new (::operator new(blockSize)) PackedXData;
  data->count_ = static_cast<std::uint32_t>(count);
  data->blockSize_ = static_cast<std::uint32_t>(blockSize);
  // Offset of the first record; each Place sets the next.
  if (count > 0) data->Offsets()[0] = static_cast<std::uint32_t>(blockSize - recordBytes);
  return data;
}

PackedXData::Packed* PackedXData::Place(std::size_t k, std::size_t size) {
  char* block = reinterpret_cast<char*>(this);
  auto* record = new (block + Offsets()[k]) Packed;
  record->size = static_cast<std::uint32_t>(size);
  // The padding too is set, as descriptions check the bytes of a block.
  std::memset(record->Bytes() + size, 0, record->Footprint() - sizeof(Packed) - size);
  if (k + 1 < count_)
    Offsets()[k + 1] = static_cast<std::uint32_t>(Offsets()[k] + record->Footprint());
  return record;
}

std::string_view PackedXData::FirstRecords(std::size_t count) const {
  if (count == 0) return {};
  const char* block = reinterpret_cast<const char*>(this);
  return {block + Offsets()[0], Offsets()[count - 1] + At(count - 1).Footprint() - Offsets()[0]};
}

const PackedXData::Packed& PackedXData::At(std::size_t k) const {
  return *reinterpret_cast<const Packed*>(reinterpret_cast<const char*>(this) + Offsets()[k]);
}

void PackedXData::Release() const {
  if (--refs_ != 0) return;
  this->~PackedXData();
  ::operator delete(const_cast<PackedXData*>(this));
}

PackedXDataRef::PackedXDataRef(const PackedXDataRef& other) : data_(other.data_) {
  if (data_ != nullptr) data_->Retain();
}

PackedXDataRef::~PackedXDataRef() {
  if (data_ != nullptr) data_->Release();
}

PackedXDataRef PackedXData::Replaced(const PackedXData* old, std::size_t k, const XData* record) {
  const std::size_t count = old != nullptr ? old->RecordCount() : 0;
  const bool replacing = k < count;
  const std::size_t records = count - (replacing ? 1 : 0) + (record != nullptr ? 1 : 0);
  if (records == 0) return PackedXDataRef();
  const std::size_t freshSize = record != nullptr ? Packed::SizeOf(*record) : 0;
  std::size_t recordBytes = record != nullptr ? Packed::Footprint(freshSize) : 0;
  for (std::size_t r = 0; r < count; ++r)
    if (r != k) recordBytes += old->At(r).Footprint();

  PackedXDataRef result(Make(records, recordBytes));
  PackedXData& data = *result.data_;
  std::size_t at = 0;
  const auto placeFresh = [&] {
    Packed* fresh = data.Place(at++, freshSize);
    fresh->Write(*record);
    return fresh;
  };
  for (std::size_t r = 0; r < count; ++r) {
    if (r != k) {
      const Packed& kept = old->At(r);
      data.Place(at++, kept.size)->CopyFrom(kept);
    } else if (record != nullptr) {
      // Written again as it was: the same set serves.
      if (placeFresh()->SameAs(old->At(r))) {
        old->Retain();
        return PackedXDataRef(const_cast<PackedXData*>(old));
      }
    }
  }
  if (!replacing && record != nullptr) placeFresh();
  return result;
}

namespace {

// A check that a description is applied to the records it was made against; eight bytes a step,
// as it reads every record an undo step keeps.
std::uint64_t Checksum(const char* bytes, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ull ^ size;
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    hash = (hash ^ word) * 0x100000001b3ull;
    hash ^= hash >> 29;
  }
  for (; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
  return hash;
}

template <class T>
void Append(support::LargeVector<char>& out, const T& value) {
  const auto at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &value, sizeof(T));
}

// A description: the record count, the size and checksum of the records it is made against, then
// for each record a tag. A record that differs from the one after it has the tag, then what the
// header holds, the size of the record it is described against, and the bytes between the
// common start and the common end.
struct Base {
  std::uint32_t count, size;
  std::uint64_t checksum;
};
Base BaseOf(std::size_t count, std::string_view records) {
  return {static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(records.size()),
          Checksum(records.data(), records.size())};
}
constexpr char kSameRecord = 0;
constexpr char kChangedRecord = 1;
struct Difference {
  std::uint32_t items, limitBytes, size, baseSize;
  std::uint32_t prefix, suffix;
};

}  // namespace

bool PackedXData::Describe(const PackedXData& old, const PackedXData& now,
                           support::LargeVector<char>& out) {
  if (old.refs_ != 1 || old.count_ > now.count_) return false;
  Append(out, BaseOf(old.count_, now.FirstRecords(old.count_)));
  for (std::size_t k = 0; k < old.count_; ++k) {
    const Packed& was = old.At(k);
    const Packed& is = now.At(k);
    if (was.SameAs(is) && was.limitBytes == is.limitBytes) {
      out.push_back(kSameRecord);
      continue;
    }
    const std::size_t common = std::min(was.size, is.size);
    std::size_t prefix = 0, suffix = 0;
    while (prefix < common && was.Bytes()[prefix] == is.Bytes()[prefix]) ++prefix;
    while (suffix < common - prefix &&
           was.Bytes()[was.size - 1 - suffix] == is.Bytes()[is.size - 1 - suffix])
      ++suffix;
    const Difference difference{was.items,
                                was.limitBytes,
                                was.size,
                                is.size,
                                static_cast<std::uint32_t>(prefix),
                                static_cast<std::uint32_t>(suffix)};
    out.push_back(kChangedRecord);
    Append(out, difference);
    out.insert(out.end(), was.Bytes() + prefix, was.Bytes() + was.size - suffix);
  }
  return true;
}

PackedXDataRef PackedXData::Restore(const PackedXData& now, const char* described) {
  // First the sizes, checking the description against `now`; then the records.
  const char* at = described;
  const auto base = Get<Base>(at);
  if (base.count > now.count_) return PackedXDataRef();
  const Base expected = BaseOf(base.count, now.FirstRecords(base.count));
  if (base.size != expected.size || base.checksum != expected.checksum) return PackedXDataRef();
  const std::size_t count = base.count;
  std::size_t recordBytes = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const Packed& is = now.At(k);
    if (*at++ == kSameRecord) {
      recordBytes += is.Footprint();
      continue;
    }
    const auto difference = Get<Difference>(at);
    if (difference.baseSize != is.size ||
        difference.prefix + difference.suffix > std::min(difference.size, is.size))
      return PackedXDataRef();
    recordBytes += Packed::Footprint(difference.size);
    at += difference.size - difference.prefix - difference.suffix;
  }

  PackedXDataRef result(Make(count, recordBytes));
  PackedXData& data = *result.data_;
  at = described + sizeof(Base);
  for (std::size_t k = 0; k < count; ++k) {
    const Packed& is = now.At(k);
    if (*at++ == kSameRecord) {
      data.Place(k, is.size)->CopyFrom(is);
      continue;
    }
    const auto difference = Get<Difference>(at);
    Packed& was = *data.Place(k, difference.size);
    was.items = difference.items;
    was.limitBytes = difference.limitBytes;
    const std::size_t middle = difference.size - difference.prefix - difference.suffix;
    std::memcpy(was.Bytes(), is.Bytes(), difference.prefix);
    std::memcpy(was.Bytes() + difference.prefix, at, middle);
    std::memcpy(was.Bytes() + difference.prefix + middle, is.Bytes() + is.size - difference.suffix,
                difference.suffix);
    at += middle;
  }
  return result;
}

std::string_view PackedXData::Application(std::size_t k) const {
  // Item 0 is the name: code, alternative (a text), length, characters.
  const char* at = At(k).Bytes() + 3;
  const auto size = Get<std::uint32_t>(at);
  return {at, size};
}

std::size_t PackedXData::LimitBytes(std::size_t k) const { return At(k).limitBytes; }

std::size_t PackedXData::ItemCount(std::size_t k) const { return At(k).items; }

std::size_t PackedXData::ItemCount(const PackedXData* records, std::string_view application) {
  if (records == nullptr) return 0;
  const std::string wanted = TrimName(application);
  for (std::size_t k = 0; k < records->RecordCount(); ++k)
    if (NamesEqual(records->Application(k), wanted)) return records->ItemCount(k);
  return 0;
}

void PackedXData::AppendRecord(std::size_t k, XData& into) const {
  const Packed& record = At(k);
  into.codes.reserve(into.codes.size() + record.items);
  into.values.reserve(into.values.size() + record.items);
  const char* at = record.Bytes();
  for (std::uint32_t item = 0; item < record.items; ++item) {
    const auto code = Get<std::int16_t>(at);
    into.Append(code, GetValue(at));
  }
}

void PackedXData::ForEachItem(
    const std::function<void(std::int16_t, const Value*, std::string_view)>& visit) const {
  for (std::size_t k = 0; k < count_; ++k) {
    const Packed& record = At(k);
    const char* at = record.Bytes();
    for (std::uint32_t item = 0; item < record.items; ++item) {
      const auto code = Get<std::int16_t>(at);
      if (static_cast<std::uint8_t>(*at) == 5) {  // a text: length and characters
        ++at;
        const auto size = Get<std::uint32_t>(at);
        visit(code, nullptr, std::string_view(at, size));
        at += size;
      } else {
        const Value value = GetValue(at);
        visit(code, &value, {});
      }
    }
  }
}

XData PackedXData::Record(std::size_t k) const {
  XData record;
  AppendRecord(k, record);
  return record;
}

std::vector<XData> PackedXData::Records() const {
  std::vector<XData> all(count_);
  for (std::size_t k = 0; k < count_; ++k) AppendRecord(k, all[k]);
  return all;
}

}  // namespace duvra::cad
