/*
 * Checks the logging macros by putting a recording function in place of Qt's message handler. A
 * statement passes its category's level check, is formatted, and arrives in captureMessage, which
 * appends to one process-wide list. The fixture empties that list before each test and puts the
 * former handler back afterwards.
 */
#include "shared/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records that it was formatted, to prove that disabled levels never format.
struct LogTripwire
{
    // A pointer, because the formatter gets the wire as const and still has to report back to the
    // test.
    bool *formatted;
};

} // namespace

// A specialisation of fmt's template cannot stand in the unnamed namespace, so that is closed here
// and opened again below. The int base supplies the parsing of the specifier.
template<>
struct fmt::formatter<LogTripwire> : fmt::formatter<int>
{
    auto format(const LogTripwire &wire, format_context &context) const
    {
        *wire.formatted = true;
        return fmt::formatter<int>::format(0, context);
    }
};

namespace {

// Info is the lowest level enabled by default, so LOG_DEBUG is the disabled case in the tests and
// LOG_INFO the enabled one.
Q_LOGGING_CATEGORY(lcLogTest, "qz.logtest", QtInfoMsg)

struct Captured
{
    QtMsgType type;
    QString category;
    QString message;
    QString function;
    int line;
};

// Qt takes a plain function pointer as handler, which cannot carry state, so the records live in a
// static. It has no lock: log from one thread only.
std::vector<Captured> &captured()
{
    static std::vector<Captured> records;
    return records;
}

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    captured().push_back({type, QString::fromUtf8(context.category), message,
                          QString::fromUtf8(context.function), context.line});
}

class LogStatements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        captured().clear();
        m_previous = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous = nullptr;
};

TEST_F(LogStatements, FormatsIntoTheCategoryWithTheSite)
{
    LOG_WARNING(lcLogTest, "copy {} of {}", 2, QStringLiteral("ä.txt"));
    // An assertion that ends the test, since front() on an empty vector is undefined.
    ASSERT_EQ(captured().size(), 1u);
    const auto &record = captured().front();
    EXPECT_EQ(record.type, QtWarningMsg);
    EXPECT_EQ(record.category, QStringLiteral("qz.logtest"));
    EXPECT_EQ(record.message, QStringLiteral("copy 2 of ä.txt"));
    // googletest puts the body of a test in a method called TestBody; the record carries that bare
    // name without class or signature.
    EXPECT_EQ(record.function, QStringLiteral("TestBody"));
    EXPECT_GT(record.line, 0);
}

TEST_F(LogStatements, DisabledLevelFormatsNothing)
{
    bool formatted = false;
    LOG_DEBUG(lcLogTest, "{}", LogTripwire {&formatted});
    EXPECT_TRUE(captured().empty());
    EXPECT_FALSE(formatted);
}

// An argument that is costly to make (a node's markers as text) is made only for a line that
// is written, and then once.
TEST_F(LogStatements, ArgumentsAreMadeOnlyForALineWritten)
{
    int made = 0;
    const auto text = [&made] {
        ++made;
        return std::string("made");
    };
    // A function call would have run text() before the level was looked at; the macro must test
    // the level first.
    LOG_DEBUG(lcLogTest, "{}", text());
    EXPECT_EQ(made, 0);
    LOG_INFO(lcLogTest, "{}", text());
    EXPECT_EQ(made, 1);
    ASSERT_EQ(captured().size(), 1u);
    EXPECT_EQ(captured().front().message, QStringLiteral("made"));
}

TEST_F(LogStatements, CallOperatorsAreNamedAsInLogLines)
{
    [] { LOG_INFO(lcLogTest, "in a lambda"); }();
    ASSERT_EQ(captured().size(), 1u);
    EXPECT_EQ(captured().front().function, QStringLiteral("operator ()"));
}

TEST_F(LogStatements, FormatErrorIsLoggedAtTheSameLevel)
{
    // Two placeholders with one argument: the mistake must come out as a record, not as an
    // exception.
    LOG_INFO(lcLogTest, "{} {}", 1);
    ASSERT_EQ(captured().size(), 1u);
    EXPECT_EQ(captured().front().type, QtInfoMsg);
    EXPECT_TRUE(captured().front().message.startsWith(QStringLiteral("format error:")));
}

// A record carries the text as QMessageLogger's "%s" made it: cut at a NUL, malformed UTF-8
// replaced the same way.
TEST_F(LogStatements, MessageIsWhatPrintfStyleLoggingGave)
{
    struct Row
    {
        const char *name;
        std::string text;
    };
    // The length 12 counts the NUL (6 + 1 + 5); without it the string would end at "before" and
    // the row would test nothing.
    const std::vector<Row> rows = {
        {"plain", "page 12 stored"},
        {"multi-byte", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"cut at a NUL", std::string("before\0after", 12)},
        {"malformed", "bad \xff\xfe and \xc3 lone"},
        {"percent signs", "100% of %s"},
        {"empty", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        captured().clear();
        LOG_INFO(lcLogTest, "{}", row.text);
        ASSERT_EQ(captured().size(), 1u);
        EXPECT_EQ(captured().front().message, QString::asprintf("%s", row.text.c_str()));
    }
}

TEST(FormatText, ReturnsTheTextOrTheLocatedError)
{
    EXPECT_EQ(FORMAT_TEXT("Bearer {}", QStringLiteral("t")), "Bearer t");
    // "{:d}" does not fit a string argument, which forces the error. Searching backwards from
    // position 0 can only match at the start, so this compares the prefix and leaves fmt's own
    // wording open.
    const qzlog::LogSite site {"{:d}", "a.cpp", "f", 3};
    EXPECT_EQ(qzlog::formatText(site, "x").rfind("a.cpp:f:3 - format error: '", 0), 0u);
}

} // namespace
