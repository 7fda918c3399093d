#pragma once
// The profile DXF stream: an entities section of LINE and TEXT records, each group code and value
// on a line of its own (CR LF). Every sheet coordinate is written ten times over, plus the
// stream's origin. Numbers take the print form (a blank or minus sign, the digits, one blank);
// names are written as they are, except that a line break or NUL in a text becomes a blank.
// Fills, blocks and attributes are not written.
//
// A LINE names its line type only when it is one the file defines (Preamble): a table-format row
// may hold a text style ("ROMANS") where a line type would stand, and such a line is drawn
// continuous.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/render/plot_target.h"

namespace duvra::profile::render {

class ProfileDxf final : public PlotTarget {
 public:
  // Appends to `out`; the stream counts as open until Close().
  explicit ProfileDxf(std::string& out) : out_(out) {}

  void Header();   // 0, SECTION, 2, ENTITIES
  void Trailer();  // 0, ENDSEC, 0, EOF
  // What stands before the entities section once they are all written: a HEADER section with
  // the extents of every coordinate written ($EXTMIN, $EXTMAX) and a TABLES section defining the
  // line types the LINEs named. Empty while no record was written.
  std::string Preamble() const;
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }

  // Added to ten times every coordinate written.
  double originX = 0.0;
  double originY = 0.0;

  // A closed stream refuses records with error 52 (the text's caller reports it).
  void Line(const LinePrimitive& p) override;
  void Text(const TextPrimitive& p) override;

  // The forms a whole number takes in a record: the print form (" 10 "), a name (a layer's,
  // "10"), a value after one blank (" 10").
  enum class NumberForm { Print, Name, Blanked };

 private:
  class RecordLines;
  // A line of at most 16 characters, CR LF included (every number's line fits): it is copied
  // whole, whatever its length.
  struct ShortLine {
    std::array<char, 16> text{};
    std::uint8_t length = 0;
  };
  static constexpr ShortLine Short(std::string_view text) {
    ShortLine line;
    for (std::size_t k = 0; k < text.size() && k < line.text.size(); ++k) line.text[k] = text[k];
    line.length = static_cast<std::uint8_t>(text.size());
    return line;
  }
  // The lines of the whole numbers from 0 to 255, by form.
  static constexpr int kSmallNumbers = 256;
  using NumberLines = std::array<std::array<ShortLine, kSmallNumbers>, 3>;
  static const NumberLines& SmallNumberLines();

  // The group-code lines of a point: its x and y, then its z with the value 0.
  struct PointCodes {
    ShortLine x;
    ShortLine y;
    ShortLine zAndNoZ;
  };
  static const PointCodes kStartCodes;  // 10, 20, 30
  static const PointCodes kEndCodes;    // 11, 21, 31

  // Whole lines straight to the stream (the header, trailer and preamble).
  void Put(std::string_view line);
  void PutWhole(int value, NumberForm form);
  void PutCode(int code);
  void PutNumber(double value);
  void PutSingle(float value);
  // Lines of a record.
  void AddWhole(RecordLines& lines, int value, NumberForm form);
  void AddSingle(RecordLines& lines, float value);
  // Widens the extents.
  void AddPoint(RecordLines& lines, const PointCodes& codes, float x, float y);

  // The lines of the 32-bit values written lately, by a hash of their bits: a sheet writes the
  // same coordinates many times over (every table cell repeats its row line).
  struct SingleLine {
    std::uint32_t bits = 0;
    ShortLine line;  // length 0: the slot is empty
  };
  std::vector<SingleLine> singleLines_;

  std::string& out_;
  const NumberLines& numberLines_ = SmallNumberLines();
  bool open_ = true;
  bool anyPoint_ = false;
  float minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  std::uint32_t usedLineTypes_ = 0;  // by place in the known line types
};

}  // namespace duvra::profile::render
