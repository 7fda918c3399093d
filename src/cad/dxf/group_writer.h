#pragma once
// Writes (group code, value) pairs as ASCII DXF lines with CRLF ends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace duvra::dxf {

class GroupWriter {
 public:
  // Room for the text of a real (PutReal writes at most 32 characters).
  static constexpr std::size_t kRealRoom = 32;

  void Text(int code, std::string_view utf8);       // encoded to Windows-1252 + escapes
  void Verbatim(int code, std::string_view value);  // already in file form (kept records)
  void Real(int code, double value);
  void Integer(int code, std::int64_t value);
  void Handle(int code, std::uint64_t handle);
  void Point(int xCode, double x, double y, double z);  // codes x, x+10, x+20
  void Point2(int xCode, double x, double y);           // codes x, x+10

  // Whole groups that another writer wrote, as they are. With a sink, a piece may end inside
  // them.
  void Append(std::string_view groups);

  // The text written (without a sink: all of it); the writer is done with after this.
  std::string& Data();
  // The text written since the start or Clear (without a sink), until the next group.
  std::string_view Text() const { return {out_.data(), used_}; }
  // Starts afresh, keeping the memory.
  void Clear() { used_ = 0; }

  // From here on the text goes to `sink` in pieces of about `piece` bytes, at group boundaries
  // (but inside a text appended whole, Append);
  // Flush hands over what is left. The sink gets each piece as the first `size` bytes of a string
  // that it may take, leaving another (of any contents) in its place as room for the next piece.
  // Without a sink the whole text stays in Data().
  using Sink = std::function<void(std::string& piece, std::size_t size)>;
  void SetSink(Sink sink, std::size_t piece);
  void Flush();

 private:
  // A place for `bytes` more bytes after the text, handing the text to the sink first when a
  // piece is full; Commit ends the text at `end`, a pointer into that place.
  char* Room(std::size_t bytes) {
    if (used_ < flushAt_ && used_ + bytes <= out_.size()) return out_.data() + used_;
    return MakeRoom(bytes);
  }
  char* MakeRoom(std::size_t bytes);
  void Commit(const char* end) { used_ = static_cast<std::size_t>(end - out_.data()); }

  // The texts of the reals written last: a drawing repeats a point often (a text's alignment
  // point is mostly its insertion point), and a copy costs less than working the digits out.
  struct RecentReal {
    std::uint64_t bits = ~std::uint64_t{0};  // a NaN, which is never written: no value yet
    std::uint8_t size = 0;
    char text[kRealRoom];
  };
  char* PutRecentReal(char* out, double value);

  std::array<RecentReal, 4> recentReals_{};
  std::size_t nextRecent_ = 0;
  std::string out_;  // the text is its first used_ bytes; the rest is room to write into
  std::size_t used_ = 0;
  std::string encoded_;  // a text being encoded
  Sink sink_;
  std::size_t piece_ = 0;
  std::size_t flushAt_ = static_cast<std::size_t>(-1);  // piece_ with a sink
};

}  // namespace duvra::dxf
