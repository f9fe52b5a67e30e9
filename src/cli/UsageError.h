#pragma once

#include <expected>
#include <string>

namespace brevlane {

// A command line the program cannot act on, as the one-line reason shown before the pointer to
// --help (exit status 2). File-system failures are `Failure`s; this is about what was asked.
struct UsageError {
    std::string message;
};

// `message` as the failed result of a `std::expected<T, UsageError>`.
inline std::unexpected<UsageError> usageError(std::string message) {
    return std::unexpected(UsageError{std::move(message)});
}

} // namespace brevlane
