#pragma once
// Errors are values across the whole core: an operation returns Result<T> (or Status when it
// has no value). The message is the text the user sees (short Russian phrase, lower case, no
// final full stop) or the unchanged text of a library (SQLite, the file system, curl).
// Nothing is thrown across module boundaries; code that calls a throwing library catches at
// its edge and turns the exception into an Error.

#include <expected>
#include <string>
#include <utility>

namespace velmora {

struct Error {
  std::string message;

  // "prefix: inner message", the form of a wrapped error.
  [[nodiscard]] Error wrap(std::string_view prefix) const {
    return Error{std::string(prefix) + ": " + message};
  }
};

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message) { return std::unexpected(Error{std::move(message)}); }
inline std::unexpected<Error> Fail(Error error) { return std::unexpected(std::move(error)); }

// The success value of a Status.
inline Status Ok() { return {}; }

}  // namespace velmora

// Propagates the error of an expression that yields a Result/Status; otherwise evaluates to
// nothing. Keeps early returns short in code with many fallible steps.
#define VELMORA_TRY(expr) VELMORA_TRY_IMPL_(expr, VELMORA_CONCAT_(velmora_try_, __COUNTER__))
#define VELMORA_CONCAT2_(a, b) a##b
#define VELMORA_CONCAT_(a, b) VELMORA_CONCAT2_(a, b)
#define VELMORA_TRY_IMPL_(expr, name)                                      \
  do {                                                                     \
    if (auto name = (expr); !name) return std::unexpected(std::move(name).error()); \
  } while (0)
