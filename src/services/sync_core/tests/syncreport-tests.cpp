/*
 * Drives the sync report through its rate limit, its message limit, enabling and sending, and
 * checks both the returned values and the captured log lines. The fixture gives the limiter a
 * clock that reads a member, so a test moves time forward by adding to that member instead of
 * waiting. Detail cleaning and the check of the configuration need no shared report and run as
 * plain tests outside the fixture.
 */
#include "sync_core/syncreport.h"

#include "testsupport/category-log.h"

#include <QDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qzsync;
using Msg = SyncReport::Msg;
using ErrorType = SyncReport::ErrorType;
using InfoType = SyncReport::InfoType;

// The time is fixed at 5, which the expected message text in TypeTexts relies on.
Msg message(SyncReport::Type type, const char *path, QString detail = {})
{
    return Msg {type, entry::file::Path(path), std::move(detail), 5};
}

class SyncReportTest : public ::testing::Test
{
protected:
    SyncReportTest() : m_report(nullptr, SyncReport::engineConfig())
    {
        // The lambda reads m_now at each call, so a later change of m_now takes effect in the
        // limiter at once.
        m_report.rateLimiter().setClock([this] { return m_now; });
    }

    // Declared ahead of m_report, so it is destroyed after the report whose clock reads it.
    std::chrono::steady_clock::time_point m_now {std::chrono::hours(10)};
    SyncReport m_report;
};

TEST_F(SyncReportTest, TypeTexts)
{
    EXPECT_EQ(toString(SyncReport::Type(ErrorType::SchemaMissing)), "syncerror:SchemaMissing");
    EXPECT_EQ(toString(SyncReport::Type(InfoType::MissingTreeFile)), "syncinfo:MissingTreeFile");
    EXPECT_EQ(fmt::format("{}", ErrorType::SchemaMissing), "ErrorType::SchemaMissing");
    EXPECT_EQ(fmt::format("{:n}", InfoType::SchemaReupload), "7");
    // Quotes inside the details come out escaped, so the quoted field keeps a clear end.
    EXPECT_EQ(toString(message(ErrorType::SchemaError, "a/b", "say \"x\"")),
              "Message(type=syncerror:SchemaError, path=a/b, time=5, details=\"say \\\"x\\\"\")");
}

TEST_F(SyncReportTest, RateLimitPerKeyAndWindow)
{
    qztest::CategoryLogCapture log("qz.sync.report");
    // Three messages of one key pass within a window; the fourth and fifth are refused.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_report.logReport(message(ErrorType::SchemaMissing, "e/p"))) << i;
    EXPECT_FALSE(m_report.logReport(message(ErrorType::SchemaMissing, "e/p")));
    EXPECT_FALSE(m_report.logReport(message(ErrorType::SchemaMissing, "e/p")));
    const QStringList warnings = log.messages(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 2);
    // The refused message is counted too: three logged and this one make 4. The clock has not
    // moved, hence 0s.
    EXPECT_TRUE(warnings[0].startsWith("Rate limit reached for [syncerror:SchemaMissing, e/p] "
                                       "(4 msg in last 0s), unable to log"))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].contains("(5 msg in last"));
    // Another path or type is another key.
    EXPECT_TRUE(m_report.logReport(message(ErrorType::SchemaMissing, "e/q")));
    EXPECT_TRUE(m_report.logReport(message(ErrorType::SchemaError, "e/p")));

    // Just over an hour ends the window. The one info line names the key that is logged again; the
    // other two keys are as old but get no line.
    m_now += std::chrono::seconds(3601);
    EXPECT_TRUE(m_report.logReport(message(ErrorType::SchemaMissing, "e/p")));
    EXPECT_EQ(log.messages(QtInfoMsg),
              QStringList {"Rate limit expired for [syncerror:SchemaMissing, e/p]"});
}

TEST_F(SyncReportTest, ExemptionsLeaveNoHistory)
{
    // The first and last are exempt by their type. The middle two are so by their path, since
    // SchemaMissing on "e/p" is limited in the test above.
    const std::vector<Msg> exempt
        = {message(ErrorType::SchemaDowngrade, "e/p"), message(ErrorType::SchemaMissing, ".tree"),
           message(ErrorType::SchemaMissing, "."), message(InfoType::SchemaVersionUpgraded, "e/p")};
    for (const Msg &msg : exempt) {
        // Five tries go beyond the three that a limited key is allowed.
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(m_report.rateLimiter().add(msg)) << toString(msg);
    }
    EXPECT_EQ(m_report.rateLimiter().historySize(), 0u);
}

