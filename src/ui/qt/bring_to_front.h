#pragma once
// Bringing one of the program's windows back to the user, also from the task bar's absence: a
// window the user minimised comes back as it was before (a maximised one maximised), above the
// others and with the keyboard.

#include <QWidget>

namespace duvra::ui::qt {

void BringToFront(QWidget& window);

}  // namespace duvra::ui::qt
