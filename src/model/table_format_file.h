#pragma once
// Table-format files: files in the byte layout of the settings file whose first 26 style rows
// (rows 0..25) hold a profile table format.

#include <array>
#include <filesystem>
#include <string>

#include "model/settings.h"

namespace duvra::model {

// Rows 0..25: what Load reads and Save writes first.
inline constexpr int kTableFormatRows = 26;

// Reads a table-format file for Load: rows 0..25 into `rows` when the file holds at least 26
// whole records of the format; otherwise the message says why and `rows` is unchanged.
std::string ReadTableFormat(const std::filesystem::path& path,
                            std::array<StyleRow, kStyleRowCount>& rows);

}  // namespace duvra::model
