#include "user/credentialstore.h"

#include "secret-stores.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

namespace {

using pefm::libs::user::CredentialStore;
using usertest::CredentialFixture;

const QString kDevice = QString::fromLatin1(CredentialStore::kDeviceToken);
const QString kUser = QString::fromLatin1(CredentialStore::kUserToken);

using CredentialStoreTest = CredentialFixture;

TEST_F(CredentialStoreTest, movesThePlainValuesOfAnEarlierVersionOnce)
{
    plain->setValue(kDevice, QByteArray("device-secret"));
    plain->setValue(kUser, QString("user-secret"));
    {
        CredentialStore store(plain, keychain());
        EXPECT_EQ(store.read(kDevice), QByteArray("device-secret"));
        EXPECT_EQ(store.read(kUser), QByteArray("user-secret"));
        EXPECT_TRUE(store.isProtected());
    }
    EXPECT_FALSE(plain->contains(kDevice));
    EXPECT_FALSE(plain->contains(kUser));
    // A new store (the next start) finds both in the protected store.
    CredentialStore again(plain, keychain());
    EXPECT_EQ(again.read(kDevice), QByteArray("device-secret"));
    EXPECT_EQ(again.read(kUser), QByteArray("user-secret"));
}

TEST_F(CredentialStoreTest, aPlainCopyBesideAStoredEntryIsRemovedAtOnce)
{
    CredentialStore store(plain, keychain());
    store.write(kDevice, "stored");
    plain->setValue(kDevice, QByteArray("stale"));
    EXPECT_EQ(store.read(kDevice), QByteArray("stored"));
    EXPECT_FALSE(plain->contains(kDevice));
}

TEST_F(CredentialStoreTest, writeAndRemoveDropStalePlainKeys)
{
    CredentialStore store(plain, keychain());
    plain->setValue(kUser, QString("stale"));
    store.remove(kUser);
    EXPECT_FALSE(plain->contains(kUser));
    EXPECT_EQ(store.read(kUser), std::nullopt);

    plain->setValue(kUser, QString("stale"));
    store.write(kUser, "fresh");
    EXPECT_FALSE(plain->contains(kUser));
    EXPECT_EQ(store.read(kUser), QByteArray("fresh"));
    store.remove(kUser);
    EXPECT_EQ(store.read(kUser), std::nullopt);
}

TEST_F(CredentialStoreTest, withoutASecretServiceKeepsTokensInMemoryOnly)
{
    plain->setValue(kDevice, QByteArray("device-secret"));
    qztest::CategoryLogCapture log("qz.user.credentials");
    CredentialStore store(plain, std::make_unique<usertest::NoSecretStore>());
    EXPECT_EQ(store.read(kDevice), QByteArray("device-secret"));
    EXPECT_FALSE(store.isProtected());
    // The earlier version's value stays where it was: removing it would lose the pairing.
    EXPECT_TRUE(plain->contains(kDevice));
    store.write(kUser, "user-secret");
    EXPECT_EQ(store.read(kUser), QByteArray("user-secret"));
    EXPECT_FALSE(plain->contains(kUser));
    EXPECT_EQ(log.messages(QtWarningMsg).size(), 1);
    for (const QString &message : log.messages())
        EXPECT_FALSE(message.contains("secret-")) << message.toStdString();
}

} // namespace
