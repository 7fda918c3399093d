/*
 * Finds its way through a workbook package by following relationships. ReadLayout goes from the
 * package's own relationships to the workbook part, and from the workbook's to its shared strings
 * and sheets; ReadRelationships turns internal targets into full part names on the way. Names are
 * compared without their prefixes. A lookup that finds nothing returns an empty pugixml handle,
 * which reads as an empty string and can itself be searched, so lookups are chained without tests
 * between them.
 */
#include "sheet/ooxml.h"

#include "sheet/error.h"

namespace duvra::sheet::ooxml {

bool HasLocalName(const pugi::xml_node& node, std::string_view local) {
  return node.type() == pugi::node_element && LocalName(node.name()) == local;
}

// Looks at direct children, not deeper descendants, and returns the first match in document order.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (HasLocalName(child, local)) return child;
  }
  return {};
}

pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view local) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (LocalName(a.name()) == local) return a;
  }
  return {};
}

bool IsRelationshipType(std::string_view type, std::string_view kind) {
  // The slash before the kind makes it match a whole last segment: "a/worksheet" is a "worksheet",
  // "a/myworksheet" is not. The size test comes first so that the index of that slash exists.
  return type.size() > kind.size() && type.substr(type.size() - kind.size()) == kind &&
         type[type.size() - kind.size() - 1] == '/';
}

void ParsePart(pugi::xml_document& document, std::string& text, const std::string& where) {
  // Blank-only texts are values here (a cell of seven blanks), so they are kept when they are
  // the only content of their element.
  constexpr unsigned kOptions =
      pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
  // Parsing in place rewrites `text`, and the document's names and values then point into it. The
  // caller must keep the string alive and unchanged for as long as it uses the document.
  const pugi::xml_parse_result result =
      document.load_buffer_inplace(text.data(), text.size(), kOptions, pugi::encoding_auto);
  if (!result) {
    Raise(ErrorKind::Malformed, where + " is not well-formed XML (" + result.description() +
                                    " at byte " + std::to_string(result.offset) + ")");
  }
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty source part gives "_rels/.rels",
// which holds the relationships of the package itself.
std::string RelationshipsPartOf(const std::string& sourcePart) {
  const std::size_t slash = sourcePart.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : sourcePart.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? sourcePart : sourcePart.substr(slash + 1);
  return folder + "_rels/" + name + ".rels";
}

// Starts from the folders of the source part and applies the target's segments to them. From
// "xl/worksheets/sheet1.xml", the target "../media/a.png" begins with xl and worksheets, drops
// worksheets, and yields "xl/media/a.png".
std::string ResolvePartName(const std::string& sourcePart, std::string_view target) {
  std::vector<std::string> segments;
  if (!target.empty() && target.front() == '/') {
    target.remove_prefix(1);
  } else {
    std::string_view folder(sourcePart);
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
    while (!folder.empty()) {
      const std::size_t next = folder.find('/');
      segments.emplace_back(folder.substr(0, next));
      folder = next == std::string_view::npos ? std::string_view() : folder.substr(next + 1);
    }
  }
  while (!target.empty()) {
    const std::size_t next = target.find('/');
    const std::string_view segment = target.substr(0, next);
    if (segment == "..") {
      // A ".." that would climb above the package root is ignored.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.emplace_back(segment);
    }
    target = next == std::string_view::npos ? std::string_view() : target.substr(next + 1);
  }
  std::string part;
  for (const std::string& segment : segments) {
    if (!part.empty()) part += '/';
    part += segment;
  }
  return part;
}

std::vector<Relationship> ReadRelationships(Package& package, const std::string& sourcePart) {
  const std::string relsPart = RelationshipsPartOf(sourcePart);
  std::vector<Relationship> relationships;
  if (!package.Has(relsPart)) return relationships;
  std::string text = package.Read(relsPart);
  pugi::xml_document document;
  ParsePart(document, text, package.FileName() + ": part " + relsPart);
  const pugi::xml_node root = document.document_element();
  for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
    if (!HasLocalName(node, "Relationship")) continue;
    Relationship relationship{Attribute(node, "Id").value(), Attribute(node, "Type").value(), ""};
    // An external target is an address outside the package, so it is not resolved; the entry stays
    // in the list with an empty target.
    if (std::string_view(Attribute(node, "TargetMode").value()) != "External") {
      relationship.target = ResolvePartName(sourcePart, Attribute(node, "Target").value());
    }
    relationships.push_back(std::move(relationship));
  }
  return relationships;
}

Layout ReadLayout(Package& package, pugi::xml_document& workbookDocument,
                  std::string& workbookText) {
  const std::string& file = package.FileName();
  Layout layout;
  for (const Relationship& r : ReadRelationships(package, "")) {
    if (IsRelationshipType(r.type, "officeDocument") && !r.target.empty()) {
      layout.workbookPart = r.target;
      break;
    }
  }
  // Falls back to the customary name when the relationship is missing or points to a part the
  // package lacks.
  if (layout.workbookPart.empty() || !package.Has(layout.workbookPart)) {
    layout.workbookPart = "xl/workbook.xml";
  }
  if (!package.Has(layout.workbookPart)) {
    Raise(ErrorKind::NotAWorkbook,
          file + ": not an .xlsx workbook (a zip package without a workbook part)");
  }
  // The text goes into the caller's string because the parsed document keeps pointing into it
  // after the return.
  workbookText = package.Read(layout.workbookPart);
  ParsePart(workbookDocument, workbookText, file + ": part " + layout.workbookPart);
  const pugi::xml_node root = workbookDocument.document_element();
  if (!HasLocalName(root, "workbook")) {
    Raise(ErrorKind::NotAWorkbook,
          file + ": not an .xlsx workbook (the package holds another kind of document)");
  }
  layout.workbookRelationships = ReadRelationships(package, layout.workbookPart);
  for (const Relationship& r : layout.workbookRelationships) {
    if (IsRelationshipType(r.type, "sharedStrings") && !r.target.empty()) {
      layout.sharedStringsPart = r.target;
    }
  }
  for (pugi::xml_node node = Child(Child(root, "sheets"), "sheet"); node;
       node = node.next_sibling()) {
    if (!HasLocalName(node, "sheet")) continue;
    // Matching the local name "id" finds the prefixed relationship id and not "sheetId", whose
    // local name differs.
    SheetEntry entry{Attribute(node, "name").value(), Attribute(node, "id").value(), "", true};
    for (const Relationship& r : layout.workbookRelationships) {
      // Without a match the entry keeps an empty part and still counts as a worksheet; a match on
      // another type, such as a chart sheet, clears that flag.
      if (r.id == entry.relationshipId) {
        entry.part = r.target;
        entry.isWorksheet = IsRelationshipType(r.type, "worksheet");
      }
    }
    layout.sheets.push_back(std::move(entry));
  }
  return layout;
}

}  // namespace duvra::sheet::ooxml
