#include "pestd/assert.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Records that it was formatted, to prove that passing checks never format.
struct Tripwire
{
    bool *formatted;
};

} // namespace

template<>
struct fmt::formatter<Tripwire> : fmt::formatter<int>
{
    auto format(const Tripwire &wire, format_context &context) const
    {
        *wire.formatted = true;
        return fmt::formatter<int>::format(0, context);
    }
};

namespace {

const pestd::source_location kLocation{"a.cpp", "f", 12, 0};

TEST(AssertTrueDeathTest, FailureWritesOneLocatedLine)
{
    struct Row
    {
        const char *name;
        void (*check)();
        const char *line;
    };
    const Row rows[] = {
        {"no message", [] { pestd::assert_true(false, kLocation); },
         "^Expected to be true \\(f a\\.cpp:12:0\\)\n$"},
        {"formatted message", [] { pestd::assert_true(false, kLocation, "bad {}", 7); },
         "^Condition failed: bad 7 \\(f a\\.cpp:12:0\\)\n$"},
        {"null pointer", [] { pestd::assert_true(static_cast<int *>(nullptr), kLocation); },
         "^Expected to be true \\(f a\\.cpp:12:0\\)\n$"},
        {"empty message", [] { pestd::fail_assertion(kLocation, ""); },
         "^Expected to be true \\(f a\\.cpp:12:0\\)\n$"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DEATH(row.check(), row.line);
    }
}

TEST(AssertTrueDeathTest, MacroRecordsTheBareFunctionName)
{
    EXPECT_DEATH(PESTD_ASSERT(1 + 1 == 3), "^Expected to be true \\(TestBody .*assert-tests\\.cpp:[0-9]+:0\\)\n$");
}

TEST(AssertTrueDeathTest, ReplacedHandlerReceivesTheText)
{
    EXPECT_DEATH(
        {
            pestd::setAssertionMessageHandler([](std::string_view text) {
                std::fprintf(stderr, "handled<%.*s>\n", int(text.size()), text.data());
            });
            pestd::assert_true(false, kLocation, "x");
        },
        "^handled<Condition failed: x \\(f a\\.cpp:12:0\\)>\n$");
}

TEST(AssertTrue, PassingChecksDoNotFormat)
{
    bool formatted = false;
    const auto pointer = std::make_unique<int>(1);
    QObject object;
    const QPointer<QObject> guarded(&object);

    pestd::assert_true(true, kLocation);
    pestd::assert_true(pointer.get(), kLocation);
    pestd::assert_true(guarded, kLocation);
    pestd::assert_true(true, kLocation, "{}", Tripwire{&formatted});
    EXPECT_FALSE(formatted);
}

} // namespace

