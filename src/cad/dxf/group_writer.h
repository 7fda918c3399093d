#pragma once
// Writes (group code, value) pairs as ASCII DXF lines with CRLF ends.

#include <cstddef>
#include <cstdint>
#include <functional>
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

  // From here on the text goes to `sink` in pieces of about `piece` bytes, at group boundaries;
  // Flush hands over what is left. Without a sink the whole text stays in Data().
  using Sink = std::function<void(std::string_view)>;
  void SetSink(Sink sink, std::size_t piece);
  void Flush();

 private:
  void WriteCode(int code);
  void EndLine() { out_ += "\r\n"; }

  std::string out_;
  Sink sink_;
  std::size_t piece_ = 0;
};

}  // namespace duvra::dxf
