// Whole sync1_5 batches of the engine against the local cloud: a sync of 2,000 documents in
// which nothing changed (the local tree reused from the previous tree), and the first upload
// of 500 documents to a new account. Beside each, the local cloud's own time for the same
// requests, sent one after another by a plain HTTPS client without the engine.

#include "checksum-helpers.h"
#include "hash.h"
#include "synchronizer.h"

#include "filesystem/file-system.h"
#include "http/client.h"
#include "http/manager.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"
#include "token-provider.h"
#include "user/iauthprovider.h"
#include "user/iuserid.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace qzsync;

using syncbench::TokenProvider;

class Owner : public pefm::libs::user::IUserId
{
public:
    std::string userId() const override { return "auth0|bench"; }
};

// A notebook of three files of about 1 KiB, 2 KiB and 3 KiB.
void writeDocument(const QString &root, int n)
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
    write(id + ".content", R"({"fileType":"notebook"})" + QByteArray(2000, ' '));
    QByteArray page(3000, Qt::Uninitialized);
    for (int i = 0; i < page.size(); ++i)
        page[i] = static_cast<char>((i * (n + 3)) & 0xff);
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

    std::unique_ptr<Account> account(const pefm::libs::user::IUserId &owner)
    {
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

    // The sync requests the service answered since the last call.
    int requestsSince()
    {
        const QByteArray log = server.log();
        // Lines of the category that are not a request's.
        const int other = static_cast<int>(log.count("at library generation"));
        const int total = static_cast<int>(log.count("qz.localcloud.sync")) - other;
        const int since = total - m_seen;
        m_seen = total;
        return since;
    }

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
        if (!cloud.start())
            error = cloud.error;
        cloud.pointAt();
    }

    static Status sync(Account &account, const QString &library)
    {
        account.ended = false;
        account.engine->execute(library, ExecuteRequest {});
        while (!account.ended || !account.engine->isReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return account.status;
    }

    FileSystem fileSystem;
    QTemporaryDir dir;
    Owner owner;
    Cloud cloud;
    QString error;
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

constexpr int kUnchangedDocuments = 2000;
constexpr int kUploadedDocuments = 500;

// The account whose library of 2,000 documents is in the cloud already; null on failure.
Account *unchangedAccount()
{
    Setup &s = setup();
    static std::unique_ptr<Account> account = [&s] {
        auto created = s.cloud.account(s.owner);
        const QString library = s.dir.filePath("unchanged");
        for (int n = 1; n <= kUnchangedDocuments; ++n)
            writeDocument(library, n);
        if (Setup::sync(*created, library) != Status::Success)
            created.reset();
        return created;
    }();
    return account.get();
}

// Requests of one unchanged sync, as the last run of it counted them.
int g_unchangedRequests = 1;

void syncUnchangedLibrary(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    Account *account = unchangedAccount();
    if (!account) {
        state.SkipWithError("the first upload failed");
        return;
    }
    const QString library = s.dir.filePath("unchanged");
    s.cloud.requestsSince();
    int requests = 0;
    for (auto _ : state) {
        if (Setup::sync(*account, library) != Status::Success)
            state.SkipWithError("sync failed");
        requests += s.cloud.requestsSince();
    }
    g_unchangedRequests = std::max<int>(1, requests / static_cast<int>(state.iterations()));
    state.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    state.counters["per_document"] = benchmark::Counter(
        kUnchangedDocuments,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(syncUnchangedLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// As many requests as the unchanged sync sends, all of them the root's (nothing else of an
// unchanged library is asked for), straight to the service.
void cloudUnchangedRequests(benchmark::State &state)
{
    Setup &s = setup();
    Account *account = s.error.isEmpty() ? unchangedAccount() : nullptr;
    if (!account) {
        state.SkipWithError("no service or no library");
        return;
    }
    const auto bearer = localcloud::testing::HttpsClient::bearer(account->token);
    for (auto _ : state) {
        for (int i = 0; i < g_unchangedRequests; ++i) {
            if (s.cloud.https->get("/sync/v4/root", bearer).status != 200)
                state.SkipWithError("no root");
        }
    }
    state.counters["requests"] = g_unchangedRequests;
}
BENCHMARK(cloudUnchangedRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

qint64 folderBytes(const QString &root)
{
    qint64 bytes = 0;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

void firstUploadOf500Documents(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    int requests = 0;
    qint64 bytes = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString library = s.dir.filePath(QStringLiteral("upload-%1").arg(++round));
        for (int n = 1; n <= kUploadedDocuments; ++n)
            writeDocument(library, n);
        bytes += folderBytes(library);
        // A new account each time: a cloud of its own.
        auto cloud = std::make_unique<Cloud>();
        if (!cloud->start()) {
            state.SkipWithError(cloud->error.toStdString().c_str());
            break;
        }
        cloud->pointAt();
        auto account = cloud->account(s.owner);
        cloud->requestsSince();
        state.ResumeTiming();
        if (Setup::sync(*account, library) != Status::Success)
            state.SkipWithError("upload failed");
        state.PauseTiming();
        requests += cloud->requestsSince();
        account.reset();
        cloud.reset();
        state.ResumeTiming();
    }
    state.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    state.counters["bytes"]
        = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(firstUploadOf500Documents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The files' uploads of the first upload, one request per content, straight to the service:
// the bulk of what the engine sends, without its hashing, schemas and root.
void cloudUploadOf500Documents(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    const QString library = s.dir.filePath("replay");
    for (int n = 1; n <= kUploadedDocuments; ++n)
        writeDocument(library, n);
    // Each content once, as the engine sends it.
    std::map<QByteArray, QByteArray> unique;
    QDirIterator it(library, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        const QByteArray contents = file.readAll();
        unique.emplace(hashData(contents).toByteArray(), contents);
    }
    std::vector<QByteArray> files;
    for (const auto &[hash, contents] : unique)
        files.push_back(contents);
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cloud = std::make_unique<Cloud>();
        if (!cloud->start()) {
            state.SkipWithError(cloud->error.toStdString().c_str());
            break;
        }
        const QByteArray token = localcloud::testing::pairDevice(cloud->server, *cloud->https,
                                                                 QStringLiteral("replay"))
                                     .userToken;
        const auto bearer = localcloud::testing::HttpsClient::bearer(token);
        state.ResumeTiming();
        for (const QByteArray &contents : files) {
            auto headers = bearer;
            headers.append(std::pair<QByteArray, QByteArray>(
                "x-goog-hash", "crc32c=" + generateXGoogHash(contents)));
            headers.append(std::pair<QByteArray, QByteArray>("qz-filename", "file"));
            const QString path = QStringLiteral("/sync/v3/files/")
                + QString::fromStdString(hashData(contents).toString());
            if (cloud->https->send("PUT", path, contents, headers).status != 200)
                state.SkipWithError("upload refused");
            bytes += contents.size();
        }
        state.PauseTiming();
        cloud.reset();
        state.ResumeTiming();
    }
    state.counters["requests"] = benchmark::Counter(static_cast<double>(files.size()));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(cloudUploadOf500Documents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
