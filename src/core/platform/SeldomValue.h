#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace brevlane {

// An optional value that is seldom there, held out of line: its absence costs one pointer
// instead of the value's whole size, for records kept by the thousand (a failure beside each
// watched folder). A value type: copies copy the value.
template <typename T> class SeldomValue {
public:
    SeldomValue() = default;
    SeldomValue(std::nullopt_t) {}
    SeldomValue(T value) : value_(std::make_unique<T>(std::move(value))) {}
    SeldomValue(std::optional<T> value) {
        if (value) value_ = std::make_unique<T>(std::move(*value));
    }
    SeldomValue(const SeldomValue& other)
        : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    SeldomValue(SeldomValue&&) noexcept = default;
    SeldomValue& operator=(const SeldomValue& other) {
        if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    SeldomValue& operator=(SeldomValue&&) noexcept = default;

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return value_.get(); }
    T* operator->() { return value_.get(); }
    void reset() { value_.reset(); }
    T value_or(T otherwise) const { return value_ ? *value_ : std::move(otherwise); }
    operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

private:
    std::unique_ptr<T> value_;
};

} // namespace brevlane
