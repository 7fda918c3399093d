/*
 * Matches attribute tags on block references by a normalised key, so TaggedText inherits its
 * matching and its order from AttributesTagged.
 */
#include "acad/block_attributes.h"

#include "support/fixed_text.h"

namespace duvra::acad {

std::string TagKey(std::string_view tag) { return support::UpperText(support::TrimText(tag)); }

std::vector<cad::Attribute*> AttributesTagged(const cad::Insert& block, std::string_view tag) {
  const std::string wanted = TagKey(tag);
  std::vector<cad::Attribute*> tagged;
  for (cad::Attribute* attribute : block.GetAttributes()) {
    if (TagKey(attribute->TagString()) == wanted) tagged.push_back(attribute);
  }
  return tagged;
}

std::string TaggedText(const cad::Insert& block, std::string_view tag, std::string previous) {
  // Each match overwrites `previous`, so the last one wins even when its text is empty.
  for (const cad::Attribute* attribute : AttributesTagged(block, tag))
    previous = attribute->TextString();
  return previous;
}

}  // namespace duvra::acad
