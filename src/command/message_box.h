#pragma once
// The buttons of a message box and the answer it gives: the one set that commands, the engine and
// the user-interface service all use (no Qt, no other header needed).

namespace duvra::command {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

}  // namespace duvra::command
