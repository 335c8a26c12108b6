#pragma once

// Monadic steps over std::expected for a standard library that lacks the member forms: a
// failure goes on as it is, a value is handed to the next step. One place for the propagation
// the device code would otherwise write out at every step.

#include <expected>
#include <functional>
#include <type_traits>
#include <utility>

namespace qorv_hardware::devices {

namespace detail {
template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};
}  // namespace detail

// `f(value)` (or `f()` for a void value), which itself answers an expected with the same error
// type; a failure is passed on without calling it.
template <class X, class F>
requires detail::is_expected<std::remove_cvref_t<X>>::value [[nodiscard]] auto and_then(X&& x, F&& f) {
    using Value = typename std::remove_cvref_t<X>::value_type;
    if constexpr (std::is_void_v<Value>) {
        using Result = std::remove_cvref_t<std::invoke_result_t<F>>;
        if (!x) return Result(std::unexpect, std::forward<X>(x).error());
        return std::invoke(std::forward<F>(f));
    } else {
        using Result = std::remove_cvref_t<std::invoke_result_t<F, decltype(*std::forward<X>(x))>>;
        if (!x) return Result(std::unexpect, std::forward<X>(x).error());
        return std::invoke(std::forward<F>(f), *std::forward<X>(x));
    }
}

// `f(value)` (or `f()`) as the new value; a failure is passed on without calling it.
template <class X, class F>
requires detail::is_expected<std::remove_cvref_t<X>>::value [[nodiscard]] auto transform(X&& x, F&& f) {
    using Value = typename std::remove_cvref_t<X>::value_type;
    using Error = typename std::remove_cvref_t<X>::error_type;
    if constexpr (std::is_void_v<Value>) {
        using Result = std::expected<std::remove_cvref_t<std::invoke_result_t<F>>, Error>;
        if (!x) return Result(std::unexpect, std::forward<X>(x).error());
        if constexpr (std::is_void_v<typename Result::value_type>) {
            std::invoke(std::forward<F>(f));
            return Result();
        } else {
            return Result(std::invoke(std::forward<F>(f)));
        }
    } else {
        using Next = std::remove_cvref_t<std::invoke_result_t<F, decltype(*std::forward<X>(x))>>;
        using Result = std::expected<Next, Error>;
        if (!x) return Result(std::unexpect, std::forward<X>(x).error());
        if constexpr (std::is_void_v<Next>) {
            std::invoke(std::forward<F>(f), *std::forward<X>(x));
            return Result();
        } else {
            return Result(std::invoke(std::forward<F>(f), *std::forward<X>(x)));
        }
    }
}

// `x`'s failure, passed on by a step that ends early on it: converts to an expected of any value
// type with the same error type. `x` is an expected or any outcome with the same error() member.
template <class X>
[[nodiscard]] auto failure_of(X&& x) -> std::unexpected<std::remove_cvref_t<decltype(std::forward<X>(x).error())>> {
    return std::unexpected<std::remove_cvref_t<decltype(std::forward<X>(x).error())>>(std::forward<X>(x).error());
}

}  // namespace qorv_hardware::devices
