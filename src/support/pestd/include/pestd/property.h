#pragma once

// pestd::property<T>: an observable value. Setting a different value notifies the
// observers with it; setting it again from inside one of them is a programming error.

#include "pestd/assert.h"
#include "pestd/notifier.h"
#include "pestd/scope_guard.h"

#include <functional>
#include <string>
#include <utility>

namespace pestd {

template<typename T>
class property
{
public:
    using notifier_type = notifier<T>;

    property() = default;
    explicit property(T value) : m_value(std::move(value)) { }

    const T &value() const noexcept { return m_value; }
    // True while the observers of a setValue are being called.
    bool updating() const noexcept { return m_updating; }

    void setValue(T value)
    {
        PESTD_ASSERT(!m_updating,
                     "The value must not be set within an observer. Check "
                     "pestd::property<T>::updating() first.");
        m_updating = true;
        const scope_guard endUpdate([updating = &m_updating] { *updating = false; });
        if (value != m_value) {
            m_value = std::move(value);
            m_notifier(m_value);
        }
    }

    notifier_token subscribe(typename notifier_type::callback_type callback,
                             ObserverType type = ObserverType::Permanent)
    {
        return m_notifier.subscribe(std::move(callback), type);
    }

    auto unsubscribe(const typename notifier_type::shared_observer &entry)
    {
        return m_notifier.unsubscribe(entry);
    }

    std::function<void()> autoCleanupAction(const notifier_token &token)
    {
        return m_notifier.autoCleanupAction(token);
    }

private:
    notifier_type m_notifier;
    bool m_updating = false;
    T m_value {};
};

} // namespace pestd
