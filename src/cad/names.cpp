/*
 * Trims outer blanks and folds ASCII case, so that spellings differing only in these count as one
 * name. NamesEqual applies both rules in place, so it must change together with NameKey.
 */
#include "cad/names.h"

namespace duvra::cad {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string TrimName(std::string_view name) {
  // A name of blanks only ends with first == last and gives an empty string.
  std::size_t first = 0, last = name.size();
  while (first < last && IsBlank(name[first])) ++first;
  while (last > first && IsBlank(name[last - 1])) --last;
  return std::string(name.substr(first, last - first));
}

std::string NameKey(std::string_view name) {
  std::string key = TrimName(name);
  for (char& c : key) c = FoldAscii(c);
  return key;
}

bool NamesEqual(std::string_view a, std::string_view b) {
  // NameKey(a) == NameKey(b), without building the keys.
  const auto trim = [](std::string_view& name) {
    while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
  };
  trim(a);
  trim(b);
  // Folding keeps the byte count, so trimmed names of different length cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

}  // namespace duvra::cad
