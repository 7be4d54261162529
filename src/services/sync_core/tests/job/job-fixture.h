#pragma once

// A request client of the program's own request layer and a job whose request and reply
// handling the test chooses, for the job base, the worker and the jobs built on them.

#include "sync_core/job/network-job.h"

#include "http/client.h"
#include "http/manager.h"
#include "http/reply.h"

#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/server.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace synctest {

class ProbeJob : public qzsync::NetworkJob
{
public:
    ProbeJob(http::Client *client, qzsync::RequestContext context, QByteArray hash,
             std::string endpoint = "/sync/v3/files/probe")
        : NetworkJob(client, std::move(context), hash), m_endpoint(std::move(endpoint))
    { }

    entry::file::Path path() const override { return entry::file::Path("probe.content"); }
    qint64 bytesTotal() const override { return 42; }
    std::string endpoint() const override { return m_endpoint; }

    // When set, makeRequest fails with it.
    std::optional<Failure> requestFailure;
    // When set, the request is kept instead of sent.
    bool hold = false;
    std::vector<http::Request> sent;
    int succeeded = 0;
    int runs = 0;

    using NetworkJob::createRequest;
    using NetworkJob::fail;
    using NetworkJob::retry;
    using NetworkJob::retryMismatchedChecksumOrFail;

protected:
    pestd::expected<http::Request, Failure> makeRequest(std::string_view endpoint) override
    {
        ++runs;
        if (requestFailure)
            return *requestFailure;
        return createRequest(http::RequestMethod::Get, endpoint);
    }
    void dispatchRequest(http::Request request) override
    {
        sent.push_back(request);
        if (!hold)
            NetworkJob::dispatchRequest(std::move(request));
    }
    void requestSucceeded(const http::Reply &) override
    {
        ++succeeded;
        finish();
    }

private:
    std::string m_endpoint;
};

// What a job told its listeners.
struct JobProbe
{
    explicit JobProbe(qzsync::NetworkJob &job)
    {
        QObject::connect(&job, &Task::finished, [this] { ++finished; });
        QObject::connect(&job, &Task::failed,
                         [this](const QString &text) { failedTexts.push_back(text); });
        QObject::connect(
            &job, &qzsync::NetworkJob::jobFailed,
            [this](const qzsync::NetworkJob::Failure &failure) { failures.push_back(failure); });
    }
    int finished = 0;
    std::vector<QString> failedTexts;
    std::vector<qzsync::NetworkJob::Failure> failures;
};

class ClientFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
        client = manager->createClient(QZ_HTTP_CALLER);
    }
    void TearDown() override
    {
        client.reset();
        manager.reset();
    }

    // Requests go to the local cloud from here on.
    static void pointAt(const localcloud::testing::Server &server)
    {
        localcloud::testing::pointRequestsAt(server);
    }

    qzsync::RequestContext context(std::uint64_t jobId = 1) const
    {
        return qzsync::RequestContext {"sync-id-1", 7, jobId};
    }

    std::unique_ptr<http::Manager> manager;
    std::unique_ptr<http::Client> client;
};

} // namespace synctest
