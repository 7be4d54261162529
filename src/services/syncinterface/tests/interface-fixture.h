/*
 * Builds the interface with a factory that hands out fake proxies, all writing to the one record
 * inherited from the helper fixture. Tests call makeInterface first, then drive the interface and
 * read the record.
 */
#pragma once

// The sync interface over a recording synchroniser, for a loaded library and a signed-in
// user of the test's choosing.

#include "helper-fixture.h"

#include "syncinterface/document-sync-interface.h"

#include "user/userinfo.h"

namespace syncinterfacetest {

class InterfaceTest : public HelperTest
{
protected:
    void makeInterface(const QString &userId = QStringLiteral("auth0|owner"))
    {
        library = loadLibrary();
        pefm::libs::user::UserInfo::Data data;
        data.id = userId;
        userInfo.updateFromData(data);
        sync = std::make_unique<pefm::libs::syncinterface::DocumentSyncInterface>(
            *library, *manager, userInfo,
            [this](http::Manager &, const pefm::libs::user::UserInfo &) {
                // Runs once per set-up, so the count tells a new helper from a kept one.
                ++proxiesMade;
                return std::make_unique<FakeProxy>(record);
            });
    }
    pefm::libs::syncinterface::DocumentSyncInterfaceHelper *activeHelper() override
    {
        // Null until a protocol with sync is requested and again after a reset; letTimerFire then
        // fails.
        return sync ? sync->helper() : nullptr;
    }
    void TearDown() override
    {
        // The interface was built on the library and manager that the base releases, so it goes
        // first.
        sync.reset();
        HelperTest::TearDown();
    }

    pefm::libs::user::UserInfo userInfo;
    std::unique_ptr<pefm::libs::syncinterface::DocumentSyncInterface> sync;
    int proxiesMade = 0;
};

} // namespace syncinterfacetest
