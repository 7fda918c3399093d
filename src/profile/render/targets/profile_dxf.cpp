#include "profile/render/targets/profile_dxf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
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

// The line types a profile file can define, by name: the preamble defines the types used in this
// order.
constexpr std::array<std::string_view, 6> kLineTypeNames = {"CENTER", "CONTINUOUS", "DASHDOT",
                                                            "DASHED", "DOT",        "HIDDEN"};
// Their descriptions and patterns in file units (dash lengths, a negative one a gap, 0 a dot), in
// the same order.
struct LineTypeLook {
  std::string_view description;
  std::vector<double> pattern;
};
const std::array<LineTypeLook, kLineTypeNames.size()>& LineTypeLooks() {
  static const std::array<LineTypeLook, kLineTypeNames.size()> looks = {{
      {"Center ____ _ ____", {12.5, -2.5, 2.5, -2.5}},
      {"Solid line", {}},
      {"Dash dot __ . __ .", {5.0, -2.5, 0.0, -2.5}},
      {"Dashed __ __ __ __", {5.0, -2.5}},
      {"Dot . . . . . . . .", {0.0, -2.5}},
      {"Hidden __ __ __ __", {2.5, -1.25}},
  }};
  return looks;
}

// The place of a line type in kLineTypeNames, -1 for a name the file does not define.
int FindLineType(std::string_view name) {
  for (std::size_t k = 0; k < kLineTypeNames.size(); ++k) {
    if (kLineTypeNames[k] == name) return static_cast<int>(k);
  }
  return -1;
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

}  // namespace

// The lines of the small whole numbers that most records hold (group codes, colours), made once
// in each form.
const ProfileDxf::NumberLines& ProfileDxf::SmallNumberLines() {
  static const NumberLines lines = [] {
    NumberLines made;
    for (std::size_t f = 0; f < made.size(); ++f) {
      for (int n = 0; n < kSmallNumbers; ++n) {
        made[f][static_cast<std::size_t>(n)] =
            Short(NumberLine(n, static_cast<ProfileDxf::NumberForm>(f)));
      }
    }
    return made;
  }();
  return lines;
}

constexpr ProfileDxf::PointCodes ProfileDxf::kStartCodes{Short(" 10 \r\n"), Short(" 20 \r\n"),
                                                         Short(" 30 \r\n 0 \r\n")};
constexpr ProfileDxf::PointCodes ProfileDxf::kEndCodes{Short(" 11 \r\n"), Short(" 21 \r\n"),
                                                       Short(" 31 \r\n 0 \r\n")};

// The lines of one record gathered before they go to the stream in one piece: a record has some
// twenty short lines, and appending each to the stream costs more than the line itself.
class ProfileDxf::RecordLines {
 public:
  explicit RecordLines(std::string& out) : out_(out) {}
  ~RecordLines() { Flush(); }
  RecordLines(const RecordLines&) = delete;
  RecordLines& operator=(const RecordLines&) = delete;

