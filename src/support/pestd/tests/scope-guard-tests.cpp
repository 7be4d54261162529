#include "pestd/nothrow_function_wrapper.h"
#include "pestd/scope_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Thrown
{ };

TEST(ScopeGuard, ReportsWhatItsCallableThrowsAndReturns)
{
    struct Row
    {
        const char *name;
        std::function<void()> action;
        std::string written;
    };
    const std::vector<Row> rows {
        {"standard exception", [] { throw std::runtime_error("x"); },
         "[Scope guard] An exception occurred during a no-throw operation with: x."},
        {"other exception", [] { throw Thrown {}; },
         // The handler's own full stop follows the one of the text.
         "[Scope guard] An unknown exception occurred during a no-throw operation.."},
        {"empty callable", std::function<void()>(), ""},
        {"no exception", [] {}, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        testing::internal::CaptureStderr();
        {
            const pestd::scope_guard guard(row.action);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.written);
    }
}

TEST(ScopeGuard, RunsOnceUnlessDismissed)
{
    int runs = 0;
    {
        pestd::scope_guard guard([&] { ++runs; });
        guard.dismiss();
    }
    EXPECT_EQ(runs, 0);
    {
        pestd::scope_guard first([&] { ++runs; });
        const pestd::scope_guard second(std::move(first));
    }
    EXPECT_EQ(runs, 1);
    try {
        const pestd::scope_guard guard([&] { ++runs; });
        throw Thrown {};
    } catch (const Thrown &) { }
    EXPECT_EQ(runs, 2);
}

TEST(ScopeGuard, UsesTheProcessWideHandlerOfTheMoment)
{
    auto &handler = pestd::scopeGuardErrorHandler();
    const auto original = handler;
    std::vector<std::string> texts;
    handler = pestd::nothrow_function_wrapper<void(const std::string &)>(
        [&](const std::string &text) { texts.push_back(text); });
    {
        const pestd::scope_guard guard([] { throw std::logic_error("y"); });
    }
    handler = original;
    EXPECT_EQ(
        texts,
        std::vector<std::string> {"An exception occurred during a no-throw operation with: y"});
}

TEST(NothrowFunctionWrapper, TurnsEveryFailureIntoAMessage)
{
    std::vector<std::string> texts;
    const auto collect = [&](const std::string &text) { texts.push_back(text); };

    const pestd::nothrow_function_wrapper<int(int)> half(
        [](int n) {
            if (n % 2)
                throw std::invalid_argument("odd");
            return n / 2;
        },
        collect);
    EXPECT_EQ(half(4), 2);
    EXPECT_EQ(half(3), std::nullopt);

    const pestd::nothrow_function_wrapper<void()> empty(std::function<void()>(), collect);
    EXPECT_FALSE(empty);
    empty();

    // A callable whose copy throws: copying the wrapper reports it and leaves the copy empty.
    struct ThrowsOnCopy
    {
        ThrowsOnCopy() = default;
        ThrowsOnCopy(const ThrowsOnCopy &) { throw std::runtime_error("copy"); }
        ThrowsOnCopy(ThrowsOnCopy &&) = default;
        void operator()() const { }
    };
    const pestd::nothrow_function_wrapper<void()> uncopyable(ThrowsOnCopy {}, collect);
    const pestd::nothrow_function_wrapper<void()> copy(uncopyable);
    EXPECT_TRUE(uncopyable);
    EXPECT_FALSE(copy);

    EXPECT_EQ(texts,
              (std::vector<std::string> {
                  "An exception occurred during a no-throw operation with: odd",
                  "An exception occurred during a no-throw operation with: bad_function_call",
                  "An exception occurred during a no-throw operation with: copy",
              }));
}

TEST(NothrowFunctionWrapper, DefaultHandlerWritesALineToStandardError)
{
    const pestd::nothrow_function_wrapper<void()> wrapper([] { throw 1; });
    testing::internal::CaptureStderr();
    wrapper();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "An unknown exception occurred during a no-throw operation.\n");
}

TEST(NothrowFunctionWrapper, MovedFromWrapperIsEmptyButStillReports)
{
    int calls = 0;
    pestd::nothrow_function_wrapper<void()> source([&] { ++calls; });
    const pestd::nothrow_function_wrapper<void()> target(std::move(source));
    target();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(source); // NOLINT(bugprone-use-after-move)
    testing::internal::CaptureStderr();
    source();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "An exception occurred during a no-throw operation with: bad_function_call\n");
}

TEST(NothrowFunctionWrapperDeathTest, EmptyMessageHandlerIsFatal)
{
    EXPECT_DEATH(pestd::nothrow_function_wrapper<void()>([] {}, pestd::message_handler()),
                 "^Condition failed: Message handler must not be empty\\. "
                 "\\(nothrow_function_wrapper .*nothrow_function_wrapper\\.h:[0-9]+:0\\)\n$");
}

} // namespace
