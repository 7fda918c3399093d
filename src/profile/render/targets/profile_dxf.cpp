#include "profile/render/targets/profile_dxf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>
#include <vector>

#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::profile::render {
namespace {

// A value stands on a line of its own: a line break or NUL inside it would end the line early
// (or split the record), so each becomes a blank.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return text;
}

// The line types a profile file can define, with their patterns in file units (dash lengths,
// a negative one a gap, 0 a dot).
struct KnownLineType {
  std::string_view name;
  std::string_view description;
  std::vector<double> pattern;
};
const std::vector<KnownLineType>& KnownLineTypes() {
  static const std::vector<KnownLineType> types = {
      {"DOT", "Dot . . . . . . . .", {0.0, -2.5}},
      {"DASHED", "Dashed __ __ __ __", {5.0, -2.5}},
      {"HIDDEN", "Hidden __ __ __ __", {2.5, -1.25}},
      {"CENTER", "Center ____ _ ____", {12.5, -2.5, 2.5, -2.5}},
      {"DASHDOT", "Dash dot __ . __ .", {5.0, -2.5, 0.0, -2.5}},
      {"CONTINUOUS", "Solid line", {}},
  };
  return types;
}

const KnownLineType* FindLineType(const std::string& name) {
  for (const KnownLineType& type : KnownLineTypes()) {
    if (type.name == name) return &type;
  }
  return nullptr;
}

// The line of a whole number in one of the forms records hold it in.
std::string NumberLine(int value, ProfileDxf::NumberForm form) {
  switch (form) {
    case ProfileDxf::NumberForm::Print: return support::PrintNumber(value) + "\r\n";  // " 10 "
    case ProfileDxf::NumberForm::Name: return support::NumberText(value) + "\r\n";    // "10"
    case ProfileDxf::NumberForm::Blanked: break;
  }
  return " " + support::NumberText(value) + "\r\n";  // " 10"
}

// The lines of the small whole numbers that most records hold (group codes, colours), made once
// in each form.
constexpr int kCachedNumbers = 256;
const std::string& CachedNumberLine(int value, ProfileDxf::NumberForm form) {
  static const auto lines = [] {
    std::array<std::vector<std::string>, 3> made;
    for (std::size_t f = 0; f < made.size(); ++f) {
      for (int n = 0; n < kCachedNumbers; ++n) {
        made[f].push_back(NumberLine(n, static_cast<ProfileDxf::NumberForm>(f)));
      }
    }
    return made;
  }();
  return lines[static_cast<std::size_t>(form)][static_cast<std::size_t>(value)];
}

}  // namespace

void ProfileDxf::Put(std::string_view line) {
  out_ += line;
  out_ += "\r\n";
}
void ProfileDxf::PutWhole(int value, NumberForm form) {
  if (value >= 0 && value < kCachedNumbers) {
    out_ += CachedNumberLine(value, form);
  } else {
    out_ += NumberLine(value, form);
  }
}
void ProfileDxf::PutCode(int code) { PutWhole(code, NumberForm::Print); }
void ProfileDxf::PutNumber(double value) { Put(support::PrintNumber(value)); }
void ProfileDxf::PutSingle(float value) {
  constexpr int kSlotBits = 12;
  if (singleLines_.empty()) singleLines_.resize(std::size_t{1} << kSlotBits);
  const auto bits = std::bit_cast<std::uint32_t>(value);
  SingleLine& slot = singleLines_[(bits * 2654435761u) >> (32 - kSlotBits)];
  if (slot.length == 0 || slot.bits != bits) {
    const std::string line = support::PrintNumber(value) + "\r\n";
    if (line.size() > slot.text.size()) {
      out_ += line;
      return;
    }
    slot.bits = bits;
    slot.length = static_cast<std::uint8_t>(line.size());
    std::copy(line.begin(), line.end(), slot.text.begin());
  }
  out_.append(slot.text.data(), slot.length);
}

void ProfileDxf::Header() {
  PutCode(0);
  Put("SECTION");
  PutCode(2);
  Put("ENTITIES");
}

void ProfileDxf::PutPoint(int code, float x, float y) {
  if (!anyPoint_) {
    minX_ = maxX_ = x;
    minY_ = maxY_ = y;
    anyPoint_ = true;
  } else {
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }
  PutCode(code);
  PutSingle(x);
  PutCode(code + 10);
  PutSingle(y);
  PutCode(code + 20);
  PutCode(0);
}

