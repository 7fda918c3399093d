/*
 * Maps each error kind to the numeric code that callers branch on, and throws errors that carry
 * both. Raise builds an Error, whose constructor gets the code from CodeOf, so a kind and its code
 * cannot disagree within one object.
 */
#include "cad/error.h"

namespace duvra::cad {

std::int32_t CodeOf(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::SelectionSetExists: return error_code::kSelectionSetExists;
    case ErrorKind::KeyNotFound: return error_code::kKeyNotFound;
    case ErrorKind::BlockNotDefined: return error_code::kBlockNotDefined;
    case ErrorKind::DeleteRefused: return error_code::kDeleteRefused;
    case ErrorKind::GenericFailure: return error_code::kGenericFailure;
    case ErrorKind::NoDocument: return error_code::kNoDocument;
    case ErrorKind::UserCancelled: return error_code::kUserCancelled;
    case ErrorKind::TypeMismatch: return error_code::kTypeMismatch;
    case ErrorKind::ObjectNotSet: return error_code::kObjectNotSet;
    case ErrorKind::SubscriptOutOfRange: return error_code::kSubscriptOutOfRange;
    case ErrorKind::Overflow: return error_code::kOverflow;
    case ErrorKind::InvalidInput: return error_code::kInvalidInput;
    case ErrorKind::ObjectErased: return error_code::kObjectErased;
  }
  // Reached only by a value outside the listed kinds, such as one made by a cast.
  return error_code::kGenericFailure;
}

// The base class copies the text before description_ takes it by move; bases are initialised
// first, so both hold the full message.
Error::Error(ErrorKind kind, std::string description)
    : std::runtime_error(description), kind_(kind), code_(CodeOf(kind)),
      description_(std::move(description)) {}

void Raise(ErrorKind kind, std::string description) { throw Error(kind, std::move(description)); }

}  // namespace duvra::cad
