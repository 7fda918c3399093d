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
#include <set>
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
  void Put(std::string_view line);
  void PutWhole(int value, NumberForm form);
  void PutCode(int code);
  void PutNumber(double value);
  void PutSingle(float value);
  void PutPoint(int code, float x, float y);  // codes 10/20/30 or 11/21/31; widens the extents

  // The lines of the 32-bit values written lately, by a hash of their bits: a sheet writes the
  // same coordinates many times over (every table cell repeats its row line).
  struct SingleLine {
    std::uint32_t bits = 0;
    std::uint8_t length = 0;  // 0: the slot is empty
    std::array<char, 27> text{};
  };
  std::vector<SingleLine> singleLines_;

  std::string& out_;
  bool open_ = true;
  bool anyPoint_ = false;
  float minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  std::set<std::string> lineTypes_;
};

}  // namespace duvra::profile::render
