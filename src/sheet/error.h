#pragma once
// Errors of the workbook model and of the .xlsx reader and writer. Each carries a kind that callers
// can branch on (a missing sheet is an ordinary outcome for some of them) and a message that names
// the file, the part or the sheet, so that a user knows what to fix.

#include <stdexcept>
#include <string>

namespace duvra::sheet {

enum class ErrorKind {
  FileAccess,       // the file cannot be opened, read, written or renamed
  NotAWorkbook,     // not a zip package, or a zip package without a workbook in it
  Encrypted,        // a password-protected workbook
  MissingSheet,     // no sheet of the name asked for
  CellOutOfRange,   // a row or column outside the sheet's grid, or a malformed cell reference
  TooLarge,         // a part that would unpack beyond the limits (a zip bomb)
  Malformed,        // a part that is not well-formed XML, or holds values that make no sense
  InvalidArgument,  // a sheet name the file format does not allow, or a duplicate one
  Stopped,          // the caller asked a save or a read to stop; a file saved is left as it was
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message);
  ErrorKind Kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

[[noreturn]] void Raise(ErrorKind kind, const std::string& message);

}  // namespace duvra::sheet
