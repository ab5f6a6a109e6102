/*
 * Holds either a value or an error in one object and remembers which of the two is alive. A
 * function returns a plain value for success or an Unexpected for failure, and the type returned
 * selects the constructor that records the outcome. VANTAREL_TRY chains such calls: on failure it
 * returns the moved error from the enclosing function, otherwise it yields the moved value.
 * Callers test has_value() before they read either side. The form for void stores only an optional
 * error.
 */
#pragma once
// A small expected<T, E>: the value of a fallible operation or the reason it failed.
// g++ 12 in C++20 mode has no std::expected; this keeps the same shape so it can be swapped later.

#include <cassert>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantarel {

// Marks an error by its type, so that in an Expected<int, int> a bare 5 is the value and
// Unexpected(5) the error.
template <class E>
class Unexpected {
public:
    explicit Unexpected(E error) : error_(std::move(error)) {}
    E& error() & { return error_; }
    E&& error() && { return std::move(error_); }
    const E& error() const& { return error_; }

private:
    E error_;
};

template <class E>
Unexpected(E) -> Unexpected<E>;

template <class T, class E>
class [[nodiscard]] Expected {
public:
    using value_type = T;
    using error_type = E;

    // Each constructor sets the flag before it builds the matching union member. Should that build
    // throw, the destructor does not run, so an unbuilt member is never destroyed.
    Expected() requires std::is_default_constructible_v<T> : has_value_(true) { std::construct_at(&value_); }
    Expected(const T& value) : has_value_(true) { std::construct_at(&value_, value); }
    Expected(T&& value) : has_value_(true) { std::construct_at(&value_, std::move(value)); }
    // Takes what T can be built from, such as a string literal for a std::string. The exclusions
    // leave a T, an Expected of this type and an Unexpected<E> to their own constructors, over
    // which this template would otherwise be chosen for a non-const lvalue.
    template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, Expected> &&
             !std::is_same_v<std::remove_cvref_t<U>, Unexpected<E>>) Expected(U&& value)
        : has_value_(true) {
        std::construct_at(&value_, std::forward<U>(value));
    }
    template <class G>
    Expected(const Unexpected<G>& failure) : has_value_(false) {
        std::construct_at(&error_, failure.error());
    }
    template <class G>
    Expected(Unexpected<G>&& failure) : has_value_(false) {
        std::construct_at(&error_, std::move(failure).error());
    }

    Expected(const Expected& other) requires(std::is_copy_constructible_v<T>&& std::is_copy_constructible_v<E>)
        : has_value_(other.has_value_) {
        if (has_value_)
            std::construct_at(&value_, other.value_);
        else
            std::construct_at(&error_, other.error_);
    }
    // The source keeps its flag, so its destructor still destroys the moved-from member of the
    // right kind.
    Expected(Expected&& other) noexcept(std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_move_constructible_v<
                                        E>) requires(std::is_move_constructible_v<T>&& std::is_move_constructible_v<E>)
        : has_value_(other.has_value_) {
        if (has_value_)
            std::construct_at(&value_, std::move(other.value_));
        else
            std::construct_at(&error_, std::move(other.error_));
    }
    Expected& operator=(const Expected& other) requires(
        std::is_copy_constructible_v<T>&& std::is_copy_constructible_v<E>) {
        if (this != &other) {
            // The copy is made before anything here is destroyed, so a copy constructor that
            // throws leaves this object as it was.
            Expected copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Expected& operator=(Expected&& other) noexcept(
        std::is_nothrow_move_constructible_v<T>&& std::is_nothrow_move_constructible_v<
            E>) requires(std::is_move_constructible_v<T>&& std::is_move_constructible_v<E>) {
        if (this != &other) {
            // The old member must go while the old flag still names it. Assigning member to member
            // would not do, since a change from value to error changes the type living in the
            // shared storage.
            destroy();
            has_value_ = other.has_value_;
            if (has_value_)
                std::construct_at(&value_, std::move(other.value_));
            else
                std::construct_at(&error_, std::move(other.error_));
        }
        return *this;
    }
    ~Expected() { destroy(); }

    bool has_value() const { return has_value_; }
    explicit operator bool() const { return has_value(); }

    T& value() & {
        assert(has_value());
        return value_;
    }
    const T& value() const& {
        assert(has_value());
        return value_;
    }
    T&& value() && {
        assert(has_value());
        return std::move(value_);
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & {
        assert(!has_value());
        return error_;
    }
    const E& error() const& {
        assert(!has_value());
        return error_;
    }
    E&& error() && {
        assert(!has_value());
        return std::move(error_);
    }

    template <class U>
    T value_or(U&& fallback) const& {
        // The fallback is converted to T only on failure; on success the stored value is copied
        // and stays in place.
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    // Reads the flag but does not change it, so the caller must either build a new member next or
    // be the destructor.
    void destroy() {
        if (has_value_)
            std::destroy_at(&value_);
        else
            std::destroy_at(&error_);
    }

    // A plain tagged union: std::variant's visitor tables were compiled again for every T in every file.
    union {
        T value_;
        E error_;
    };
    bool has_value_;
};

// With no value to store, an empty optional means success, so a default-constructed object, as
// from "return {};", reports success.
template <class E>
class [[nodiscard]] Expected<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Expected() = default;
    template <class G>
    Expected(const Unexpected<G>& failure) : error_(failure.error()) {}
    template <class G>
    Expected(Unexpected<G>&& failure) : error_(std::move(failure).error()) {}

    bool has_value() const { return !error_.has_value(); }
    explicit operator bool() const { return has_value(); }
    void value() const { assert(has_value()); }

    E& error() & {
        assert(!has_value());
        return *error_;
    }
    const E& error() const& {
        assert(!has_value());
        return *error_;
    }
    E&& error() && {
        assert(!has_value());
        return std::move(*error_);
    }

private:
    std::optional<E> error_;
};

}  // namespace vantarel

// Propagates a failure: `auto v = VANTAREL_TRY(f());` (GNU statement expression; g++ and clang).
#define VANTAREL_TRY(expr)                                                                                             \
    __extension__({                                                                                                    \
        auto&& vantarel_try_result_ = (expr);                                                                          \
        if (!vantarel_try_result_.has_value()) return ::vantarel::Unexpected(std::move(vantarel_try_result_).error()); \
        std::move(vantarel_try_result_).value();                                                                       \
    })
