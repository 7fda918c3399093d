#include "ui/testing/silent_service.h"

namespace duvra::ui::testing {

Answer SilentService::message(std::string_view text, Buttons buttons, DefaultButton defaultButton) {
  lastMessage = text;
  return defaultAnswer(buttons, defaultButton);
}

}  // namespace duvra::ui::testing
