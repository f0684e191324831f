#pragma once

#include <optional>
#include <string>
#include <utility>

// The one error convention of platform/ and quote/: an operation that can fail gives a Result,
// a value or the reason in words, never an exception or a process exit. A Result cannot be
// dropped unread: the compiler warns where a caller ignores one. Outcomes with more
// than two kinds (a page, a short page, a lost connection) are enums of their own.
namespace platform {

template <typename T>
class [[nodiscard]] Result {
  public:
    static Result Ok(T value) { return Result(std::move(value), {}); }
    static Result Fail(std::string reason) { return Result(std::nullopt, std::move(reason)); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    // The reason of a failure; empty after success.
    const std::string& error() const { return error_; }
    std::string to_string() const { return ok() ? std::string("ok") : error_; }

  private:
    Result(std::optional<T> value, std::string error)
        : value_(std::move(value)), error_(std::move(error)) {}
    std::optional<T> value_;
    std::string error_;
};

struct Done {};
// The result of an operation that gives nothing but success or a reason.
using Status = Result<Done>;
inline Status Succeeded() {
    return Status::Ok(Done{});
}

}  // namespace platform
