#pragma once
// The items of an extended-data record, declared once per record as a table of {position, kind,
// member}: new records, reads and patches all go through that table, so a record's layout is
// written out in one place. Item 0 is the application name; the table lists items 1, 2, ... in
// order, and an item without a member is written as 0 (a filler the program does not use).

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "cad/value.h"
#include "model/project_criteria.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::acad {

// Item k of a record as a 32-bit float / a 16-bit integer (halves to even, saturated).
// Absent records and missing items raise the drawing's errors (TypeMismatch, SubscriptOutOfRange).
float ItemFloat(const cad::XData& record, std::size_t k);
std::int16_t ItemInt16(const cad::XData& record, std::size_t k);
// Raises SubscriptOutOfRange when the record holds fewer than items 0..highestItem.
void RequireItems(const cad::XData& record, std::size_t highestItem, std::string_view what);

namespace layout {

// How an item is stored: text (code 1000) or real (code 1040).
enum class Kind { Text, Real };

constexpr std::int16_t CodeOf(Kind kind) {
  return kind == Kind::Text ? cad::xdata::kText : cad::xdata::kReal;
}

// The member of `Model` an item holds; monostate for a filler.
template <class Model>
using Member =
    std::variant<std::monostate, float Model::*, std::int16_t Model::*, std::int32_t Model::*,
                 std::string Model::*, model::CriteriaNumber Model::*,
                 support::FixedText<7> Model::*, support::FixedText<8> Model::*,
                 support::FixedText<20> Model::*, support::FixedText<40> Model::*>;

template <class Model>
struct Item {
  constexpr Item(std::size_t position, Kind kind, Member<Model> member = {},
                 Member<Model> source = {})
      : position(position), kind(kind), member(member), source(source) {}

  std::size_t position;
  Kind kind;
  Member<Model> member;
  // The member a new record takes this item from when it is not `member` (a record that starts
  // as a copy of other values).
  Member<Model> source;
};

template <class Model>
using Members = std::type_identity_t<std::initializer_list<Member<Model>>>;

template <class Model>
struct Layout {
  std::string_view application;  // item 0 as written
  std::string_view name;         // the record as errors name it
  std::span<const Item<Model>> items;
};

template <class T>
struct IsFixedText : std::false_type {};
template <int N>
struct IsFixedText<support::FixedText<N>> : std::true_type {};

// The value an item is written with: numbers as they are held (32-bit floats stay floats), a
// number held as text (kind Text) as its Str text, fixed-width texts at their full width.
template <class Model>
cad::Value ValueOf(const Model& model, const Member<Model>& member, Kind kind) {
  return std::visit(
      [&](auto pointer) -> cad::Value {
        using Pointer = decltype(pointer);
        if constexpr (std::is_same_v<Pointer, std::monostate>) {
          return cad::Value(0.0);
        } else {
          const auto& value = model.*pointer;
          using T = std::remove_cvref_t<decltype(value)>;
          if constexpr (IsFixedText<T>::value) {
            return cad::Value(value.Text());
          } else if constexpr (std::is_same_v<T, model::CriteriaNumber>) {
            return kind == Kind::Text ? cad::Value(support::Str(model::Num(value)))
                                      : cad::Value(model::Num(value));
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            return cad::Value(static_cast<double>(value));
          } else {
            return cad::Value(value);
          }
        }
      },
      member);
}

// Item k of the record into the member: floats as 32-bit floats, 16-bit integers halved to even
// and saturated, a number held as text (kind Text) as the text's leading number.
template <class Model>
void Assign(Model& model, const Member<Model>& member, Kind kind, const cad::XData& record,
            std::size_t k) {
  std::visit(
      [&](auto pointer) {
        using Pointer = decltype(pointer);
        if constexpr (!std::is_same_v<Pointer, std::monostate>) {
          auto& value = model.*pointer;
          using T = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<T, float>) {
            value = ItemFloat(record, k);
          } else if constexpr (std::is_same_v<T, std::int16_t>) {
            value = ItemInt16(record, k);
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            value = support::ClampToInt32(record.Number(k));
          } else if constexpr (std::is_same_v<T, model::CriteriaNumber>) {
            value = kind == Kind::Text ? support::Val(record.Text(k)) : record.Number(k);
          } else {
            value = record.Text(k);
          }
        }
      },
      member);
}

