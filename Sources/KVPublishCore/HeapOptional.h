#pragma once

#include <memory>
#include <optional>
#include <utility>

// An optional value held on the heap: one pointer wide, null when absent.
// For fields that most records leave empty, where an inline std::optional
// would cost its full size in every record (a ledger holds hundreds of
// thousands of entries). Reads and writes as std::optional does; copies are
// deep.
template <typename T> class HeapOptional
{
public:
    HeapOptional() = default;
    HeapOptional(std::nullopt_t) {}
    HeapOptional(T value) : m_value(std::make_unique<T>(std::move(value))) {}
    HeapOptional(const std::optional<T> &value)
    {
        if (value)
            m_value = std::make_unique<T>(*value);
    }
    HeapOptional(const HeapOptional &other) : m_value(other ? std::make_unique<T>(*other) : nullptr) {}
    HeapOptional(HeapOptional &&) noexcept = default;
    HeapOptional &operator=(const HeapOptional &other)
    {
        if (this != &other)
            m_value = other ? std::make_unique<T>(*other) : nullptr;
        return *this;
    }
    HeapOptional &operator=(HeapOptional &&) noexcept = default;
    HeapOptional &operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }
    HeapOptional &operator=(T value)
    {
        if (m_value)
            *m_value = std::move(value);
        else
            m_value = std::make_unique<T>(std::move(value));
        return *this;
    }
    HeapOptional &operator=(const std::optional<T> &value)
    {
        if (value)
            return *this = *value;
        reset();
        return *this;
    }

    bool has_value() const { return bool(m_value); }
    explicit operator bool() const { return has_value(); }
    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return m_value.get(); }
    T *operator->() { return m_value.get(); }
    T value_or(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    void reset() { m_value.reset(); }

    operator std::optional<T>() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    friend bool operator==(const HeapOptional &a, const HeapOptional &b)
    {
        return a.m_value && b.m_value ? *a.m_value == *b.m_value : a.m_value == b.m_value;
    }
    friend bool operator==(const HeapOptional &a, const std::optional<T> &b)
    {
        return a.m_value && b ? *a.m_value == *b : !a.m_value && !b;
    }
    friend bool operator==(const HeapOptional &a, std::nullopt_t) { return !a.m_value; }
    friend bool operator==(const HeapOptional &a, const T &b) { return a.m_value && *a.m_value == b; }

private:
    std::unique_ptr<T> m_value;
};
