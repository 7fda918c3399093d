#pragma once
// Windows-1252 is the encoding of every 8-bit file the system reads or writes (settings, column
// map, reports, DXF); texts are UTF-8 in memory.

#include <string>
#include <string_view>

namespace duvra::support {

// Each byte becomes its character; the five bytes that Windows-1252 leaves undefined map to the
// control characters of the same code, so every byte sequence survives a round trip.
std::string Windows1252ToUtf8(std::string_view bytes);
char32_t Windows1252ToUnicode(unsigned char byte);

// Characters that Windows-1252 cannot hold become `replacement`; invalid UTF-8 counts as such.
std::string Utf8ToWindows1252(std::string_view utf8, char replacement = '?');
// The byte for a character, or -1 when Windows-1252 has none.
int UnicodeToWindows1252(char32_t c);

}  // namespace duvra::support
