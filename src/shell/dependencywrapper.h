#pragma once

// The holder of one long-lived service of the application object: empty until start-up fills
// it, then owning the service or borrowing one that somebody else owns. Reading an empty
// holder is a programming error that names this accessor, instead of a null dereference far
// from the cause. GUI thread only.

#include "pestd/assert.h"

#include <cstdlib>
#include <memory>
#include <utility>
#include <variant>

template<typename T>
class DependencyWrapper
{
public:
    DependencyWrapper() = default;
    explicit DependencyWrapper(std::unique_ptr<T> owned) : m_content(std::move(owned)) { }
    explicit DependencyWrapper(T *borrowed) : m_content(borrowed) { }

    DependencyWrapper(DependencyWrapper &&other) noexcept : m_content(std::move(other.m_content))
    {
        other.m_content = std::monostate {};
    }

    // The target takes the source's object before it lets its own go, so an owned object
    // is deleted exactly once, after the new one is in place.
    DependencyWrapper &operator=(DependencyWrapper &&other) noexcept
    {
        if (this != &other) {
            Content previous = std::move(m_content);
            m_content = std::move(other.m_content);
            other.m_content = std::monostate {};
        }
        return *this;
    }

    DependencyWrapper(const DependencyWrapper &) = delete;
    DependencyWrapper &operator=(const DependencyWrapper &) = delete;

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_content); }

    T *get() const
    {
        PESTD_ASSERT(!isEmpty(), "has not been initialized");
        T *object = std::holds_alternative<std::unique_ptr<T>>(m_content)
            ? std::get<std::unique_ptr<T>>(m_content).get()
            : std::get<T *>(m_content);
        if (object == nullptr)
            std::terminate();
        return object;
    }

    T *operator->() const { return get(); }

private:
    using Content = std::variant<std::monostate, std::unique_ptr<T>, T *>;
    Content m_content;
};