std::string ProfileDxf::Preamble() const {
  if (!anyPoint_) return {};
  std::string text;
  ProfileDxf preamble(text);
  preamble.PutCode(0);
  preamble.Put("SECTION");
  preamble.PutCode(2);
  preamble.Put("HEADER");
  const auto variable = [&preamble](const char* name, float x, float y) {
    preamble.PutCode(9);
    preamble.Put(name);
    preamble.PutCode(10);
    preamble.PutSingle(x);
    preamble.PutCode(20);
    preamble.PutSingle(y);
    preamble.PutCode(30);
    preamble.PutCode(0);
  };
  variable("$EXTMIN", minX_, minY_);
  variable("$EXTMAX", maxX_, maxY_);
  preamble.PutCode(0);
  preamble.Put("ENDSEC");
  if (!lineTypes_.empty()) {
    preamble.PutCode(0);
    preamble.Put("SECTION");
    preamble.PutCode(2);
    preamble.Put("TABLES");
    preamble.PutCode(0);
    preamble.Put("TABLE");
    preamble.PutCode(2);
    preamble.Put("LTYPE");
    preamble.PutCode(70);
    preamble.PutCode(static_cast<int>(lineTypes_.size()));
    for (const std::string& name : lineTypes_) {
      const KnownLineType& type = *FindLineType(name);
      preamble.PutCode(0);
      preamble.Put("LTYPE");
      preamble.PutCode(2);
      preamble.Put(name);
      preamble.PutCode(70);
      preamble.PutCode(0);
      preamble.PutCode(3);
      preamble.Put(std::string(type.description));
      preamble.PutCode(72);
      preamble.PutCode(65);
      preamble.PutCode(73);
      preamble.PutCode(static_cast<int>(type.pattern.size()));
      double length = 0;
      for (double dash : type.pattern) length += dash < 0 ? -dash : dash;
      preamble.PutCode(40);
      preamble.PutNumber(length);
      for (double dash : type.pattern) {
        preamble.PutCode(49);
        preamble.PutNumber(dash);
      }
    }
    preamble.PutCode(0);
    preamble.Put("ENDTAB");
    preamble.PutCode(0);
    preamble.Put("ENDSEC");
  }
  return text;
}

void ProfileDxf::Trailer() {
  PutCode(0);
  Put("ENDSEC");
  PutCode(0);
  Put("EOF");
}

void ProfileDxf::Line(const LinePrimitive& p) {
  if (!open_) throw PlotFailure(kFileNotOpenError, "Bad file name or number");
  PutCode(0);
  Put("LINE");
  PutCode(8);
  if (p.lineType == "DOT") {
    Put("S");
  } else {
    PutWhole(p.colour, NumberForm::Name);
  }
  if (p.colour != 0) {
    PutCode(62);
    // Colour 4 is written as 30 (its layer keeps the name 4).
    PutWhole(p.colour == 4 ? 30 : p.colour, NumberForm::Blanked);
  }
  if (FindLineType(p.lineType) != nullptr) {
    lineTypes_.insert(p.lineType);
    PutCode(6);
    Put(p.lineType);
  }
  PutPoint(10, static_cast<float>(10 * p.from.x + originX),
           static_cast<float>(10 * p.from.y + originY));
  PutPoint(11, static_cast<float>(10 * p.to.x + originX),
           static_cast<float>(10 * p.to.y + originY));
}

void ProfileDxf::Text(const TextPrimitive& p) {
  if (!open_) throw PlotFailure(kFileNotOpenError, "Bad file name or number");
  PutCode(0);
  Put("TEXT");
  PutCode(8);
  PutWhole(p.colour, NumberForm::Name);
  if (p.colour != 0) {
    PutCode(62);
    PutCode(p.colour);
  }
  PutPoint(10, static_cast<float>(10 * p.at.x + originX),
           static_cast<float>(10 * p.at.y + originY));
  PutCode(50);
  PutSingle(static_cast<float>(p.rotation));
  PutCode(7);
  Put("STANDARD");
  PutCode(40);
  PutSingle(static_cast<float>(10 * p.height));
  PutCode(1);
  Put(OneLine(support::TrimLeftText(p.text)));
}

}  // namespace duvra::profile::render
