#pragma once

// The service on the wire as a plain command-line client sees it: curl with the service's
// authority, the response heads dumped before the body.

#include "pairing.h"

#include "testsupport/helper-process.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

namespace lctest {

struct CurlRun
{
    int exitCode = -1;
    // The dumped response heads (-D -) followed by the body.
    QByteArray out;
};

class LocalCloudCurl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("curl").isEmpty())
            GTEST_SKIP() << "curl is not installed";
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    }

    CurlRun curl(const QStringList &arguments, bool trust = true)
    {
        QStringList all {"--silent", "--show-error", "--dump-header", "-", "--max-time", "20"};
        if (trust)
            all << "--cacert" << server.certificateAuthorityPath();
        QProcess process;
        qztest::tieToTest(process);
        process.start("curl", all + arguments);
        CurlRun run;
        if (process.waitForFinished(30000)) {
            run.exitCode = process.exitCode();
            run.out = process.readAllStandardOutput();
        }
        return run;
    }

    // A path that may carry a query.
    QString url(const QString &path) const
    {
        const qsizetype query = path.indexOf(u'?');
        QUrl url = server.url(path.left(query));
        if (query >= 0)
            url.setQuery(path.mid(query + 1));
        return url.toString();
    }

    Server server;
};

} // namespace lctest
