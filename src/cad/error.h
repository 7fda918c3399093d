#pragma once
// Typed errors of the drawing database. Each carries the numeric code that callers test
// (automation HRESULTs and VB run-time error numbers), so command code can branch on it.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace duvra::cad {

enum class ErrorKind {
  SelectionSetExists,   // selection set name already used
  KeyNotFound,          // Item() of a table or collection, GetObject
  BlockNotDefined,      // InsertBlock of a missing block
  DeleteRefused,        // Block::Delete while referenced, or a space block
  GenericFailure,       // malformed argument lists
  NoDocument,           // no open document, or a closed document used
  UserCancelled,        // point input cancelled
  TypeMismatch,         // absent xdata record, non-numeric conversion (VB 13)
  ObjectNotSet,         // null object (VB 91)
  SubscriptOutOfRange,  // index beyond a record or set (VB 9)
  Overflow,             // integer out of range (VB 6)
  InvalidInput,         // invalid colour, tag, height, name, length...
  ObjectErased,         // member of an erased entity, deleted set or block
};

namespace error_code {
inline constexpr std::int32_t kSelectionSetExists = static_cast<std::int32_t>(0x8021006DU);
inline constexpr std::int32_t kKeyNotFound = static_cast<std::int32_t>(0x80200014U);
inline constexpr std::int32_t kBlockNotDefined = static_cast<std::int32_t>(0x80200033U);
inline constexpr std::int32_t kDeleteRefused = static_cast<std::int32_t>(0x80200101U);
inline constexpr std::int32_t kGenericFailure = static_cast<std::int32_t>(0x80210015U);
inline constexpr std::int32_t kNoDocument = static_cast<std::int32_t>(0x80010108U);
inline constexpr std::int32_t kUserCancelled = static_cast<std::int32_t>(0x80020009U);
inline constexpr std::int32_t kTypeMismatch = 13;
inline constexpr std::int32_t kObjectNotSet = 91;
inline constexpr std::int32_t kSubscriptOutOfRange = 9;
inline constexpr std::int32_t kOverflow = 6;
// Our own codes (no caller tests them; they take the "any other error" path).
inline constexpr std::int32_t kInvalidInput = static_cast<std::int32_t>(0x80070057U);
inline constexpr std::int32_t kObjectErased = static_cast<std::int32_t>(0x80210064U);
}  // namespace error_code

// The code that belongs to each kind.
std::int32_t CodeOf(ErrorKind kind);

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, std::string description);
  ErrorKind Kind() const { return kind_; }
  std::int32_t Code() const { return code_; }
  const std::string& Description() const { return description_; }

 private:
  ErrorKind kind_;
  std::int32_t code_;
  std::string description_;
};

// Throws Error{kind, description}.
[[noreturn]] void Raise(ErrorKind kind, std::string description);

}  // namespace duvra::cad
