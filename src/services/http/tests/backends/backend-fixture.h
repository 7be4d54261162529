#pragma once

// What the transports' tests share: one certificate authority for the run, trusted through
// the CA bundle setting, servers on 127.0.0.1, and one exchange run to its end on the
// test's event loop, with everything the functions saw.

#include "fakes/test-pki.h"
#include "fakes/tls-test-server.h"

#include "filesystem/file-system.h"
#include "http/backend.h"
#include "http/reply.h"
#include "http/request.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace httptest {

enum class BackendKind { Qt, Curl };
std::string backendName(BackendKind kind);
std::unique_ptr<http::Backend> makeBackend(BackendKind kind,
                                           http::CacheUsage usage = http::CacheUsage::NoDiskCache);

// What one exchange produced; the body is read inside the completion function, the only
// time a Qt reply's body can be read.
struct Outcome
{
    bool started = false;
    bool completed = false;
    std::optional<int> status;
    std::optional<http::Error> error;
    http::ReplyHeaders headers;
    QByteArray body;
    bool fromCache = false;
    // What the data function took, and each progress report.
    QByteArray streamed;
    int dataCalls = 0;
    std::vector<std::pair<qint64, qint64>> progress;
};

struct ExchangeOptions
{
    bool dataFunction = false;
    // The data function leaves this many bytes of each offer unread.
    qint64 leaveUnread = 0;
    bool progressFunction = false;
    int timeoutMs = 20000;
};

Outcome runExchange(http::Backend &backend, const http::Request &request,
                    const ExchangeOptions &options = {});
// Runs the event loop until the condition holds or the time is up; the timer that wakes it
// for the deadline carries this name.
inline constexpr char kWaitForWakeName[] = "httptest-wake";
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);

http::Request makeRequest(http::RequestMethod method, const QUrl &url);

class BackendTest : public ::testing::Test
{
protected:
    BackendTest();
    ~BackendTest() override;

    static TestPki &pki();
    static const Identity &serverIdentity();
    QString caBundlePath() const { return m_dir.filePath("ca.pem"); }

    FileSystem m_fileSystem;
    QTemporaryDir m_dir;
};

// The same cases over both transports.
class BothBackends : public BackendTest, public ::testing::WithParamInterface<BackendKind>
{
protected:
    std::unique_ptr<http::Backend> backend(http::CacheUsage usage = http::CacheUsage::NoDiskCache)
    {
        return makeBackend(GetParam(), usage);
    }
};

std::string backendParamName(const ::testing::TestParamInfo<BackendKind> &info);

} // namespace httptest
