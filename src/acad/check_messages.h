#pragma once
// The messages of the checks that stop a command because an earlier step was not run: the
// message's own first line, then what to do about it.

#include <string_view>

namespace duvra::acad {

inline constexpr std::string_view kEditErrorMessage =
    "Edit Error\nA sewer line has no MAA record yet: run Edit first.";
inline constexpr std::string_view kMatchErrorMessage =
    "Match error\nThe sewer lines are not numbered in drawing order: run Edit, then Match.";

}  // namespace duvra::acad
