/*
 * Answers each message box at once with its default and keeps only the latest text.
 */
#include "ui/testing/silent_service.h"

namespace duvra::ui::testing {

MessageAnswer SilentService::message(std::string_view text, MessageButtons buttons,
                                     DefaultButton defaultButton) {
  lastMessage = text;
  return DefaultAnswer(buttons, defaultButton);
}

}  // namespace duvra::ui::testing
