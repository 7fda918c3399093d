#pragma once
// Writes (group code, value) pairs as ASCII DXF lines with CRLF ends.

#include <cstdint>
#include <string>
#include <string_view>

namespace duvra::dxf {

class GroupWriter {
 public:
  void Text(int code, std::string_view utf8);       // encoded to Windows-1252 + escapes
  void Verbatim(int code, std::string_view value);  // already in file form (kept records)
  void Real(int code, double value);
  void Integer(int code, std::int64_t value);
  void Handle(int code, std::uint64_t handle);
  void Point(int xCode, double x, double y, double z);  // codes x, x+10, x+20
  void Point2(int xCode, double x, double y);           // codes x, x+10

  std::string& Data() { return out_; }

 private:
  void WriteCode(int code);
  void EndLine() { out_ += "\r\n"; }

  std::string out_;
};

}  // namespace duvra::dxf
