#pragma once

// A registry of makers by key, through which the document worker makes renderers and
// exporters by file type. The application fills it at start and empties it when it begins
// to shut down, while workers may still ask it, so every access takes its lock.

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace factorydetail {
void warnUnknownKey(const QString &key);
}

template<typename Base>
class Factory
{
public:
    using Maker = std::function<std::unique_ptr<Base>()>;

    // Replaces the maker of a key that is already registered.
    void add(const QString &key, Maker maker)
    {
        std::lock_guard lock(m_mutex);
        m_makers.insert(key, std::move(maker));
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_makers.clear();
    }

    bool contains(const QString &key) const
    {
        std::lock_guard lock(m_mutex);
        return m_makers.contains(key);
    }

    // A new object owned by the caller; null, with a warning, for a key not registered.
    std::unique_ptr<Base> create(const QString &key) const
    {
        Maker maker;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_makers.constFind(key);
            if (found != m_makers.constEnd())
                maker = *found;
        }
        // Made outside the lock: a maker may take time or ask the registry itself.
        if (!maker) {
            factorydetail::warnUnknownKey(key);
            return nullptr;
        }
        return maker();
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, Maker> m_makers;
};
