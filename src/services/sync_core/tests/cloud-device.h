#pragma once

// One device of an account for whole syncs against the local cloud: a library folder synced
// by its own engine, request manager and client.

#include "sync_core/synchronizer.h"

#include "http/client.h"
#include "http/manager.h"
#include "localcloud/testing/pairing.h"

#include "fakes/fake-auth-provider.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cloudsynctest {

using namespace qzsync;

class UserIdStub : public pefm::libs::user::IUserId
{
public:
    std::string userId() const override { return "auth0|owner"; }
};

// How long a sync may take: a few seconds on an idle machine, several times that on one
// busy with other builds, where the suite's tests run behind them.
constexpr int kSyncTimeoutMs = 180000;

struct Device
{
    // root: the library folder; empty for a temporary one of its own.
    Device(localcloud::testing::PairedDevice paired, const UserIdStub &user,
           SyncMode mode = SyncMode::Sync1_5, const QString &root = {})
        : paired(paired), root(root.isEmpty() ? library.path() : root)
    {
        manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
        auto provider = std::make_unique<httptest::FakeAuthProvider>();
        provider->setToken(paired.userToken);
        manager->setAuthProvider(std::move(provider));
        client = manager->createClient(QZ_HTTP_CALLER);
        engine = std::make_unique<Synchronizer>(*client, user, mode);
        engine->setProtocolFlag(uint(ProtocolFlag::Full));
        QObject::connect(engine.get(), &Synchronizer::syncStatusChanged,
                         [this](Status status, const QString &detail) {
                             statuses.push_back(status);
                             details.push_back(detail);
                         });
        QObject::connect(engine.get(), &Synchronizer::stateTransition,
                         [this](State, State to) { transitions.push_back(to); });
    }
    ~Device()
    {
        if (!stop()) {
            // Destroying an engine mid-batch is a fatal check of its own, which would end
            // every test after this one: it goes on alone, with nothing left to tell.
            QObject::disconnect(engine.get(), nullptr, nullptr, nullptr);
            (void)engine.release();
            (void)client.release();
            (void)manager.release();
            return;
        }
        engine.reset();
        client.reset();
        manager.reset();
    }

    // Asks for a sync, of the whole library unless the request names entries; done() tells
    // when its result is in.
    void start(const ExecuteRequest &request = {})
    {
        statuses.clear();
        details.clear();
        transitions.clear();
        engine->execute(root, request);
    }
    bool done() const
    {
        return !statuses.empty() && statuses.back() != Status::Syncing && engine->isReady();
    }
    Status result() const { return statuses.empty() ? Status::Syncing : statuses.back(); }

    // Runs the event loop until the sync has its result, for at most the given time.
    bool waitUntilDone(int timeoutMs = kSyncTimeoutMs) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::processEvents();
        return done();
    }

    // Runs one sync of the whole library until the engine reports its result. One that has
    // not ended in time fails the test and is stopped, so that the test goes on to its end.
    Status sync(const ExecuteRequest &request = {}, int timeoutMs = kSyncTimeoutMs)
    {
        start(request);
        if (!waitUntilDone(timeoutMs)) {
            ADD_FAILURE() << "the sync has not ended after " << timeoutMs / 1000
                          << " s; stopping it in state " << fmt::format("{}", engine->state());
            stop();
        }
        return result();
    }

    // Aborts a running sync and waits for the engine to be ready; false when it is not.
    bool stop()
    {
        if (!engine || engine->isReady())
            return true;
        engine->requestAbortAndCleanup();
        QDeadlineTimer deadline(kSyncTimeoutMs);
        while (!engine->isReady() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (engine->isReady())
            return true;
        ADD_FAILURE() << "the engine has not stopped " << kSyncTimeoutMs / 1000
                      << " s after it was asked to, in state "
                      << fmt::format("{}", engine->state());
        return false;
    }

    int count(State state) const
    {
        return static_cast<int>(std::count(transitions.begin(), transitions.end(), state));
    }

    localcloud::testing::PairedDevice paired;
    qztest::TempDir library;
    QString root;
    std::unique_ptr<http::Manager> manager;
    std::unique_ptr<http::Client> client;
    std::unique_ptr<Synchronizer> engine;
    std::vector<Status> statuses;
    std::vector<QString> details;
    std::vector<State> transitions;
};

