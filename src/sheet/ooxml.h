#pragma once
// What the reader and the writer share about the structure of a workbook package: finding the
// workbook part, its relationships and the parts of its sheets, and the small XML helpers that
// ignore namespace prefixes (writers differ in the prefixes they use).

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/package.h"

namespace duvra::sheet::ooxml {

inline constexpr const char* kWorksheetType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr const char* kWorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// The element or attribute name without its namespace prefix (after its first colon). One pass
// over the characters: names are short and looked at for every cell.
inline std::string_view LocalName(const char* name) {
  const char* start = name;
  const char* end = name;
  bool prefixed = false;
  for (; *end != '\0'; ++end) {
    if (*end == ':' && !prefixed) {
      start = end + 1;
      prefixed = true;
    }
  }
  return std::string_view(start, static_cast<std::size_t>(end - start));
}

bool HasLocalName(const pugi::xml_node& node, std::string_view local);
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local);
pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view local);
// Whether a relationship type URI names the given kind ("worksheet", "sharedStrings", ...), in
// the transitional and the strict namespaces alike.
bool IsRelationshipType(std::string_view type, std::string_view kind);

// Parses a part; Error Malformed naming the part and the offset of the fault.
void ParsePart(pugi::xml_document& document, std::string& text, const std::string& where);

struct Relationship {
  std::string id;
  std::string type;
  std::string target;  // a part name resolved against the source part; empty for external ones
};
// The relationships of `sourcePart` (from its "_rels/<name>.rels" part); none when it has none.
std::vector<Relationship> ReadRelationships(Package& package, const std::string& sourcePart);
// The relationships part that belongs to `sourcePart`.
std::string RelationshipsPartOf(const std::string& sourcePart);
// `target` taken relative to the folder of `sourcePart` ("/x" is from the package root).
std::string ResolvePartName(const std::string& sourcePart, std::string_view target);

struct SheetEntry {
  std::string name;
  std::string relationshipId;
  std::string part;  // empty when the relationship is missing
  bool isWorksheet = true;
};

struct Layout {
  std::string workbookPart;
  std::string sharedStringsPart;  // empty when the workbook has none
  std::vector<SheetEntry> sheets;
  std::vector<Relationship> workbookRelationships;
};

// Finds the workbook part and its sheets. Error NotAWorkbook for a package without a workbook.
// `workbookDocument` receives the parsed workbook part (its text is kept in `workbookText`).
Layout ReadLayout(Package& package, pugi::xml_document& workbookDocument,
                  std::string& workbookText);

}  // namespace duvra::sheet::ooxml
