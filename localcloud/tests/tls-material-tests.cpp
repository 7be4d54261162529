#include "tls-material.h"

#include "file-mode.h"

#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using namespace localcloud;

TEST(LocalCloudTlsMaterial, isMadeOnceWithKeysForTheOwnerAlone)
{
    qztest::TempDir dir;
    FileSystem fileSystem;
    const TlsFiles files = TlsFiles::in(dir.path());
    const auto made = loadOrCreateTlsMaterial(fileSystem, files);
    ASSERT_TRUE(made.has_value()) << made.unwrap_error_as().toStdString();
    for (const QString &key : {files.authorityKey, files.serverKey})
        EXPECT_EQ(lctest::fileMode(key), 0600u) << key.toStdString();

    const auto again = loadOrCreateTlsMaterial(fileSystem, files);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->authority, made->authority);
    EXPECT_EQ(again->server, made->server);
}

TEST(LocalCloudTlsMaterial, serverCertificateNamesTheLoopbackAndComesFromTheAuthority)
{
    qztest::TempDir dir;
    FileSystem fileSystem;
    const auto made = loadOrCreateTlsMaterial(fileSystem, TlsFiles::in(dir.path()));
    ASSERT_TRUE(made.has_value());
    const QSslCertificate &server = made->server;
    EXPECT_EQ(server.issuerInfo(QSslCertificate::CommonName),
              made->authority.subjectInfo(QSslCertificate::CommonName));
    const auto names = server.subjectAlternativeNames();
    EXPECT_TRUE(names.values(QSsl::DnsEntry).contains("localhost"));
    EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains("127.0.0.1"));
    EXPECT_FALSE(made->serverKey.isNull());
    EXPECT_EQ(made->serverKey.algorithm(), QSsl::Ec);
}

TEST(LocalCloudTlsMaterial, missingServerCertificateIsIssuedByTheSameAuthority)
{
    qztest::TempDir dir;
    FileSystem fileSystem;
    const TlsFiles files = TlsFiles::in(dir.path());
    const auto made = loadOrCreateTlsMaterial(fileSystem, files);
    ASSERT_TRUE(made.has_value());
    ASSERT_TRUE(QFile::remove(files.server));
    const auto again = loadOrCreateTlsMaterial(fileSystem, files);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->authority, made->authority);
    EXPECT_NE(again->server, made->server);
}

TEST(LocalCloudTlsMaterial, halfAnAuthorityIsAnErrorAndStaysAsItIs)
{
    qztest::TempDir dir;
    FileSystem fileSystem;
    const TlsFiles files = TlsFiles::in(dir.path());
    ASSERT_TRUE(loadOrCreateTlsMaterial(fileSystem, files).has_value());
    const QByteArray authority = qztest::readFile(files.authority);
    ASSERT_TRUE(QFile::remove(files.authorityKey));
    const auto result = loadOrCreateTlsMaterial(fileSystem, files);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.unwrap_error_as().contains("ca-key.pem"));
    EXPECT_EQ(qztest::readFile(files.authority), authority);
}

TEST(LocalCloudTlsMaterial, damagedCertificateIsAnError)
{
    qztest::TempDir dir;
    FileSystem fileSystem;
    const TlsFiles files = TlsFiles::in(dir.path());
    ASSERT_TRUE(loadOrCreateTlsMaterial(fileSystem, files).has_value());
    ASSERT_TRUE(qztest::writeFile(files.server, "-----BEGIN CERTIFICATE-----\nAAAA\n"));
    const auto result = loadOrCreateTlsMaterial(fileSystem, files);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.unwrap_error_as().contains("damaged"));
}

} // namespace
