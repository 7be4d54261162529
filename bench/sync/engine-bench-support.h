#pragma once

// What the engine's benchmarks against the local cloud share: notebooks of three files, one
// cloud holding one account, its devices with their own engine, and the count of the sync
// requests the service answered, from its log.

#include "sync_core/synchronizer.h"

#include "filesystem/file-system.h"
#include "http/client.h"
#include "http/manager.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"
#include "token-provider.h"
#include "user/iuserid.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace syncbench {

using namespace qzsync;

class Owner : public pefm::libs::user::IUserId
{
public:
    std::string userId() const override { return "auth0|bench"; }
};

// A notebook of three files of about 1 KiB, 2 KiB and 3 KiB whose contents are as varied as a
// real library's: each document's metadata, content and page are its own, except that one
// document in ten has the same blank page and one in twenty the same content as a template
// gives it, so that many paths of the library share one hash.
inline void writeDocument(const QString &root, int n)
{
    const QString id = QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-%1").arg(n, 12, 10, QChar(u'0'));
    const auto write = [&root](const QString &name, const QByteArray &contents) {
        QDir().mkpath(QFileInfo(root + u'/' + name).absolutePath());
        QFile file(root + u'/' + name);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
    };
    write(id + ".metadata",
          QStringLiteral(R"({"type":"DocumentType","visibleName":"note %1"})").arg(n).toUtf8()
              + QByteArray(900, ' '));
    const QByteArray pages = n % 20 == 0 ? QByteArray("[]") : id.toUtf8();
    write(id + ".content",
          R"({"fileType":"notebook","pages":")" + pages + R"("})" + QByteArray(2000, ' '));
    QByteArray page(3000, '\0');
    if (n % 10 != 0) {
        // A linear congruential sequence seeded by the document: no two documents alike.
        quint32 x = 2654435761u * static_cast<quint32>(n);
        for (char &byte : page) {
            x = x * 1664525u + 1013904223u;
            byte = static_cast<char>(x >> 24);
        }
    }
    write(id + "/page-0.qz", page);
}

struct Account
{
    QByteArray token;
    std::unique_ptr<http::Manager> manager;
    std::unique_ptr<http::Client> client;
    std::unique_ptr<Synchronizer> engine;
    Status status = Status::Syncing;
    bool ended = false;
};

// One local cloud, which holds one account: every device paired with it shares its library.
struct Cloud
{
    bool start()
    {
        // The service logs every sync request it answers: the requests a sync sends.
        qputenv("QT_LOGGING_RULES", "qz.localcloud.sync.debug=true");
        const bool started = server.start();
        qunsetenv("QT_LOGGING_RULES");
        if (!started) {
            error = server.errorString();
            return false;
        }
        https = std::make_unique<localcloud::testing::HttpsClient>(server.url(),
                                                                   server.sslConfiguration());
        return true;
    }

    // The request layers made from now on talk to this cloud.
    void pointAt() const
    {
        QSettings settings;
        settings.setValue("ServiceEnvironment", "Localhost");
        settings.setValue("Network/LocalhostAddress",
                          QStringLiteral("127.0.0.1:%1").arg(server.port()));
        settings.setValue("Network/CaBundle", server.certificateAuthorityPath());
    }

    // A new device of the account; its request layer talks to this cloud, whichever cloud
    // another benchmark pointed the settings at last.
    std::unique_ptr<Account> account(const pefm::libs::user::IUserId &owner)
    {
        pointAt();
        auto result = std::make_unique<Account>();
        result->token = localcloud::testing::pairDevice(
                            server, *https, QUuid::createUuid().toString(QUuid::WithoutBraces))
                            .userToken;
        result->manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
        result->manager->setAuthProvider(std::make_unique<TokenProvider>(result->token));
        result->client = result->manager->createClient(QZ_HTTP_CALLER);
        result->engine = std::make_unique<Synchronizer>(*result->client, owner, SyncMode::Sync1_5);
        result->engine->setProtocolFlag(uint(ProtocolFlag::Full));
        Account *raw = result.get();
        QObject::connect(raw->engine.get(), &Synchronizer::syncStatusChanged,
                         [raw](Status status, const QString &) {
                             raw->status = status;
                             raw->ended = status != Status::Syncing;
                         });
        return result;
    }

    // The paths of the sync requests that the service answered since the last call, in order.
    QList<QByteArray> requestPathsSince()
    {
        QList<QByteArray> paths;
        int total = 0;
        for (const QByteArray &line : server.log().split('\n')) {
            // Lines of the category that are not a request's are left out.
            if (!line.contains("qz.localcloud.sync") || line.contains("at library generation"))
                continue;
            if (++total <= m_seen)
                continue;
            const qsizetype arrow = line.lastIndexOf(" -> ");
            const qsizetype start = line.lastIndexOf(' ', arrow - 1) + 1;
            paths.append(line.mid(start, arrow - start));
        }
        m_seen = total;
        return paths;
    }
    int requestsSince() { return static_cast<int>(requestPathsSince().size()); }

    localcloud::testing::Server server;
    std::unique_ptr<localcloud::testing::HttpsClient> https;
    QString error;

private:
    int m_seen = 0;
};

struct Setup
{
    Setup()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
        // The engine locks documents by their ids in the application's data folder, which is
        // the same for every process of one benchmark; the documents written here have the
        // same ids in every run, so that a second run at the same moment (two CI runs on one
        // machine) held the first one's documents, and its devices synced without them.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        if (!cloud.start())
            error = cloud.error;
        cloud.pointAt();
    }

    static Status sync(Account &account, const QString &library)
    {
        account.ended = false;
        account.engine->execute(library, ExecuteRequest {});
        // Given a time limit, processEvents drops WaitForMoreEvents and spins: this thread
        // would take a core from the cloud and the engine's writer while it waits. The timer
        // only makes sure the condition is looked at again now and then.
        QTimer tick;
        tick.start(20);
        while (!account.ended || !account.engine->isReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return account.status;
    }

    // A folder that nothing in this process has used yet. Each repetition calls the
    // benchmark's function anew: a count of the function's own started again at the same
    // names, and the second device of a later repetition found the first one's library in
    // place and synced, with nothing left to download, while the row still looked whole.
    QString newFolder(const QString &name)
    {
        return dir.filePath(QStringLiteral("%1-%2").arg(name).arg(++m_folders));
    }

    FileSystem fileSystem;
    QTemporaryDir dir;
    Owner owner;
    Cloud cloud;
    QString error;

private:
    int m_folders = 0;
};

inline Setup &setup()
{
    static Setup instance;
    return instance;
}

inline qint64 folderBytes(const QString &root)
{
    qint64 bytes = 0;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

} // namespace syncbench
