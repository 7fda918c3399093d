#include "cad/packed_xdata.h"

#include "cad/names.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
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

// The alternatives in the order of Value::Storage, then the real tags above. Inlined in the
// loops that read records item by item.
[[gnu::always_inline]] inline Value GetValue(const char*& at) {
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

// `into` made a value of type T, in place where it holds one already.
template <class T>
void SetValue(Value& into, const T& value) {
  if (T* held = std::get_if<T>(&into.Raw())) {
    *held = value;
  } else {
    into.Raw().emplace<T>(value);
  }
}

// `into` made the value at `at`, as GetValue reads it, without a value made and moved: the
// values of the records one loop reads one after another are mostly of the same type item by
// item, and a text takes the new characters in its own memory.
void GetValueInto(const char*& at, Value& into) {
  switch (Get<std::uint8_t>(at)) {
    case 1: return SetValue(into, Get<std::int16_t>(at));
    case 2: return SetValue(into, Get<std::int32_t>(at));
    case 3: return SetValue(into, Get<float>(at));
    case 4: return SetValue(into, Get<double>(at));
    case 5: {
      const auto size = Get<std::uint32_t>(at);
      if (auto* text = std::get_if<std::string>(&into.Raw())) {
        text->assign(at, size);
      } else {
        into.Raw().emplace<std::string>(at, size);
      }
      at += size;
      return;
    }
    case 6: {
      Point3 p;
      p.x = Get<double>(at);
      p.y = Get<double>(at);
      p.z = Get<double>(at);
      return SetValue(into, p);
    }
    case kRealAsFloat: return SetValue(into, static_cast<double>(Get<float>(at)));
    case kRealZero: return SetValue(into, 0.0);
    default: into.Raw().emplace<std::monostate>();
  }
}

// `name` without its blanks at both ends, as TrimName has it, without a copy.
std::string_view Trimmed(std::string_view name) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  return name;
}

// NamesEqual(stored, wanted) for a trimmed `wanted`: the names stored are mostly trimmed and
// spelt as asked for, so most pairs are settled by their bytes or sizes alone.
bool IsApplication(std::string_view stored, std::string_view wanted) {
  if (stored == wanted) return true;
  if (stored.size() != wanted.size() && Trimmed(stored).size() == stored.size()) return false;
  return NamesEqual(stored, wanted);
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
    constexpr std::size_t kAlign = alignof(Packed);
    return (sizeof(Packed) + size + kAlign - 1) / kAlign * kAlign;
  }
  std::size_t Footprint() const { return Footprint(size); }

  static std::size_t SizeOf(const XData& record) {
    std::size_t size = 0;
    for (const Value& value : record.values) size += 3 + PackedSize(value);
    return size;
  }
  void Write(const XData& record) {
    std::size_t limit = 0;
    char* out = Bytes();
    for (std::size_t k = 0; k < record.Size(); ++k) {
      const Value& value = record.values[k];
      const std::string* text = std::get_if<std::string>(&value.Raw());
      limit += text != nullptr ? text->size() + 2 : 8;
      PutValue(out, record.codes[k], value);
    }
    items = static_cast<std::uint32_t>(record.Size());
    limitBytes = static_cast<std::uint32_t>(limit);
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

// The bytes a and b have alike at their start, and at their end (of the first `size`), compared
// a word at a time: records are a few hundred bytes that differ in a few.
std::size_t CommonStart(const char* a, const char* b, std::size_t size) {
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t))
    if (std::memcmp(a + i, b + i, sizeof(std::uint64_t)) != 0) break;
  while (i < size && a[i] == b[i]) ++i;
  return i;
}
std::size_t CommonEnd(const char* aEnd, const char* bEnd, std::size_t size) {
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
    const std::size_t back = i + sizeof(std::uint64_t);
    if (std::memcmp(aEnd - back, bEnd - back, sizeof(std::uint64_t)) != 0) break;
  }
  while (i < size &&
         aEnd[-1 - static_cast<std::ptrdiff_t>(i)] == bEnd[-1 - static_cast<std::ptrdiff_t>(i)])
    ++i;
  return i;
}

