#pragma once
// The result of a call that can fail with a reason: its value, or the
// Failure (text/error_kind.h) that says why there is none. A caller that
// cannot go on throws the Failure, as a step of the run does; one that can
// (a caller that words the error its own way) reads it.

#include <optional>
#include <utility>
#include <variant>

#include "text/error_kind.h"

namespace r326 {

template <typename T>
class [[nodiscard]] Expected {
public:
    // Both by reference, so that `return value;` of a local moves it.
    Expected(const T& value) : state_(std::in_place_index<0>, value) {}
    Expected(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(const Failure& failure) : state_(std::in_place_index<1>, failure) {}
    Expected(Failure&& failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    // True when the call succeeded and there is a value.
    bool HasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    // The value; throws std::bad_variant_access when there is none.
    T& Value() { return std::get<0>(state_); }
    const T& Value() const { return std::get<0>(state_); }
    T& operator*() { return Value(); }
    const T& operator*() const { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    // Why there is no value; throws std::bad_variant_access when there is one.
    const Failure& Error() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

// A call that has nothing to return but can fail: done, or its Failure.
template <>
class [[nodiscard]] Expected<void> {
public:
    Expected() = default;
    Expected(const Failure& failure) : failure_(failure) {}
    Expected(Failure&& failure) : failure_(std::move(failure)) {}

    bool HasValue() const { return !failure_.has_value(); }
    explicit operator bool() const { return HasValue(); }

    // Why the call failed; throws std::bad_optional_access when it did not.
    const Failure& Error() const { return failure_.value(); }

private:
    std::optional<Failure> failure_;
};

}  // namespace r326