// The position of the item that holds `member`; a member the record does not hold is a
// programming error (a compile error where the position is a constant).
template <class Model, class T>
constexpr std::size_t ItemOf(const Layout<Model>& layout, T Model::*member) {
  for (const Item<Model>& item : layout.items) {
    // holds_alternative and get rather than get_if: a pointer test is not a constant expression
    // under the sanitizers.
    if (std::holds_alternative<T Model::*>(item.member) &&
        std::get<T Model::*>(item.member) == member) {
      return item.position;
    }
  }
  throw std::logic_error("the record holds no such member");
}

// The highest position of every member the record holds.
template <class Model>
constexpr std::size_t HighestItem(const Layout<Model>& layout) {
  std::size_t highest = 0;
  for (const Item<Model>& item : layout.items) {
    if (item.member.index() != 0 && item.position > highest) highest = item.position;
  }
  return highest;
}

template <class Model>
bool Listed(const Member<Model>& member, std::initializer_list<Member<Model>> members) {
  for (const Member<Model>& listed : members) {
    if (listed == member) return true;
  }
  return false;
}

// A full record: the application name, then every item of the table from its member.
template <class Model>
cad::XData NewRecord(const Layout<Model>& layout, const Model& model) {
  cad::XData record;
  record.codes.reserve(layout.items.size() + 1);
  record.values.reserve(layout.items.size() + 1);
  record.Append(cad::xdata::kAppName, cad::Value(std::string(layout.application)));
  for (const Item<Model>& item : layout.items) {
    record.Append(CodeOf(item.kind), ValueOf(model, item.member, item.kind));
  }
  return record;
}

// A full record that starts from other values: every item from its source; an item without a
// source, or whose member is `skipped`, is written as 0.
template <class Model>
cad::XData NewRecordFromSources(const Layout<Model>& layout, const Model& model,
                                Members<Model> skipped = {}) {
  cad::XData record;
  record.codes.reserve(layout.items.size() + 1);
  record.values.reserve(layout.items.size() + 1);
  record.Append(cad::xdata::kAppName, cad::Value(std::string(layout.application)));
  for (const Item<Model>& item : layout.items) {
    const bool filler = Listed(item.member, skipped);
    record.Append(CodeOf(item.kind),
                  ValueOf(model, filler ? Member<Model>{} : item.source, item.kind));
  }
  return record;
}

// Every member the record holds, except `skipped`, from the record (which must hold them all).
template <class Model>
void ReadRecord(const Layout<Model>& layout, const cad::XData& record, Model& model,
                Members<Model> skipped = {}) {
  RequireItems(record, HighestItem(layout), layout.name);
  for (const Item<Model>& item : layout.items) {
    if (item.member.index() != 0 && !Listed(item.member, skipped)) {
      Assign(model, item.member, item.kind, record, item.position);
    }
  }
}

// The items that hold a given list of members, found once from the layout: patching a record
// then writes each by its position, without comparing items with members again. Each member must
// be held by exactly one item of the record (a compile error where the patch is a constant).
template <class Model, std::size_t N>
struct Patch {
  struct Target {
    std::size_t position = 0;
    Kind kind = Kind::Real;
    Member<Model> member;
  };
  std::string_view name;  // the record as errors name it
  std::array<Target, N> targets{};
  std::size_t highest = 0;  // the highest position written
};

template <class Model, std::size_t N>
constexpr Patch<Model, N> PatchOf(const Layout<Model>& layout,
                                  const std::array<Member<Model>, N>& members) {
  Patch<Model, N> patch{layout.name, {}, 0};
  for (std::size_t m = 0; m < N; ++m) {
    std::size_t holders = 0;
    for (const Item<Model>& item : layout.items) {
      if (item.member != members[m]) continue;
      patch.targets[m] = {item.position, item.kind, item.member};
      ++holders;
    }
    if (holders != 1 || members[m].index() == 0) {
      throw std::logic_error("a patched member must be held by exactly one item");
    }
    if (patch.targets[m].position > patch.highest) patch.highest = patch.targets[m].position;
  }
  return patch;
}

// The patch's members written into their items; every other item keeps its value and every item
// its type code. The record must hold the highest of them.
template <class Model, std::size_t N>
void PatchRecord(const Patch<Model, N>& patch, cad::XData& record, const Model& model) {
  RequireItems(record, patch.highest, patch.name);
  for (const auto& target : patch.targets) {
    record.values[target.position] = ValueOf(model, target.member, target.kind);
  }
}

}  // namespace layout
}  // namespace duvra::acad
