// What a TLS client's first flight may make the service do: a key exchange in a group with a
// fast implementation, never one of the larger curves that cost the service milliseconds each.

#include "localcloud/testing/server.h"

#include <gtest/gtest.h>

#include <QSslEllipticCurve>
#include <QSslSocket>

namespace {

using localcloud::testing::Server;

TEST(LocalCloudHandshake, keyExchangeOnlyInTheFastGroups)
{
    Server server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const struct
    {
        const char *group;
        bool accepted;
    } rows[] = {
        {"X25519", true},
        {"prime256v1", true},
        {"secp384r1", false},
        {"secp521r1", false},
    };
    for (const auto &row : rows) {
        QSslConfiguration tls = server.sslConfiguration();
        const QSslEllipticCurve curve
            = QSslEllipticCurve::fromShortName(QString::fromLatin1(row.group));
        ASSERT_TRUE(curve.isValid()) << row.group;
        tls.setEllipticCurves({curve});
        QSslSocket socket;
        socket.setSslConfiguration(tls);
        socket.connectToHostEncrypted(server.host(), server.port());
        const bool encrypted = socket.waitForEncrypted(30000);
        EXPECT_EQ(encrypted, row.accepted)
            << row.group << ": " << socket.errorString().toStdString();
    }
}

} // namespace