// The engine's values that its queued signals carry.
inline void registerSyncTypes()
{
    qRegisterMetaType<qzsync::Status>();
    qRegisterMetaType<qzsync::State>();
}

// Another device of the account that `cloud` knows, with its own token.
inline localcloud::testing::PairedDevice pairAnotherDevice(localcloud::testing::Server &cloud,
                                                           localcloud::testing::HttpsClient &https)
{
    auto paired = localcloud::testing::pairDevice(
        cloud, https, QUuid::createUuid().toString(QUuid::WithoutBraces));
    EXPECT_FALSE(paired.userToken.isEmpty());
    return paired;
}

// The file's bytes; empty when it can't be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The id of the document that writeDocument writes for the number.
inline QString notebookId(int n)
{
    return QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-%1").arg(n, 12, 10, QChar(u'0'));
}

// A notebook with its describing files and a few page files; returns its id.
inline QString writeDocument(qztest::TempDir &library, int n, int pages)
{
    const QString id = notebookId(n);
    library.writeFile(
        id + ".metadata",
        QStringLiteral(R"({"type":"DocumentType","visibleName":"note %1"})").arg(n).toUtf8());
    library.writeFile(id + ".content", R"({"fileType":"notebook"})");
    for (int p = 0; p < pages; ++p) {
        QByteArray page(3000 + 700 * p, Qt::Uninitialized);
        for (int i = 0; i < page.size(); ++i)
            page[i] = static_cast<char>((i * (n + 3) + p) & 0xff);
        library.writeFile(id + QStringLiteral("/page-%1.qz").arg(p), page);
    }
    return id;
}

inline constexpr qint64 kMiB = 1024 * 1024;

// A PDF document of one file of `size` bytes; returns its id.
inline QString writePdfDocument(qztest::TempDir &library, int n, qint64 size)
{
    const QString id = QStringLiteral("7b1c2d3e-4f50-4a6b-9c7d-%1").arg(n, 12, 10, QChar(u'0'));
    library.writeFile(
        id + ".metadata",
        QStringLiteral(R"({"type":"DocumentType","visibleName":"big %1"})").arg(n).toUtf8());
    library.writeFile(id + ".content", R"({"fileType":"pdf"})");
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4093 + n) & 0xff);
    library.writeFile(id + ".pdf", bytes);
    return id;
}

// The synced files of a library, relative path to contents; the engine's own files left out.
inline std::map<QString, QByteArray> libraryFiles(const QString &root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        if (relative.startsWith(u'.') || relative.endsWith(u".dirty"))
            continue;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files[relative] = file.readAll();
    }
    return files;
}

inline std::string describe(const Device &device)
{
    std::string text;
    for (std::size_t i = 0; i < device.statuses.size(); ++i)
        text += fmt::format("{} {:?}; ", device.statuses[i], device.details[i].toStdString());
    return text;
}

// A document that a device syncs once another holder let it go comes without a request: the
// other device syncs until the file is in its library, for at most a sync's time, and the
// first one is then waited for until its engine is ready. Empty when the file came.
inline std::string awaitReleasedDocument(Device &first, Device &other, const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    bool arrived = false;
    while (!arrived && clock.elapsed() < kSyncTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (other.sync() == Status::Success)
            arrived = libraryFiles(other.library.path()).contains(path);
    }
    if (!arrived)
        return fmt::format("the document released {} ms ago is not in the cloud; first device: {}",
                           clock.elapsed(), describe(first));
    while (!first.engine->isReady() && clock.elapsed() < 2 * kSyncTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return {};
}

} // namespace cloudsynctest
