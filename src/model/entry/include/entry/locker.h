#pragma once

// A shared object together with one nesting level of its lock: Locker<Document> keeps a
// document alive and locked for as long as it exists. T is anything with lock() and
// unlock() returning bool (an entry, a page of the document worker). Every holder holds a
// level of its own, so a task that copies a Locker member keeps the object locked whatever
// the caller's holder does.

#include <memory>
#include <utility>

template<typename T>
class Locker
{
public:
    Locker() = default;
    explicit Locker(std::shared_ptr<T> object) : m_object(std::move(object))
    {
        if (m_object)
            m_locked = m_object->lock();
    }
    ~Locker() { release(); }

    Locker(const Locker &) = delete;
    Locker &operator=(const Locker &) = delete;

    // Gives up this holder's level, then takes one of the new object.
    Locker &operator=(std::shared_ptr<T> object)
    {
        release();
        m_object = std::move(object);
        if (!m_locked && m_object)
            m_locked = m_object->lock();
        return *this;
    }

    T *operator->() const { return m_object.get(); }
    T &operator*() const { return *m_object; }
    const std::shared_ptr<T> &object() const { return m_object; }
    bool isLocked() const { return m_locked; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    void release()
    {
        // An unlock that fails (an unbalanced entry) leaves the level recorded as held.
        if (m_locked && m_object)
            m_locked = !m_object->unlock();
    }

    std::shared_ptr<T> m_object;
    bool m_locked = false;
};

// One level of an object's lock for the length of a scope, for objects that are not held by
// a shared pointer where the level is taken (an entry repairing its own files).
template<typename T>
class ScopedLockLevel
{
public:
    explicit ScopedLockLevel(T &object) : m_object(object), m_locked(object.lock()) { }
    ~ScopedLockLevel()
    {
        if (m_locked)
            m_object.unlock();
    }
    ScopedLockLevel(const ScopedLockLevel &) = delete;
    ScopedLockLevel &operator=(const ScopedLockLevel &) = delete;

    bool isLocked() const { return m_locked; }

private:
    T &m_object;
    bool m_locked;
};
