/*
 * Gives the backend tests a transport of either kind, a wait that keeps the event loop running,
 * and a whole exchange whose results end up in one Outcome. runExchange sends the request and
 * waits until the reply handler marks the outcome as completed or the time is up. BackendTest
 * stores the test authority's certificate in a file and names that file in the settings while a
 * test runs; the authority itself is shared by the whole test program.
 */
#include "backends/backend-fixture.h"

#include "http/curl-backend.h"
#include "http/qt-backend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QTimer>

namespace httptest {

std::string backendName(BackendKind kind)
{
    return kind == BackendKind::Qt ? "Qt" : "Curl";
}

// GoogleTest puts this into the test's name, which allows only letters, digits and underscores.
std::string backendParamName(const ::testing::TestParamInfo<BackendKind> &info)
{
    return backendName(info.param);
}

std::unique_ptr<http::Backend> makeBackend(BackendKind kind, http::CacheUsage usage)
{
    if (kind == BackendKind::Qt)
        return std::make_unique<http::qt::Backend>(usage);
    return std::make_unique<http::curl::Backend>(usage);
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // processEvents with a time limit never sleeps: it would keep a core from the server
    // thread the test waits for. The loop sleeps until an event comes, and the timer wakes it
    // for the deadline.
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setObjectName(QLatin1String(kWaitForWakeName));
    // A wake-up every 10 ms means that an expired deadline is noticed about that much late when
    // nothing else happens.
    wake.start(10);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

http::Request makeRequest(http::RequestMethod method, const QUrl &url)
{
    http::Request request(method, url.path().toStdString(), http::AuthMode::None);
    request.setUrl(url);
    return request;
}

Outcome runExchange(http::Backend &backend, const http::Request &request,
                    const ExchangeOptions &options)
{
    // The callbacks share ownership of the outcome, so it lives as long as any of them does.
    auto outcome = std::make_shared<Outcome>();
    std::unique_ptr<http::Backend::Transaction> transaction;
    http::TransferCallbacks callbacks;
    if (options.dataFunction) {
        callbacks.downloadRead = [outcome, leave = options.leaveUnread](http::ReplyReader &reader) {
            ++outcome->dataCalls;
            // With 100 bytes available and 30 to leave, 70 are read; with only 20 available the
            // difference is negative and is raised to 0.
            outcome->streamed += reader.read(std::max<qint64>(0, reader.bytesAvailable() - leave));
        };
    }
    if (options.progressFunction) {
        callbacks.progress
            = [outcome](qint64 done, qint64 total) { outcome->progress.emplace_back(done, total); };
    }
    transaction = backend.sendRequest(
        request,
        [outcome, &transaction](http::Reply &&reply) {
            outcome->completed = true;
            outcome->status = reply.statusCode();
            outcome->error = reply.error();
            outcome->headers = reply.headers();
            outcome->fromCache = reply.fromCache();
            outcome->body = reply.readAll();
            // As the request manager does: the transaction goes inside its completion.
            transaction.reset();
        },
        callbacks);
    outcome->started = transaction != nullptr;
    // The result of the wait is not needed: after a timeout completed is still false, and the test
    // can check that.
    if (outcome->started)
        waitFor([&] { return outcome->completed; }, options.timeoutMs);
    // After a timeout the exchange is still held; it is ended here, before the outcome is copied
    // and while the variable the handler refers to still exists.
    transaction.reset();
    return *outcome;
}

BackendTest::BackendTest()
{
    QCoreApplication::setOrganizationName("corvantine-tests");
    QCoreApplication::setApplicationName("http-tests");
    QFile file(caBundlePath());
    if (file.open(QIODevice::WriteOnly))
        file.write(pki().authority().certificate);
    file.close();
    // This comes after the names are set, because they select the store that a default QSettings
    // writes to.
    QSettings().setValue("Network/CaBundle", caBundlePath());
}

BackendTest::~BackendTest()
{
    QSettings().remove("Network/CaBundle");
}

TestPki &BackendTest::pki()
{
    // Created on first use and kept until the program ends, so certificates issued in different
    // tests come from the same authority.
    static TestPki instance;
    return instance;
}

const Identity &BackendTest::serverIdentity()
{
    static const Identity identity = pki().issueServer();
    return identity;
}

} // namespace httptest
