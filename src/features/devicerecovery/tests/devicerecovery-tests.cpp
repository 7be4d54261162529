#include "devicerecovery/devicerecovery-json-parser.h"
#include "devicerecovery/devicerecovery.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pefm::libs::recovery::DeviceRecovery;

// A stand-in recovery program: a shell script that prints what the test gives it.
QString writeFakeRecovery(const qztest::TempDir &dir, const QByteArray &body)
{
    const QString path = dir.writeFile(QStringLiteral("qz_recover"), "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray statusLine(const char *command, const char *status, const char *extra = "")
{
    return QByteArray(R"({"level":"INFO","fields":{"command":")") + command + R"(","status":")"
        + status + "\"" + extra + "}}";
}

struct ParseRow
{
    std::string name;
    std::string text;
    bool parsed;
    std::string error;
};

TEST(RecoveryTrace, FindsOneObjectPerLine)
{
    const std::vector<ParseRow> rows = {
        {"object with text around it", "log: {\"a\": 1} done", true, {}},
        {"array around an object", "[{\"a\": 1}]", true, {}},
        {"empty", "", false, "Type::Empty with message 'Object to parse is empty'"},
        {"no braces", "plain text", false,
         "Type::Json with message 'Json trace message start and end char not found'"},
        {"closing before opening", "} {", false,
         "Type::Json with message 'Json trace message start and end char not found'"},
        {"two objects", "{\"a\": 1} {\"b\": 2}", false,
         "Type::Json with message 'Error parsing Json document'"},
    };
    for (const ParseRow &row : rows) {
        SCOPED_TRACE(row.name + ": " + row.text);
        const auto result = pefm::libs::recovery::parseRecoveryOutput(row.text);
        EXPECT_EQ(bool(result), row.parsed);
        if (!result) {
            EXPECT_EQ(result.unwrap_error_as().text(), row.error);
        }
    }
}

struct StatusRow
{
    std::string name;
    QByteArray line;
    DeviceRecovery::Result result;
    double progress;
    QString task;
};

TEST(RecoveryTrace, ReadsTheStatusOfTheExpectedCommand)
{
    const std::vector<StatusRow> rows = {
        {"progress and task",
         statusLine("restore", "RUNNING", R"(,"progress":42.5,"task":"flash")"),
         DeviceRecovery::PENDING, 42.5, QStringLiteral("flash")},
        {"ok", statusLine("restore", "OK"), DeviceRecovery::OK, -1, {}},
        {"lower-case ok", statusLine("restore", "ok"), DeviceRecovery::PENDING, -1, {}},
        {"fail", statusLine("restore", "FAIL"), DeviceRecovery::FAIL, -1, {}},
        {"progress as text",
         statusLine("restore", "X", R"(,"progress":"10")"),
         DeviceRecovery::PENDING,
         -1,
         {}},
        {"another command", statusLine("reset", "OK"), DeviceRecovery::UNEXPECTED_MESSAGE, -1, {}},
        {"no fields", R"({"message":"hello"})", DeviceRecovery::UNEXPECTED_MESSAGE, -1, {}},
    };
    for (const StatusRow &row : rows) {
        SCOPED_TRACE(row.name + ": " + row.line.toStdString());
        const auto message = pefm::libs::recovery::parseRecoveryOutput(row.line.toStdString());
        ASSERT_TRUE(message);
        const auto status = pefm::libs::recovery::parseRecoveryStatus(message.unwrap_as(),
                                                                      QStringLiteral("restore"));
        EXPECT_EQ(status.result, row.result);
        EXPECT_EQ(status.progress, row.progress);
        EXPECT_EQ(status.task, row.task);
    }
}

struct RunRow
{
    std::string name;
    QByteArray script;
    DeviceRecovery::Result result;
    double progress;
    QString lastTask;
};

TEST(DeviceRecovery, FollowsTheTraceOfARestore)
{
    const std::vector<RunRow> rows = {
        // Two lines in one write, the last one the final OK.
        {"two lines in one write",
         "printf '%s\\n%s\\n' '"
             + statusLine("restore", "RUNNING", R"(,"progress":50,"task":"boot")") + "' '"
             + statusLine("restore", "OK", R"(,"progress":100)") + "'\n",
         DeviceRecovery::OK, 100, QStringLiteral("boot")},
        {"a line split across writes",
         "printf '%s' '" + statusLine("restore", "RUNNING", R"(,"progress":30)").left(40)
             + "'\nsleep 0.2\nprintf '%s\\n' '"
             + statusLine("restore", "RUNNING", R"(,"progress":30)").mid(40) + "'\n",
         DeviceRecovery::PENDING, 30, {}},
        {"surrounding blanks and a carriage return",
         "printf '  %s\\r\\n' '" + statusLine("restore", "FAIL") + "'\n",
         DeviceRecovery::FAIL,
         0,
         {}},
        {"no status, exit 0", "exit 0\n", DeviceRecovery::PENDING, 0, {}},
    };
    for (const RunRow &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        DeviceRecovery recovery(writeFakeRecovery(dir, row.script), nullptr);
        QSignalSpy finished(&recovery, &DeviceRecovery::recoveryFinished);
        recovery.startRecovery(true);
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(recovery.recoveryResult(), row.result);
        EXPECT_EQ(recovery.progress(), row.progress);
        EXPECT_EQ(recovery.lastTask(), row.lastTask);
    }
}

// A second discovery that fails must not show the first one's success.
TEST(DeviceRecovery, EachRunStartsFromPendingResults)
{
    qztest::TempDir dir;
    const QString marker = dir.filePath(QStringLiteral("second-run"));
    const QByteArray script = "if [ -e '" + marker.toUtf8() + "' ]; then exit 3; fi\ntouch '"
        + marker.toUtf8() + "'\nprintf '%s\\n' '" + statusLine("discover-device", "OK") + "'\n";
    DeviceRecovery recovery(writeFakeRecovery(dir, script), nullptr);
    QSignalSpy finished(&recovery, &DeviceRecovery::discoverDeviceFinished);

    recovery.discoverDevice();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(recovery.discoverDeviceResult(), DeviceRecovery::OK);

    recovery.discoverDevice();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(recovery.discoverDeviceResult(), DeviceRecovery::PENDING);
}

TEST(DeviceRecovery, AMissingProgramEndsTheRunWithAWarning)
{
    qztest::TempDir dir;
    DeviceRecovery recovery(dir.filePath(QStringLiteral("absent")), nullptr);
    QSignalSpy finished(&recovery, &DeviceRecovery::recoveryFinished);
    qztest::CategoryLogCapture log("qz.recovery");
    recovery.startRecovery(false);
    ASSERT_TRUE(finished.size() == 1 || finished.wait(10000));
    EXPECT_EQ(recovery.recoveryResult(), DeviceRecovery::PENDING);
    ASSERT_FALSE(log.records().empty());
    EXPECT_TRUE(log.records().back().message.startsWith(
        QStringLiteral("startRecovery: Recovery process returned error value: ")));
}

} // namespace
