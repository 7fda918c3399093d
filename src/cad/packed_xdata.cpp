#include "cad/packed_xdata.h"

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
  mutable std::uint32_t refs = 1;
  std::uint32_t size = 0;        // bytes after the header
  std::uint32_t items = 0;       // item count, the application name included
  std::uint32_t limitBytes = 0;  // see LimitBytes
  const char* Bytes() const { return reinterpret_cast<const char*>(this + 1); }
  char* Bytes() { return reinterpret_cast<char*>(this + 1); }

  static Packed* Make(const XData& record) {
    std::size_t size = 0, limitBytes = 0;
    for (const Value& value : record.values) {
      size += 3 + PackedSize(value);
      limitBytes += value.IsText() ? value.Text().size() + 2 : 8;
    }
    auto* packed = new (::operator new(sizeof(Packed) + size)) Packed;
    packed->size = static_cast<std::uint32_t>(size);
    packed->items = static_cast<std::uint32_t>(record.Size());
    packed->limitBytes = static_cast<std::uint32_t>(limitBytes);
    char* out = packed->Bytes();
    for (std::size_t k = 0; k < record.Size(); ++k)
      PutValue(out, record.codes[k], record.values[k]);
    return packed;
  }
  bool SameAs(const Packed& other) const {
    return size == other.size && items == other.items &&
           std::memcmp(Bytes(), other.Bytes(), size) == 0;
  }
};

void PackedXData::Retain(const Packed* record) { ++record->refs; }

void PackedXData::Release(const Packed* record) {
  if (--record->refs != 0) return;
  record->~Packed();
  ::operator delete(const_cast<Packed*>(record));
}

PackedXData* PackedXData::Make(std::size_t count) {
  auto* data = new (::operator new(sizeof(PackedXData) + count * sizeof(Packed*))) PackedXData;
  data->count_ = static_cast<std::uint32_t>(count);
  return data;
}

void PackedXData::Release() const {
  if (--refs_ != 0) return;
  for (std::size_t k = 0; k < count_; ++k) Release(Slots()[k]);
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
  Packed* fresh = record != nullptr ? Packed::Make(*record) : nullptr;
  if (fresh != nullptr && k < count && fresh->SameAs(*old->Slots()[k])) {
    // Written again as it was: the same records serve.
    Release(fresh);
    old->Retain();
    return PackedXDataRef(const_cast<PackedXData*>(old));
  }
  const std::size_t records = count - (k < count ? 1 : 0) + (fresh != nullptr ? 1 : 0);
  if (records == 0) return PackedXDataRef();
  PackedXData* data = Make(records);
  std::size_t at = 0;
  for (std::size_t r = 0; r < count; ++r) {
    if (r != k) {
      const Packed* kept = old->Slots()[r];
      Retain(kept);
      data->Slots()[at++] = const_cast<Packed*>(kept);
    } else if (fresh != nullptr) {
      data->Slots()[at++] = fresh;
    }
  }
  if (k >= count && fresh != nullptr) data->Slots()[at++] = fresh;
  return PackedXDataRef(data);
}

namespace {

std::uint32_t Checksum(const char* bytes, std::size_t size) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 16777619u;
  }
  return hash;
}

template <class T>
void Append(std::vector<char>& out, const T& value) {
  const auto at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &value, sizeof(T));
}

// A record that differs from the one after it: the tag, then what the header holds, the size and
// checksum of the record it is described against, and the bytes between the common start and
// the common end.
constexpr char kSameRecord = 0;
constexpr char kChangedRecord = 1;
struct Difference {
  std::uint32_t items, limitBytes, size;
  std::uint32_t baseSize, baseChecksum;
  std::uint32_t prefix, suffix;
};

}  // namespace

bool PackedXData::Describe(const PackedXData& old, const PackedXData& now, std::vector<char>& out) {
  if (old.refs_ != 1 || old.count_ > now.count_) return false;
  for (std::size_t k = 0; k < old.count_; ++k) {
    const Packed* was = old.Slots()[k];
    if (was != now.Slots()[k] && was->refs != 1) return false;
  }
  Append(out, old.count_);
  for (std::size_t k = 0; k < old.count_; ++k) {
    const Packed& was = *old.Slots()[k];
    const Packed& is = *now.Slots()[k];
    if (&was == &is) {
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
                                Checksum(is.Bytes(), is.size),
                                static_cast<std::uint32_t>(prefix),
                                static_cast<std::uint32_t>(suffix)};
    out.push_back(kChangedRecord);
    Append(out, difference);
    out.insert(out.end(), was.Bytes() + prefix, was.Bytes() + was.size - suffix);
  }
  return true;
}

PackedXDataRef PackedXData::Restore(const PackedXData& now, const char* at) {
  const auto count = Get<std::uint32_t>(at);
  if (count > now.count_) return PackedXDataRef();
  PackedXDataRef result(Make(count));
  PackedXData& data = *result.data_;
  // Slots not yet filled hold nothing to release if a check below fails.
  data.count_ = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const Packed& is = *now.Slots()[k];
    if (*at++ == kSameRecord) {
      Retain(&is);
      data.Slots()[data.count_++] = const_cast<Packed*>(&is);
      continue;
    }
    const auto difference = Get<Difference>(at);
    if (difference.baseSize != is.size ||
        difference.prefix + difference.suffix > std::min(difference.size, is.size) ||
        difference.baseChecksum != Checksum(is.Bytes(), is.size))
      return PackedXDataRef();
    auto* was = new (::operator new(sizeof(Packed) + difference.size)) Packed;
    was->size = difference.size;
    was->items = difference.items;
    was->limitBytes = difference.limitBytes;
    const std::size_t middle = difference.size - difference.prefix - difference.suffix;
    std::memcpy(was->Bytes(), is.Bytes(), difference.prefix);
    std::memcpy(was->Bytes() + difference.prefix, at, middle);
    std::memcpy(was->Bytes() + difference.prefix + middle, is.Bytes() + is.size - difference.suffix,
                difference.suffix);
    at += middle;
    data.Slots()[data.count_++] = was;
  }
  return result;
}

std::string_view PackedXData::Application(std::size_t k) const {
  // Item 0 is the name: code, alternative (a text), length, characters.
  const char* at = Slots()[k]->Bytes() + 3;
  const auto size = Get<std::uint32_t>(at);
  return {at, size};
}

std::size_t PackedXData::LimitBytes(std::size_t k) const { return Slots()[k]->limitBytes; }

void PackedXData::AppendRecord(std::size_t k, XData& into) const {
  const Packed& record = *Slots()[k];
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
    const Packed& record = *Slots()[k];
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