// Numbers of a description take a byte per 7 bits: most are under 128.
constexpr std::size_t kMaxNumberBytes = 10;
void PutNumber(char*& out, std::uint64_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<char>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<char>(value);
}
std::uint64_t GetNumber(const char*& at) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}
// A number that may be below its reference, as the distance from it (even: above, odd: below).
void PutDifference(char*& out, std::uint32_t value, std::uint32_t reference) {
  const std::uint64_t distance = value >= reference ? std::uint64_t{value - reference} << 1
                                                    : (std::uint64_t{reference - value} << 1) - 1;
  PutNumber(out, distance);
}
std::uint32_t GetDifference(const char*& at, std::uint32_t reference) {
  const std::uint64_t distance = GetNumber(at);
  return static_cast<std::uint32_t>((distance & 1) == 0 ? reference + (distance >> 1)
                                                        : reference - ((distance + 1) >> 1));
}

// A description: the record count and the size of the records it is made against, with their
// checksum; then for each record a tag. A record that differs from the one after the change has
// the tag, its item count, its limit bytes and size (each as a difference from the other's), the
// lengths of the common start and the common end, and the bytes between them.
constexpr char kSameRecord = 0;
constexpr char kChangedRecord = 1;
constexpr std::size_t kBaseBytes = 2 * kMaxNumberBytes + sizeof(std::uint64_t);
constexpr std::size_t kDifferenceBytes = 1 + 5 * kMaxNumberBytes;

void PutBase(char*& out, std::size_t count, std::string_view records) {
  PutNumber(out, count);
  PutNumber(out, records.size());
  Put(out, Checksum(records.data(), records.size()));
}

}  // namespace

