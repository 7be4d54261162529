#pragma once

// Devices of one account on one machine, as a person sets them up: one local cloud started by
// itself, and the program started through tools/run in homes that share it, each paired
// with a code of its own. The test keeps a device of its own in the same account, whose
// token sets the service's faults for the account's every device.

#include "localcloud/testing/faults.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"

#include "testsupport/fixtures.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace windowtest {

// In the window of a signed-in program, as the committed pictures show them: the Account
// menu (which names the account above its items), its "Settings" and "Log out", and the
// logout confirmation's "OK".
inline const QPoint kRoadAccountMenu(261, 19);
inline const QPoint kRoadSettingsItem(254, 139);
inline const QPoint kRoadLogOutItem(253, 179);
inline const QPoint kRoadLogOutConfirmButton(473, 505);

// How often the program's log holds a line since it started, or after its first `from` bytes.
inline size_t linesLogged(RoadSession &session, const std::string &line, size_t from = 0)
{
    const std::string text = session.output();
    size_t count = 0;
    for (size_t at = text.find(line, from); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

// Where the log first tells a run's last status after its first `from` bytes, npos if
// nowhere yet.
inline size_t finalStatusAfter(const std::string &output, size_t from)
{
    const std::string line = "Got sync status: ";
    for (size_t at = output.find(line, from); at != std::string::npos;
         at = output.find(line, at + 1)) {
        if (output.compare(at + line.size(), 7, "Syncing") != 0)
            return at;
    }
    return std::string::npos;
}

// Whether the cloud keeps a blob with the bytes of each of the files: a success after an
// edit may be that of a run that began before the edit was stored, the blob is the edit.
inline bool cloudHoldsFiles(const QString &cloudData, const QStringList &files)
{
    if (files.isEmpty())
        return false;
    QSet<QByteArray> blobs;
    QDirIterator it(cloudData + QStringLiteral("/blobs"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile blob(it.next());
        if (blob.open(QIODevice::ReadOnly))
            blobs.insert(blob.readAll());
    }
    return std::all_of(files.begin(), files.end(), [&](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && blobs.contains(file.readAll());
    });
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The id of the entry of that name once the program has stored it.
inline QString waitForEntry(RoadSession &session, const QString &name)
{
    QString id;
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            id = storedEntryId(session.root(), name);
            return !id.isEmpty();
        },
        120000))
        << "no entry " << name.toStdString() << "\n"
        << session.output();
    return id;
}

class RoadSync : public ::testing::Test
{
protected:
    // The cloud that every home uses, with its data in a folder of its own.
    bool startCloud(const QStringList &arguments = {})
    {
        localcloud::testing::ServerOptions options;
        options.dataFolder = cloudHome.path() + QStringLiteral("/localcloud");
        options.extraArguments = arguments;
        if (!cloud.start(options)) {
            ADD_FAILURE() << cloud.errorString().toStdString();
            return false;
        }
        shared = SharedCloud {cloud.port(), cloud.dataFolder()};
        return true;
    }

    // Started and paired, with a log that tells every run's statuses, which tests wait for.
    static bool startTellingRuns(RoadSession &session)
    {
        session.setEnvironment(QStringLiteral("QT_LOGGING_RULES"),
                               QStringLiteral("qz.network.document.sync.debug=true"));
        return session.start() && session.pair();
    }

    // So, with the first run over; a failed run is tried again only after ten minutes, so
    // that what the window says of it can be looked at first.
    static bool startWithLateRetries(RoadSession &session)
    {
        session.setEnvironment(QStringLiteral("SYNC_RETRY_FIRST_MS"), QStringLiteral("600000"));
        return startTellingRuns(session)
            && windowtest::waitFor(
                   [&] { return linesLogged(session, "Got sync status: Success") > 0; }, 60000);
    }

    // Pairs the test's own device on first use.
    bool pairTestDevice()
    {
        if (!https) {
            https = std::make_unique<localcloud::testing::HttpsClient>(cloud.url(),
                                                                       cloud.sslConfiguration());
            faultDevice = localcloud::testing::pairDevice(
                cloud, *https, QUuid::createUuid().toString(QUuid::WithoutBraces));
        }
        if (faultDevice.userToken.isEmpty()) {
            ADD_FAILURE() << "the test's device did not pair";
            return false;
        }
        return true;
    }

    bool setFault(const QJsonObject &fault)
    {
        if (!pairTestDevice())
            return false;
        const auto reply = localcloud::testing::setFault(*https, faultDevice.userToken, fault);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return reply.status == 200;
    }

    // Whether the account's root, as the cloud answers it now, names the document with each
    // of the files as they are on disk. A run puts its blobs up before its root, so the blobs
    // alone may be those of a run still under way, which a logout would end before the cloud
    // names them.
    bool cloudRootNames(const QString &documentId, const QStringList &files)
    {
        if (files.isEmpty() || !pairTestDevice())
            return false;
        auto headers = localcloud::testing::HttpsClient::bearer(faultDevice.userToken);
        using Header = std::pair<QByteArray, QByteArray>;
        headers.append(Header("qz-sync-id", QUuid::createUuid().toByteArray(QUuid::WithoutBraces)));
        headers.append(Header("qz-batch-number", "1"));
        headers.append(Header("qz-filename", "roothash"));
        const auto reply = https->get(QStringLiteral("/sync/v4/root"), headers);
        if (reply.status != 200)
            return false;
        const QByteArray rootHash
            = QJsonDocument::fromJson(reply.body).object().value("hash").toString().toLatin1();
        // A line of an index names its child first and the child's id third.
        QByteArray documentIndex;
        for (const QByteArray &line : blob(rootHash).split('\n')) {
            const QList<QByteArray> fields = line.split(':');
            if (fields.size() > 2 && fields[2] == documentId.toLatin1())
                documentIndex = blob(fields[0]);
        }
        QSet<QByteArray> named;
        for (const QByteArray &line : documentIndex.split('\n'))
            named.insert(line.split(':').first());
        return std::all_of(files.begin(), files.end(), [&](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly)
                && named.contains(
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        });
    }

    // The stored bytes of a blob of the cloud, in whichever account's folder they lie.
    QByteArray blob(const QByteArray &name) const
    {
        if (name.size() < 2)
            return {};
        const QDir blobs(cloud.dataFolder() + QStringLiteral("/blobs"));
        for (const QString &account : blobs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile file(blobs.filePath(account + u'/' + QLatin1String(name.first(2)) + u'/'
                                      + QLatin1String(name)));
            if (file.open(QIODevice::ReadOnly))
                return file.readAll();
        }
        return {};
    }

    qztest::TempDir cloudHome;
    qztest::TempDir firstHome;
    qztest::TempDir secondHome;
    localcloud::testing::Server cloud;
    std::optional<SharedCloud> shared;
    std::unique_ptr<localcloud::testing::HttpsClient> https;
    localcloud::testing::PairedDevice faultDevice;
    // The page reader reads through it.
    FileSystem fileSystem;
    XInput x;
};

} // namespace windowtest
