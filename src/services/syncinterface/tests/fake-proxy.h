#pragma once

// A synchroniser that records what it is asked and reports only what a test makes it emit.

#include "syncinterface/isynchronizerproxy.h"

#include <QString>

#include <optional>
#include <vector>

namespace syncinterfacetest {

struct Executed
{
    QString basePath;
    qzsync::ExecuteRequest request;
};

class FakeProxy : public pefm::libs::syncinterface::ISynchronizerProxy
{
public:
    struct Record
    {
        std::vector<Executed> executed;
        std::vector<qint64> diskSpace;
        std::vector<bool> network;
        std::vector<pefm::libs::user::AuthTokenResult> tokens;
        std::vector<entry::Id> released;
        int aborts = 0;
        // The proxy while it lives, so that a test can make it emit.
        FakeProxy *proxy = nullptr;
    };

    explicit FakeProxy(Record &record) : m_record(record) { m_record.proxy = this; }
    ~FakeProxy() override { m_record.proxy = nullptr; }

    void execute(const QString &basePath, const qzsync::ExecuteRequest &request) override
    {
        m_record.executed.push_back({basePath, request});
    }
    void authTokenChanged(const pefm::libs::user::AuthTokenResult &result) override
    {
        m_record.tokens.push_back(result);
    }
    void networkAvailabilityChanged(bool available) override
    {
        m_record.network.push_back(available);
    }
    void releaseEntryLock(const entry::Id &id) override { m_record.released.push_back(id); }
    void setAvailableDiskSpace(qint64 available) override
    {
        m_record.diskSpace.push_back(available);
    }
    void requestAbortAndCleanup() override { ++m_record.aborts; }

private:
    Record &m_record;
};

} // namespace syncinterfacetest
