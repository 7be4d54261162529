#pragma once

// pestd::notifier<T...>: a list of observer callbacks, called in subscription order with
// the values of each notification. Not thread-safe: one notifier, its observers and its
// callers live on one thread; the shared and weak pointers only keep lifetimes safe.

#include "pestd/expected.h"
#include "pestd/scope_guard.h"

#include <algorithm>
#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pestd {

enum class ObserverType {
    Permanent = 0,
    // Removed after the first notification pass that calls it.
    Once = 1,
};

// Holds a weak pointer to the observer entry; dropping it does not unsubscribe.
using notifier_token = std::any;

namespace detail {

template<typename Observer>
struct notifier_data
{
    std::vector<std::shared_ptr<Observer>> observers;

    pestd::expected<Observer, std::string> remove(const std::shared_ptr<Observer> &entry)
    {
        const auto found = std::find(observers.begin(), observers.end(), entry);
        if (found == observers.end() || !entry)
            return pestd::make_unexpected(std::string("Cannot find the sharedObserver."));
        Observer removed = **found;
        observers.erase(found);
        return removed;
    }
};

// A callable that unsubscribes the entry when both it and its notifier still exist.
template<typename Observer>
std::function<void()> makeAutoCleanupAction(std::weak_ptr<notifier_data<Observer>> data,
                                            std::weak_ptr<Observer> entry)
{
    return [data = std::move(data), entry = std::move(entry)] {
        const auto lockedData = data.lock();
        const auto lockedEntry = entry.lock();
        // An entry that is gone already (unsubscribed by hand, or a Once entry that fired) is
        // what the clean-up wants as well: not finding it is no failure here.
        if (lockedData && lockedEntry)
            (void)lockedData->remove(lockedEntry);
    };
}

} // namespace detail

template<typename... T>
class notifier
{
public:
    using callback_type = std::function<void(const T &...)>;

    struct observer
    {
        callback_type callback;
        ObserverType type = ObserverType::Permanent;
    };
    using shared_observer = std::shared_ptr<observer>;
    using Data = detail::notifier_data<observer>;

    notifier() = default;
    notifier(const notifier &) = delete;
    notifier &operator=(const notifier &) = delete;
    // A moved-from notifier has no observers and stays usable.
    notifier(notifier &&) noexcept = default;
    notifier &operator=(notifier &&) noexcept = default;

    notifier_token subscribe(callback_type callback, ObserverType type = ObserverType::Permanent)
    {
        auto entry = std::make_shared<observer>(observer {std::move(callback), type});
        data().observers.push_back(entry);
        return std::weak_ptr<observer>(entry);
    }

    pestd::expected<observer, std::string> unsubscribe(const shared_observer &entry)
    {
        return data().remove(entry);
    }

    // The entry a token of this notifier refers to; null when it is gone or the token is
    // not one of this notifier's type.
    static shared_observer entryOf(const notifier_token &token)
    {
        const auto *weak = std::any_cast<std::weak_ptr<observer>>(&token);
        return weak ? weak->lock() : nullptr;
    }

    // Unsubscribes the token's entry when called, if the notifier still exists then.
    std::function<void()> autoCleanupAction(const notifier_token &token)
    {
        const auto *weak = std::any_cast<std::weak_ptr<observer>>(&token);
        return detail::makeAutoCleanupAction<observer>(std::weak_ptr<Data>(dataPointer()),
                                                       weak ? *weak : std::weak_ptr<observer>());
    }

    // One notification pass over the entries subscribed when it starts. Entries subscribed
    // during the pass wait for the next one; entries unsubscribed during it are still
    // called. An exception of a callback ends the pass and propagates.
    void operator()(const T &...values)
    {
        if (!m_data)
            return;
        // The data is held for the pass, in case a callback destroys the object that owns
        // the notifier; the snapshot keeps every entry alive.
        struct Pass
        {
            std::shared_ptr<Data> data;
            std::vector<shared_observer> snapshot;
            std::size_t reached = 0;
        } pass {m_data, m_data->observers};
        // A Once entry goes once it has been called (or has thrown); one that the pass
        // did not reach stays for the next pass. One captured pointer keeps the guard's
        // callable free of allocations.
        const scope_guard removeCalledOnceEntries([current = &pass] {
            auto &observers = current->data->observers;
            for (std::size_t index = 0; index < current->reached; ++index) {
                if (current->snapshot[index]->type == ObserverType::Once)
                    std::erase(observers, current->snapshot[index]);
            }
        });
        for (const auto &entry : pass.snapshot) {
            ++pass.reached;
            entry->callback(values...);
        }
    }

private:
    Data &data() { return *dataPointer(); }

    const std::shared_ptr<Data> &dataPointer()
    {
        if (!m_data)
            m_data = std::make_shared<Data>();
        return m_data;
    }

    std::shared_ptr<Data> m_data = std::make_shared<Data>();
};

} // namespace pestd
