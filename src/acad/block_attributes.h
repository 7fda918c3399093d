#pragma once
// Attributes of block references found by tag. Commands compare tags with the blanks around them
// removed and without regard to case, so "Slope", "SLOPE" and " slope " are one tag.

#include <string>
#include <string_view>
#include <vector>

#include "cad/entity.h"

namespace duvra::acad {

// The tag as commands compare it: trimmed, upper case.
std::string TagKey(std::string_view tag);

// The block's attributes whose tag is `tag` (compared as above), first to last.
std::vector<cad::Attribute*> AttributesTagged(const cad::Insert& block, std::string_view tag);

// The text of the block's last attribute of that tag; `previous` when none has it.
std::string TaggedText(const cad::Insert& block, std::string_view tag, std::string previous);

}  // namespace duvra::acad
