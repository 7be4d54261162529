#pragma once

// The service on the wire as a plain command-line client sees it: curl with the service's
// authority, the response heads dumped before the body.

#include "pairing.h"

#include "testsupport/helper-process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include <sys/types.h>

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
        return run(QStringLiteral("curl"),
                   curlArguments(server.certificateAuthorityPath(), trust) + arguments);
    }

    // As another user of the machine, whose process the service tells apart from this one's:
    // the authority is copied to where that user may read it.
    CurlRun curlAs(uid_t user, const QStringList &arguments)
    {
        if (!m_sharedAuthority) {
            m_sharedAuthority = std::make_unique<QTemporaryDir>();
            const QString copy = m_sharedAuthority->filePath(QStringLiteral("authority.pem"));
            QFile::copy(server.certificateAuthorityPath(), copy);
            QFile::setPermissions(m_sharedAuthority->path(),
                                  QFile::permissions(m_sharedAuthority->path()) | QFile::ReadOther
                                      | QFile::ExeOther);
            QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ReadOther);
        }
        const QString id = QString::number(user);
        return run(
            QStringLiteral("setpriv"),
            QStringList {"--reuid", id, "--regid", id, "--clear-groups", "curl"}
                + curlArguments(m_sharedAuthority->filePath(QStringLiteral("authority.pem")), true)
                + arguments);
    }

    static QStringList curlArguments(const QString &authority, bool trust)
    {
        QStringList all {"--silent", "--show-error", "--dump-header", "-", "--max-time", "20"};
        if (trust)
            all << "--cacert" << authority;
        return all;
    }

    static CurlRun run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        qztest::tieToTest(process);
        process.start(program, arguments);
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

private:
    std::unique_ptr<QTemporaryDir> m_sharedAuthority;
};

} // namespace lctest
