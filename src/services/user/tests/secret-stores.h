#pragma once

// Secret stores for the account's tests: the desktop's secret service on a private bus, or
// one that is not there at all.

#include "user/credentialstore.h"

#include "settings/settings-storage.h"

#include "secret-service.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace usertest {

class NoSecretStore : public pefm::libs::user::ISecretStore
{
public:
    pestd::expected<std::optional<QByteArray>, QString> read(const QString &) override
    {
        return pestd::make_unexpected(QStringLiteral("no secret service"));
    }
    pestd::expected<void, QString> write(const QString &, const QByteArray &) override
    {
        return pestd::make_unexpected(QStringLiteral("no secret service"));
    }
    pestd::expected<void, QString> remove(const QString &) override
    {
        return pestd::make_unexpected(QStringLiteral("no secret service"));
    }
};

// The secret service of this test process's private bus, started once for all tests (a
// second one in the same process would hand its requests to the first daemon).
const QString &secretServiceError();

// A plain settings file of the test's own and the secret service of a private bus.
class CredentialFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(secretServiceError().isEmpty()) << secretServiceError().toStdString();
        plain = std::make_shared<pefm::libs::settings::DefaultSettingsStorage>(
            m_folder.filePath("settings.ini"), QSettings::IniFormat);
    }

    std::unique_ptr<pefm::libs::user::ISecretStore> keychain() const
    {
        // A service of the test's own: the bus, and so the store, serves every test of the run.
        return std::make_unique<pefm::libs::user::KeychainSecretStore>(
            QStringLiteral("corvantine-tests/")
            + QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    QTemporaryDir m_folder;
    std::shared_ptr<pefm::libs::settings::ISettingsStorage> plain;
};

} // namespace usertest
