/*
 * Decodes a profile table format into a copy, which replaces the caller's rows only after the
 * checks pass.
 */
#include "model/table_format_file.h"

namespace duvra::model {

std::string ReadTableFormat(const std::filesystem::path& path,
                            std::array<StyleRow, kStyleRowCount>& rows) {
  SettingsFileRead read = ReadSettingsFile(path, kTableFormatRows);
  if (!read.image) return read.message;
  // Copied so that rows 26 and 27, which the loop does not read, survive the final assignment.
  std::array<StyleRow, kStyleRowCount> loaded = rows;
  bool named = false;
  for (int r = 0; r < kTableFormatRows; ++r) {
    loaded[static_cast<std::size_t>(r)] = read.image->ReadStyleRow(r);
    // A name in row 0 alone does not count, so such a file is refused.
    named = named || (r > 0 && !loaded[static_cast<std::size_t>(r)].name.IsBlank());
  }
  if (!named) {
    return "The file " + path.string() + " is not a DUVRA settings file or is damaged.";
  }
  rows = loaded;
  return {};
}

}  // namespace duvra::model
