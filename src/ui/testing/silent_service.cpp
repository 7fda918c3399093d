#include "ui/testing/silent_service.h"

namespace duvra::ui::testing {

Answer SilentService::message(std::string_view, Buttons buttons, DefaultButton defaultButton) {
    return defaultAnswer(buttons, defaultButton);
}

}  // namespace duvra::ui::testing
