#pragma once

// A helper driving a recording synchroniser for a library loaded from a folder of the test's
// own, with a request manager whose token and network the test sets.

#include "fake-proxy.h"
#include "library-test-support.h"

#include "syncinterface/document-sync-interface-helper.h"

#include "http/manager.h"

#include "fakes/fake-auth-provider.h"

#include <QTest>

#include <memory>

namespace syncinterfacetest {

class HelperTest : public librarytest::LibraryTest
{
protected:
    void SetUp() override
    {
        manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
        auto provider = std::make_unique<httptest::FakeAuthProvider>();
        authProvider = provider.get();
        manager->setAuthProvider(std::move(provider));
    }
    void TearDown() override
    {
        helper.reset();
        library.reset();
        manager.reset();
    }

    // The library loads first, so that the helper sees it ready unless the test says not.
    void makeHelper(bool loaded = true)
    {
        library = loaded ? loadLibrary() : makeLibrary();
        helper = std::make_unique<pefm::libs::syncinterface::DocumentSyncInterfaceHelper>(
            *library, *manager, std::make_unique<FakeProxy>(record));
        helper->init();
    }
    // As after a sync of the whole library that ended well: a request for some entries then
    // asks for those alone.
    void markWholeLibrarySynced()
    {
        helper->setLastSuccessfulSync(
            pefm::libs::syncinterface::DocumentSyncInterfaceHelper::Clock::now());
    }
    // The helper whose timer the test waits on; a fixture that builds it elsewhere says which.
    virtual pefm::libs::syncinterface::DocumentSyncInterfaceHelper *activeHelper()
    {
        return helper.get();
    }
    // Until the pending execute has run, however slow the machine.
    void letTimerFire()
    {
        ASSERT_NE(activeHelper(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !activeHelper()->isExecutePending(); }, 30000));
    }
    void setOnline(bool online)
    {
        manager->setAvailability(online ? LinkProvider::Online : LinkProvider::Offline);
    }

    FakeProxy::Record record;
    httptest::FakeAuthProvider *authProvider = nullptr;
    std::unique_ptr<http::Manager> manager;
    std::unique_ptr<pefm::libs::library::Library> library;
    std::unique_ptr<pefm::libs::syncinterface::DocumentSyncInterfaceHelper> helper;
};

} // namespace syncinterfacetest
