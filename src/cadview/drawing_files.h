#pragma once
// Reading and writing drawing files, handed to the drawing window by the program so that the
// window does not depend on a file format. Both throw std::exception with a message for the
// user on failure; save must not leave a half-written file in place of the old one.

#include "cad/document.h"

#include <functional>
#include <memory>
#include <string>

namespace duvra::cadview {

struct DrawingFiles {
    std::function<std::unique_ptr<cad::Document>(const std::string& fullPath)> load;
    std::function<void(cad::Document& document, const std::string& fullPath)> save;
    bool available() const { return load && save; }
};

}  // namespace duvra::cadview