TEST_F(SyncReportTest, MessageAndHistoryLimits)
{
    // Each number is a key of its own, so the rate limit stays out of the way and only the message
    // limit is reached.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(m_report.logReport(message(ErrorType::SchemaError, QByteArray::number(i))));
    qztest::CategoryLogCapture log("qz.sync.report");
    EXPECT_FALSE(m_report.logReport(message(ErrorType::SchemaError, "x")));
    EXPECT_TRUE(log.messages(QtWarningMsg)[0].startsWith("Message limit reached, unable to log"));

    SyncReport::RateLimiter &limiter = m_report.rateLimiter();
    // The refused "x" has entered the history as well: 100 keys, "x" and these 399 make 500.
    for (int i = 100; i < 499; ++i) {
        // Each step gives the new key a later window, which leaves the first hundred as the
        // earliest.
        m_now += std::chrono::milliseconds(1);
        limiter.add(message(ErrorType::SchemaError, QByteArray::number(i)));
    }
    EXPECT_EQ(limiter.historySize(), 500u);
    m_now += std::chrono::milliseconds(1);
    // Key "0" has been used once so far. Had its window stayed, only two of the three adds at the
    // end would pass.
    limiter.add(message(ErrorType::SchemaError, "new"));
    EXPECT_EQ(limiter.historySize(), 500u);
    // The earliest window (key "0", among the first hundred, all at the same time) went: it
    // starts a new window and is taken again three times.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.add(message(ErrorType::SchemaError, "0")));
}

TEST_F(SyncReportTest, DisabledAndSending)
{
    qztest::CategoryLogCapture log("qz.sync.report", true);
    // The report is enabled from the start, so enabling it again logs nothing.
    m_report.setEnabled(true);
    EXPECT_TRUE(log.messages().empty());
    m_report.sendReports({});
    EXPECT_EQ(log.messages(), std::vector<QString> {"No error messages to send"});

    // One message is held before disabling, so the empty list afterwards shows that disabling
    // drops it.
    ASSERT_TRUE(m_report.logReport(message(ErrorType::SchemaError, "e")));
    m_report.setEnabled(false);
    EXPECT_TRUE(m_report.messages().empty());
    EXPECT_FALSE(m_report.logReport(message(ErrorType::SchemaError, "e")));
    EXPECT_TRUE(log.messages().back().startsWith("Sync reporter is disabled, skipping log of"));
}

// Details go to the cloud: nothing of where the library lies, whose machine it is, or a
// credential may remain.
TEST(SyncReportDetail, CleanedOfLocalPathsAndSecrets)
{
    const QString home = QDir::homePath();
    const QString user = qEnvironmentVariable("USER");
    const struct
    {
        const char *name;
        QString detail;
        QString expected;
    } rows[] = {
        {"library path", "/srv/lib/abc/p.qz: bad header", "abc/p.qz: bad header"},
        {"library folder itself", "scan of /srv/lib failed", "scan of <library> failed"},
        {"home", "open " + home + "/x failed", "open ~/x failed"},
        {"other absolute path", "cannot open '/var/tmp/q/file.bin'", "cannot open 'file.bin'"},
        {"authorization header", "Authorization: Bearer abc.def\nnext",
         "Authorization: <removed>\nnext"},
        {"bearer", "sent Bearer abc.def", "sent Bearer <removed>"},
        {"cookie", "Cookie=a=b; c=d", "Cookie=<removed>"},
        {"token value", "token=s3cr3t rest", "token=<removed> rest"},
        {"plain text", "Hash mismatch 3 != 4", "Hash mismatch 3 != 4"},
    };
    for (const auto &row : rows) {
        // The library is passed with a trailing slash, yet the row with the bare folder must be
        // recognised too.
        const QString clean = SyncReport::cleanDetail(row.detail, "/srv/lib/");
        EXPECT_EQ(clean, row.expected) << row.name;
        // USER may be unset, and every string contains the empty one. A very short name could also
        // turn up by chance, as "ab" would in "abc/p.qz".
        if (user.size() >= 3) {
            EXPECT_FALSE(clean.contains(user)) << row.name;
        }
    }
}

TEST(SyncReportDeathTest, ConfigChecked)
{
    // Only maxEntries departs from the engine's configuration, so the death can be put down to
    // that one value.
    SyncReport::Config config = SyncReport::engineConfig();
    config.maxEntries = 0;
    EXPECT_DEATH(SyncReport(nullptr, config), "config.maxEntries > 0");
}

} // namespace
