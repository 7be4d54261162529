#pragma once

// The account against the real local cloud service over HTTPS, through the program's own
// request manager, with its tokens in the secret service of a private bus.

#include "network/authentication.h"

#include "user/credentialstore.h"
#include "user/settings.h"

#include "http/client.h"
#include "http/manager.h"

#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/server.h"

#include "secret-stores.h"

#include <QSettings>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace networktest {

class CloudFixture : public usertest::CredentialFixture
{
protected:
    void SetUp() override
    {
        usertest::CredentialFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(cloud.start(options)) << cloud.errorString().toStdString();
        pointAt(cloud);
        manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
        credentials = std::make_shared<pefm::libs::user::CredentialStore>(plain, keychain());
        userSettings = std::make_shared<pefm::libs::user::Settings>(plain, credentials);
    }

    void TearDown() override
    {
        authentication.reset();
        manager.reset();
    }

    // A service with other options, and a request manager that trusts its new authority.
    void restartWith(const localcloud::testing::ServerOptions &changed)
    {
        authentication.reset();
        manager.reset();
        cloud.stop();
        ASSERT_TRUE(cloud.start(changed)) << cloud.errorString().toStdString();
        pointAt(cloud);
        manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
    }

    void pointAt(const localcloud::testing::Server &server)
    {
        localcloud::testing::pointRequestsAt(server);
    }

    Authentication &makeAuthentication()
    {
        authentication = std::make_unique<Authentication>(
            QStringLiteral("desktop-windows"), userSettings, manager->createClient(QZ_HTTP_CALLER));
        return *authentication;
    }

    // Pairs with a fresh code and waits for the first user token.
    void pair(Authentication &account)
    {
        QSignalSpy token(&account, &Authentication::authTokenChanged);
        account.setDeviceId(deviceId);
        account.legacyLogin(cloud.newCode());
        ASSERT_TRUE(token.wait(10000));
        ASSERT_TRUE(account.loggedIn());
        ASSERT_TRUE(account.authToken().has_value());
    }

    localcloud::testing::ServerOptions options;
    localcloud::testing::Server cloud;
    std::unique_ptr<http::Manager> manager;
    std::shared_ptr<pefm::libs::user::CredentialStore> credentials;
    std::shared_ptr<pefm::libs::user::Settings> userSettings;
    std::unique_ptr<Authentication> authentication;
    QString deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

} // namespace networktest