bool PackedXData::Describe(const PackedXData& old, const PackedXData& now, std::vector<char>& out) {
  if (old.refs_ != 1 || old.count_ > now.count_) return false;
  // Room for the longest description, cut to what was written.
  std::size_t room = kBaseBytes + old.count_ * kDifferenceBytes;
  for (std::size_t k = 0; k < old.count_; ++k) room += old.At(k).size;
  const std::size_t start = out.size();
  out.resize(start + room);
  char* write = out.data() + start;
  PutBase(write, old.count_, now.FirstRecords(old.count_));
  for (std::size_t k = 0; k < old.count_; ++k) {
    const Packed& was = old.At(k);
    const Packed& is = now.At(k);
    if (was.SameAs(is) && was.limitBytes == is.limitBytes) {
      *write++ = kSameRecord;
      continue;
    }
    const std::size_t common = std::min(was.size, is.size);
    const std::size_t prefix = CommonStart(was.Bytes(), is.Bytes(), common);
    const std::size_t suffix =
        CommonEnd(was.Bytes() + was.size, is.Bytes() + is.size, common - prefix);
    *write++ = kChangedRecord;
    PutDifference(write, was.items, is.items);
    PutDifference(write, was.limitBytes, is.limitBytes);
    PutDifference(write, was.size, is.size);
    PutNumber(write, prefix);
    PutNumber(write, suffix);
    const std::size_t middle = was.size - prefix - suffix;
    std::memcpy(write, was.Bytes() + prefix, middle);
    write += middle;
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
  return true;
}

namespace {

// How a changed record of a description is made again from the record after the change.
struct Difference {
  std::uint32_t items, limitBytes, size, prefix, suffix;
  const char* middle;  // size - prefix - suffix bytes
};
// The difference at `at` against `is`, moving past it; nullopt when it cannot apply to `is`.
std::optional<Difference> GetDifferenceOf(const char*& at, std::uint32_t isItems,
                                          std::uint32_t isLimitBytes, std::uint32_t isSize) {
  Difference difference{};
  difference.items = GetDifference(at, isItems);
  difference.limitBytes = GetDifference(at, isLimitBytes);
  difference.size = GetDifference(at, isSize);
  difference.prefix = static_cast<std::uint32_t>(GetNumber(at));
  difference.suffix = static_cast<std::uint32_t>(GetNumber(at));
  if (std::uint64_t{difference.prefix} + difference.suffix > std::min(difference.size, isSize))
    return std::nullopt;
  difference.middle = at;
  at += difference.size - difference.prefix - difference.suffix;
  return difference;
}

}  // namespace

PackedXDataRef PackedXData::Restore(const PackedXData& now, const char* described) {
  // First the sizes, checking the description against `now`; then the records.
  const char* at = described;
  const std::uint64_t count = GetNumber(at);
  if (count > now.count_) return PackedXDataRef();
  const std::string_view base = now.FirstRecords(count);
  const std::uint64_t baseSize = GetNumber(at);
  if (baseSize != base.size() || Get<std::uint64_t>(at) != Checksum(base.data(), base.size()))
    return PackedXDataRef();
  const char* const records = at;
  std::size_t recordBytes = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const Packed& is = now.At(k);
    if (*at++ == kSameRecord) {
      recordBytes += is.Footprint();
      continue;
    }
    const auto difference = GetDifferenceOf(at, is.items, is.limitBytes, is.size);
    if (!difference) return PackedXDataRef();
    recordBytes += Packed::Footprint(difference->size);
  }

  PackedXDataRef result(Make(count, recordBytes));
  PackedXData& data = *result.data_;
  at = records;
  for (std::size_t k = 0; k < count; ++k) {
    const Packed& is = now.At(k);
    if (*at++ == kSameRecord) {
      data.Place(k, is.size)->CopyFrom(is);
      continue;
    }
    const Difference difference = *GetDifferenceOf(at, is.items, is.limitBytes, is.size);
    Packed& was = *data.Place(k, difference.size);
    was.items = difference.items;
    was.limitBytes = difference.limitBytes;
    const std::size_t middle = difference.size - difference.prefix - difference.suffix;
    std::memcpy(was.Bytes(), is.Bytes(), difference.prefix);
    std::memcpy(was.Bytes() + difference.prefix, difference.middle, middle);
    std::memcpy(was.Bytes() + difference.prefix + middle, is.Bytes() + is.size - difference.suffix,
                difference.suffix);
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

std::size_t PackedXData::Find(std::string_view application) const {
  for (std::size_t k = 0; k < count_; ++k)
    if (IsApplication(Application(k), application)) return k;
  return count_;
}

std::size_t PackedXData::ItemCount(const PackedXData* records, std::string_view application) {
  if (records == nullptr) return 0;
  const std::size_t k = records->Find(Trimmed(application));
  return k < records->RecordCount() ? records->ItemCount(k) : 0;
}

void PackedXData::CopyRecord(const PackedXData* records, std::string_view application,
                             XData& into) {
  CopyRecordStart(records, application, SIZE_MAX, into);
}

void PackedXData::CopyRecordStart(const PackedXData* records, std::string_view application,
                                  std::size_t count, XData& into) {
  if (records != nullptr) {
    const std::size_t k = records->Find(Trimmed(application));
    if (k < records->RecordCount()) {
      records->OverwriteWith(k, count, into);
      return;
    }
  }
  into.codes.clear();
  into.values.clear();
}

// The values `into` holds already take those of the record in their place, each of the same kind
// as a rule: no list entry is made or destroyed, and a text keeps its memory.
void PackedXData::OverwriteWith(std::size_t k, std::size_t count, XData& into) const {
  const Packed& record = At(k);
  const std::size_t items = std::min<std::size_t>(record.items, count);
  const std::size_t reused = std::min(items, into.values.size());
  into.codes.resize(items);
  const char* at = record.Bytes();
  std::size_t item = 0;
  for (; item < reused; ++item) {
    into.codes[item] = Get<std::int16_t>(at);
    GetValueInto(at, into.values[item]);
  }
  into.values.erase(into.values.begin() + static_cast<std::ptrdiff_t>(reused), into.values.end());
  into.values.reserve(items);
  for (; item < items; ++item) {
    into.codes[item] = Get<std::int16_t>(at);
    into.values.push_back(GetValue(at));
  }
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