  template <std::size_t N>
  void Add(const char (&literal)[N]) {
    static_assert(N - 1 <= kRoom);
    Copy<N - 1>(literal, N - 1);
  }
  void Add(const ShortLine& line) { Copy<sizeof line.text>(line.text.data(), line.length); }
  void Add(std::string_view text) {
    if (text.size() > kRoom - used_) {
      Flush();
      if (text.size() > kRoom) {
        out_ += text;
        return;
      }
    }
    std::memcpy(text_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }

 private:
  static constexpr std::size_t kRoom = 480;
  // Copies `Width` characters (a constant, so the copy is a few moves) of which the first
  // `length` count.
  template <std::size_t Width>
  void Copy(const char* text, std::size_t length) {
    if (Width > kRoom - used_) Flush();
    std::memcpy(text_.data() + used_, text, Width);
    used_ += length;
  }
  void Flush() {
    out_.append(text_.data(), used_);
    used_ = 0;
  }

  std::string& out_;
  std::size_t used_ = 0;
  std::array<char, kRoom> text_;
};

void ProfileDxf::Put(std::string_view line) {
  out_ += line;
  out_ += "\r\n";
}
void ProfileDxf::PutWhole(int value, NumberForm form) {
  RecordLines lines(out_);
  AddWhole(lines, value, form);
}
void ProfileDxf::AddWhole(RecordLines& lines, int value, NumberForm form) {
  if (value >= 0 && value < kSmallNumbers) {
    lines.Add(numberLines_[static_cast<std::size_t>(form)][static_cast<std::size_t>(value)]);
  } else {
    lines.Add(std::string_view(NumberLine(value, form)));
  }
}
void ProfileDxf::PutCode(int code) { PutWhole(code, NumberForm::Print); }
void ProfileDxf::PutNumber(double value) { Put(support::PrintNumber(value)); }
void ProfileDxf::PutSingle(float value) {
  RecordLines lines(out_);
  AddSingle(lines, value);
}
void ProfileDxf::AddSingle(RecordLines& lines, float value) {
  constexpr int kSlotBits = 12;
  if (singleLines_.empty()) singleLines_.resize(std::size_t{1} << kSlotBits);
  const auto bits = std::bit_cast<std::uint32_t>(value);
  SingleLine& slot = singleLines_[(bits * 2654435761u) >> (32 - kSlotBits)];
  if (slot.line.length == 0 || slot.bits != bits) {
    // The print form: the plain conversion's text and one blank.
    const std::string number = support::Str(value);
    constexpr std::string_view kEnd = " \r\n";
    if (number.size() + kEnd.size() > slot.line.text.size()) {
      lines.Add(std::string_view(number));
      lines.Add(kEnd);
      return;
    }
    slot.bits = bits;
    std::memcpy(slot.line.text.data(), number.data(), number.size());
    std::memcpy(slot.line.text.data() + number.size(), kEnd.data(), kEnd.size());
    slot.line.length = static_cast<std::uint8_t>(number.size() + kEnd.size());
  }
  lines.Add(slot.line);
}

void ProfileDxf::Header() {
  PutCode(0);
  Put("SECTION");
  PutCode(2);
  Put("ENTITIES");
}

void ProfileDxf::AddPoint(RecordLines& lines, const PointCodes& codes, float x, float y) {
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
  lines.Add(codes.x);
  AddSingle(lines, x);
  lines.Add(codes.y);
  AddSingle(lines, y);
  lines.Add(codes.zAndNoZ);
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
  if (usedLineTypes_ != 0) {
    preamble.PutCode(0);
    preamble.Put("SECTION");
    preamble.PutCode(2);
    preamble.Put("TABLES");
    preamble.PutCode(0);
    preamble.Put("TABLE");
    preamble.PutCode(2);
    preamble.Put("LTYPE");
    preamble.PutCode(70);
    preamble.PutCode(std::popcount(usedLineTypes_));
    for (std::size_t k = 0; k < kLineTypeNames.size(); ++k) {
      if ((usedLineTypes_ & (1u << k)) == 0) continue;
      const std::string_view name = kLineTypeNames[k];
      const LineTypeLook& type = LineTypeLooks()[k];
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
  RecordLines lines(out_);
  lines.Add(" 0 \r\nLINE\r\n 8 \r\n");
  if (p.lineType == "DOT") {
    lines.Add("S\r\n");
  } else {
    AddWhole(lines, p.colour, NumberForm::Name);
  }
  if (p.colour != 0) {
    lines.Add(" 62 \r\n");
    // Colour 4 is written as 30 (its layer keeps the name 4).
    AddWhole(lines, p.colour == 4 ? 30 : p.colour, NumberForm::Blanked);
  }
  const int lineType = FindLineType(p.lineType);
  if (lineType >= 0) {
    usedLineTypes_ |= 1u << lineType;
    lines.Add(" 6 \r\n");
    lines.Add(std::string_view(p.lineType));
    lines.Add("\r\n");
  }
  AddPoint(lines, kStartCodes, static_cast<float>(10 * p.from.x + originX),
           static_cast<float>(10 * p.from.y + originY));
  AddPoint(lines, kEndCodes, static_cast<float>(10 * p.to.x + originX),
           static_cast<float>(10 * p.to.y + originY));
}

void ProfileDxf::Text(const TextPrimitive& p) {
  if (!open_) throw PlotFailure(kFileNotOpenError, "Bad file name or number");
  RecordLines lines(out_);
  lines.Add(" 0 \r\nTEXT\r\n 8 \r\n");
  AddWhole(lines, p.colour, NumberForm::Name);
  if (p.colour != 0) {
    lines.Add(" 62 \r\n");
    AddWhole(lines, p.colour, NumberForm::Print);
  }
  AddPoint(lines, kStartCodes, static_cast<float>(10 * p.at.x + originX),
           static_cast<float>(10 * p.at.y + originY));
  lines.Add(" 50 \r\n");
  AddSingle(lines, static_cast<float>(p.rotation));
  lines.Add(" 7 \r\nSTANDARD\r\n 40 \r\n");
  AddSingle(lines, static_cast<float>(10 * p.height));
  lines.Add(" 1 \r\n");
  lines.Add(std::string_view(OneLine(support::TrimLeftText(p.text))));
  lines.Add("\r\n");
}

}  // namespace duvra::profile::render
