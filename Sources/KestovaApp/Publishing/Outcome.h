#pragma once

#include <type_traits>
#include <utility>
#include <variant>

// The answer of an operation that either gives a value or fails with an
// error value: publishing reports every failure this way, never by throwing.
template <typename T, typename E> class Outcome
{
public:
    Outcome(T value) : m_value(std::in_place_index<0>, std::move(value)) {}
    Outcome(E error) : m_value(std::in_place_index<1>, std::move(error)) {}
    // Anything that converts to the error (and not to the value) fails.
    template <typename U, std::enable_if_t<std::is_convertible_v<U, E> && !std::is_convertible_v<U, T> &&
                                               !std::is_same_v<std::decay_t<U>, E>,
                                           int> = 0>
    Outcome(U error) : m_value(std::in_place_index<1>, E(std::move(error)))
    {
    }

    bool ok() const { return m_value.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T &value() const { return std::get<0>(m_value); }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }

    // Only when !ok().
    const E &error() const { return std::get<1>(m_value); }

private:
    std::variant<T, E> m_value;
};
