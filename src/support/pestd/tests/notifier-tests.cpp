#include "pestd/notifier.h"
#include "pestd/property.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Whether the token's entry is still subscribed: unsubscribing it succeeds only then.
template<typename Notifier>
bool stillSubscribed(Notifier &notifier, const pestd::notifier_token &token)
{
    const auto entry = Notifier::entryOf(token);
    return entry && notifier.unsubscribe(entry).has_value();
}

TEST(Notifier, CallsInSubscriptionOrderAndDropsOnceObserversAfterTheirPass)
{
    pestd::notifier<int, std::string> notifier;
    Calls calls;
    notifier.subscribe(
        [&](int n, const std::string &s) { calls.push_back("a" + s + std::to_string(n)); });
    const auto once = notifier.subscribe(
        [&](int n, const std::string &s) { calls.push_back("b" + s + std::to_string(n)); },
        pestd::ObserverType::Once);
    notifier.subscribe(
        [&](int n, const std::string &s) { calls.push_back("c" + s + std::to_string(n)); });

    notifier(1, "x");
    notifier(2, "y");
    EXPECT_EQ(calls, (Calls {"ax1", "bx1", "cx1", "ay2", "cy2"}));
    EXPECT_FALSE(stillSubscribed(notifier, once));
}

TEST(Notifier, OnceObserverSubscribedDuringAPassIsCalledInTheNext)
{
    pestd::notifier<> notifier;
    Calls calls;
    pestd::notifier_token late;
    bool subscribed = false;
    notifier.subscribe([&] {
        calls.push_back("first");
        if (!subscribed) {
            subscribed = true;
            late = notifier.subscribe([&] { calls.push_back("late"); }, pestd::ObserverType::Once);
        }
    });

    notifier();
    EXPECT_EQ(calls, (Calls {"first"}));
    notifier();
    notifier();
    EXPECT_EQ(calls, (Calls {"first", "first", "late", "first"}));
    EXPECT_FALSE(stillSubscribed(notifier, late));
}

TEST(Notifier, ObserverUnsubscribedDuringAPassIsStillCalledInIt)
{
    pestd::notifier<> notifier;
    Calls calls;
    pestd::notifier_token second;
    notifier.subscribe([&] {
        calls.push_back("first");
        if (const auto entry = decltype(notifier)::entryOf(second)) {
            EXPECT_TRUE(notifier.unsubscribe(entry));
        }
    });
    second = notifier.subscribe([&] { calls.push_back("second"); });

    notifier();
    notifier();
    EXPECT_EQ(calls, (Calls {"first", "second", "first"}));
}

TEST(Notifier, UnsubscribeGivesBackTheObserverOrAnError)
{
    pestd::notifier<int> notifier;
    int seen = 0;
    const auto token = notifier.subscribe([&](int n) { seen = n; }, pestd::ObserverType::Once);
    const auto entry = decltype(notifier)::entryOf(token);
    ASSERT_TRUE(entry);

    auto removed = notifier.unsubscribe(entry);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->type, pestd::ObserverType::Once);
    removed->callback(5);
    EXPECT_EQ(seen, 5);

    const auto again = notifier.unsubscribe(entry);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.unwrap_error_as(), "Cannot find the sharedObserver.");
    const auto stranger = std::make_shared<decltype(notifier)::observer>();
    EXPECT_EQ(notifier.unsubscribe(stranger).unwrap_error_as(), "Cannot find the sharedObserver.");
}

TEST(Notifier, ThrowingCallbackEndsThePassAndKeepsUnreachedOnceObservers)
{
    pestd::notifier<> notifier;
    Calls calls;
    const auto calledOnce
        = notifier.subscribe([&] { calls.push_back("once"); }, pestd::ObserverType::Once);
    bool fail = true;
    notifier.subscribe([&] {
        calls.push_back("thrower");
        if (fail)
            throw std::runtime_error("x");
    });
    const auto unreached
        = notifier.subscribe([&] { calls.push_back("unreached"); }, pestd::ObserverType::Once);

    EXPECT_THROW(notifier(), std::runtime_error);
    EXPECT_EQ(calls, (Calls {"once", "thrower"}));
    fail = false;
    notifier();
    EXPECT_EQ(calls, (Calls {"once", "thrower", "thrower", "unreached"}));
    EXPECT_FALSE(stillSubscribed(notifier, calledOnce));
    EXPECT_FALSE(stillSubscribed(notifier, unreached));
}

TEST(Notifier, TokensAndCleanupActionsOutliveTheirNotifier)
{
    auto notifier = std::make_unique<pestd::notifier<>>();
    int calls = 0;
    const auto dropped = notifier->subscribe([&] { ++calls; });
    const auto token = notifier->subscribe([&] { ++calls; });
    const auto cleanup = notifier->autoCleanupAction(token);

    (*notifier)();
    EXPECT_EQ(calls, 2); // a dropped token does not unsubscribe
    cleanup();
    (*notifier)();
    EXPECT_EQ(calls, 3);

    const auto lateCleanup = notifier->autoCleanupAction(dropped);
    notifier.reset();
    lateCleanup();
    EXPECT_EQ(pestd::notifier<>::entryOf(token), nullptr);
    EXPECT_EQ(pestd::notifier<>::entryOf(pestd::notifier_token(42)), nullptr);
}

TEST(Notifier, CallbackMayDestroyTheNotifier)
{
    auto notifier = std::make_unique<pestd::notifier<>>();
    Calls calls;
    notifier->subscribe([&] {
        calls.push_back("destroyer");
        notifier.reset();
    });
    notifier->subscribe([&] { calls.push_back("after"); }, pestd::ObserverType::Once);
    (*notifier)();
    EXPECT_EQ(calls, (Calls {"destroyer", "after"}));
}

TEST(Property, NotifiesOnlyChangesWhileUpdating)
{
    pestd::property<std::string> property(std::string("a"));
    std::vector<std::pair<std::string, bool>> seen;
    property.subscribe([&](const std::string &value) {
        seen.emplace_back(value + "/" + property.value(), property.updating());
    });

    property.setValue("a");
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(property.updating());
    property.setValue("b");
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>> {{"b/b", true}}));
    EXPECT_FALSE(property.updating());
    EXPECT_EQ(property.value(), "b");
}

TEST(Property, ThrowingObserverEndsTheUpdate)
{
    pestd::property<int> property;
    property.subscribe([](int) { throw std::runtime_error("x"); }, pestd::ObserverType::Once);
    EXPECT_THROW(property.setValue(1), std::runtime_error);
    EXPECT_FALSE(property.updating());
    EXPECT_EQ(property.value(), 1);
    property.setValue(2); // the observer was called, so it is gone
    EXPECT_EQ(property.value(), 2);
}

TEST(PropertyDeathTest, SettingFromAnObserverIsFatal)
{
    EXPECT_DEATH(
        {
            pestd::property<int> property;
            property.subscribe([&](int value) { property.setValue(value + 1); });
            property.setValue(1);
        },
        "^Condition failed: The value must not be set within an observer\\. Check "
        "pestd::property<T>::updating\\(\\) first\\. \\(setValue .*property\\.h:[0-9]+:0\\)\n$");
}

} // namespace
