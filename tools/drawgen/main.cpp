// duvra-drawgen: writes a generated town drawing to a DXF file.
//   duvra-drawgen --lines N --seed S --out file.dxf [--outfalls K] [--zones Z] [--relief]

#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "cad/document.h"
#include "cad/dxf/dxf_file.h"
#include "drawgen/town_drawing.h"

namespace {

// Turns command-line flags into town options, has the town drawn into an in-memory document, then
// saves that and prints one summary line. Parsing checks only the form of the arguments; their
// ranges are left to DrawTown, which throws. So malformed arguments print this text and exit with
// 2, while refused options or another standard exception exit with 1.
constexpr std::string_view kUsage =
    "usage: duvra-drawgen --lines N --seed S --out file.dxf [--outfalls K] [--zones Z] [--relief]\n"
    "  N: 100 to 100000 sewer lines (default 300); S: any whole number (default 1);\n"
    "  K: outfalls, 1 to 16 (default 2); Z: catchment zones, 1 to 16 (default 3);\n"
    "  --relief: hills and hollows on the ground\n";

template <class T>
bool ReadWhole(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "300x" fails although 300 has already been stored in
  // `value`. Empty text, a leading "+" and overflow fail too, as does "-1" for the unsigned seed.
  return error == std::errc{} && end == text.data() + text.size();
}

bool ParseArguments(int argc, char** argv, duvra::drawgen::TownOptions& options, std::string& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Tested before a value is demanded, so that this flag may come last on the command line.
    if (flag == "--relief") {
      options.relief = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    // Whatever follows is taken as the value, even another flag; when a flag is repeated, the last
    // one wins.
    const std::string_view value = argv[++i];
    bool ok = true;
    if (flag == "--lines") {
      ok = ReadWhole(value, options.lineCount);
    } else if (flag == "--seed") {
      ok = ReadWhole(value, options.seed);
    } else if (flag == "--outfalls") {
      ok = ReadWhole(value, options.outfallCount);
    } else if (flag == "--zones") {
      ok = ReadWhole(value, options.zoneCount);
    } else if (flag == "--out") {
      out = value;
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
  duvra::drawgen::TownOptions options;
  std::string out;
  if (!ParseArguments(argc, argv, options, out)) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    duvra::cad::Document document(out);
    // Must precede SaveDxf: options refused here, such as 9 zones with the default 300 lines (16
    // columns, 18 needed), skip the save.
    const auto summary = duvra::drawgen::DrawTown(document, options);
    duvra::dxf::SaveDxf(document, out);
    std::cout << out << ": " << summary.lines << " lines on a " << summary.columns << " x "
              << summary.rows << " street grid, " << summary.outfalls << " outfalls, "
              << summary.elevationTexts << " spot levels (" << summary.lowestGround << " to "
              << summary.highestGround << "), " << summary.zones << " zones\n";
  } catch (const std::exception& failure) {
    std::cerr << "duvra-drawgen: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
