/*
 * Gives each test its own running cloud, a device paired with it and a worker whose requests use
 * that device's token. A test stores data with upload, sets a fault if it needs one, makes a job
 * and passes it to runJob, which enqueues it and turns the event loop until the job finishes,
 * fails or times out. The probe that comes back holds the outcome for the test's assertions.
 */
#pragma once

// Jobs against the local cloud on 127.0.0.1: a paired device's token, a worker on the
// program's own request client, and the service's fault switch.

#include "sync_core/job/download-blob-job.h"
#include "sync_core/job/upload-blob-job.h"

#include "job/job-fixture.h"
#include "sync_core/hash.h"
#include "sync_core/network-worker.h"

#include "failing-file-system.h"
#include "fakes/fake-auth-provider.h"
#include "localcloud/testing/faults.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <gtest/gtest.h>

namespace synctest {

class CloudJobFixture : public synctest::ClientFixture
{
protected:
    // The cloud has to run before a device can pair with it, and the base SetUp comes after
    // pointAt. Only then are manager and client used here: the manager takes over the provider
    // with the token, and the worker gets a plain pointer to the client.
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start(cloudOptions)) << cloud.errorString().toStdString();
        pointAt(cloud);
        https = std::make_unique<localcloud::testing::HttpsClient>(cloud.url(),
                                                                   cloud.sslConfiguration());
        device = localcloud::testing::pairDevice(
            cloud, *https, QUuid::createUuid().toString(QUuid::WithoutBraces));
        ASSERT_FALSE(device.userToken.isEmpty());
        synctest::ClientFixture::SetUp();
        auto provider = std::make_unique<httptest::FakeAuthProvider>();
        provider->setToken(device.userToken);
        manager->setAuthProvider(std::move(provider));
        worker = std::make_unique<qzsync::NetworkWorker>(client.get(), 4);
    }

    void TearDown() override
    {
        // The worker was given a plain pointer to the client, so it goes before the base class
        // tears down.
        worker.reset();
        synctest::ClientFixture::TearDown();
    }

    void setFault(const QJsonObject &fault)
    {
        ASSERT_EQ(localcloud::testing::setFault(*https, device.userToken, fault).status, 200);
    }

    // Runs the event loop until the job ended.
    static void waitFor(const JobProbe &probe, int timeoutMs = 20000)
    {
        // On a timeout this returns with no finish and no failure recorded, so callers have to
        // assert on the probe.
        QElapsedTimer clock;
        clock.start();
        while (probe.finished == 0 && probe.failures.empty() && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    // Runs the job through the worker until it ended: what it told its listeners.
    std::unique_ptr<JobProbe> runJob(const std::shared_ptr<qzsync::NetworkJob> &job)
    {
        // Made before the job is queued, so that no signal is missed.
        auto probe = std::make_unique<JobProbe>(*job);
        worker->enqueue(job);
        waitFor(*probe);
        return probe;
    }

    // Gives the first failure only, and an empty text after a timeout.
    static std::string failureText(const JobProbe &probe)
    {
        return probe.failures.empty() ? std::string() : probe.failures[0].toString().toStdString();
    }

    void upload(const QByteArray &contents, const QString &name)
    {
        const QString local = dir.writeFile(name, contents);
        auto job = worker->makeJob<qzsync::UploadBlobJob>(
            context(), qzsync::hashData(contents), entry::file::Path(name.toUtf8()),
            contents.size(), local, std::optional<qzsync::Hash>());
        const auto probe = runJob(job);
        ASSERT_EQ(probe->finished, 1) << failureText(*probe);
    }

    // Only makes the job, so the caller can attach spies before runJob starts it.
    std::shared_ptr<qzsync::DownloadBlobJob> download(const QByteArray &hexHash, qint64 size)
    {
        return worker->makeJob<qzsync::DownloadBlobJob>(
            context(), hexHash, entry::file::Path("doc.pdf"), static_cast<std::uint64_t>(size),
            destination);
    }

    // Repeatable content. The i / 251 term keeps it from repeating every 256 bytes: byte 256 is
    // 7937 & 0xff = 1, where byte 0 is 0.
    static QByteArray blobOf(qint64 size)
    {
        QByteArray data(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            data[i] = static_cast<char>((i * 31 + i / 251) & 0xff);
        return data;
    }

    // A fixture's constructor may set them: SetUp starts the cloud with them.
    localcloud::testing::ServerOptions cloudOptions;
    localcloud::testing::Server cloud;
    std::unique_ptr<localcloud::testing::HttpsClient> https;
    localcloud::testing::PairedDevice device;
    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
    // Uses dir, which is declared above it and so is built first.
    QString destination = dir.filePath(".cache/doc.pdf-1");
    std::unique_ptr<qzsync::NetworkWorker> worker;
};

} // namespace synctest
