/*
 * Calls loadOrCreateTlsMaterial on files in a temporary directory and checks what it creates,
 * keeps, renews or refuses. The cases share no state: each makes its own directory and FileSystem,
 * and most call the function again on the same TlsFiles to compare the second result with the
 * first. Between the calls a case may remove or overwrite a file, or pass a later time as the
 * third argument. Two cases also need the openssl command, to sign and verify certificates or to
 * make an older authority, and skip themselves when it can't be found.
 */
#include "tls-material.h"

#include "file-mode.h"

#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"
#include "testsupport/helper-process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSslCertificateExtension>
#include <QStandardPaths>

#include <algorithm>

namespace {

using namespace localcloud;

// The exit code and the output of the openssl command.
std::pair<int, QByteArray> runOpenssl(const QStringList &arguments)
{
    QProcess process;
    // openssl writes its errors to stderr; merged into one stream, they reach the messages of the
    // assertions that print the second member of the pair.
    process.setProcessChannelMode(QProcess::MergedChannels);
    qztest::tieToTest(process);
    process.start(QStringLiteral("openssl"), arguments);
    // False after 30 seconds, and also when the program could not be started. The -1 then fails
    // the callers' comparison with 0 just like an error exit.
    if (!process.waitForFinished(30000))
        return {-1, process.readAll()};
    return {process.exitCode(), process.readAll()};
}

// New keys or a new signing would give other certificates, so equal certificates after the second
// call show that it read the files back instead of making them again.
TEST(LocalCloudTlsMaterial, isMadeOnceWithKeysForTheOwnerAlone)
{
    qztest::TempDir dir;
    FileSystem fileSystem;
    const TlsFiles files = TlsFiles::in(dir.path());
    const auto made = loadOrCreateTlsMaterial(fileSystem, files);
    ASSERT_TRUE(made.has_value()) << made.unwrap_error_as().toStdString();
    // Octal 0600 lets the owner read and write and gives group and others nothing. Only the two
    // private keys are held to it; certificates are public.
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
    // An issued certificate carries its signer's subject as its issuer, so equal common names tie
    // the two together. A server certificate that signed itself under its own name would fail
    // here.
    EXPECT_EQ(server.issuerInfo(QSslCertificate::CommonName),
              made->authority.subjectInfo(QSslCertificate::CommonName));
    const auto names = server.subjectAlternativeNames();
    EXPECT_TRUE(names.values(QSsl::DnsEntry).contains("localhost"));
    EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains("127.0.0.1"));
    EXPECT_FALSE(made->serverKey.isNull());
    EXPECT_EQ(made->serverKey.algorithm(), QSsl::Ec);
}

// The authority's key is still there and can sign another server certificate. A new authority
// would also give a working pair, but clients that trust the old one would then refuse the
// service.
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

// A certificate without its key can't sign, and making a new pair would overwrite an authority
// that clients may already trust. The call has to fail, and the message has to name the key file.
TEST(LocalCloudTlsMaterial, halfAnAuthorityIsAnErrorAndStaysAsItIs)
{
    qztest::TempDir dir;
    FileSystem fileSystem;
    const TlsFiles files = TlsFiles::in(dir.path());
    ASSERT_TRUE(loadOrCreateTlsMaterial(fileSystem, files).has_value());
    // Kept as raw bytes, so that the last check notices any rewrite of the file, even one that
    // holds an equivalent certificate.
    const QByteArray authority = qztest::readFile(files.authority);
    ASSERT_TRUE(QFile::remove(files.authorityKey));
    const auto result = loadOrCreateTlsMaterial(fileSystem, files);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.unwrap_error_as().contains("ca-key.pem"));
    EXPECT_EQ(qztest::readFile(files.authority), authority);
}

// The authority vouches for the loopback names only: a certificate it signed for another name
// fails verification, though its key signed it.
TEST(LocalCloudTlsMaterial, authorityIsBoundToTheLoopbackNames)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "no openssl command";
    qztest::TempDir dir;
    FileSystem fileSystem;
    const TlsFiles files = TlsFiles::in(dir.path());
    const auto made = loadOrCreateTlsMaterial(fileSystem, files);
    ASSERT_TRUE(made.has_value());
    // altNames is in openssl's own syntax: "IP:::1" is the prefix "IP:" followed by the address
    // ::1. The second row is there because a binding to localhost also covers the names below it.
    const struct
    {
        const char *name;
        QString altNames;
        bool verified;
    } rows[] = {
        {"localhost", "DNS:localhost,IP:127.0.0.1", true},
        {"a name below localhost", "DNS:localcloud.localhost", true},
        {"IPv6 loopback", "IP:::1", true},
        {"another host", "DNS:example.test", false},
        {"another address", "IP:192.0.2.1", false},
    };
    for (const auto &row : rows) {
        // The rows share these three file names, so each round overwrites what the last one left.
        const QString key = dir.filePath("other-key.pem");
        const QString request = dir.filePath("other.csr");
        const QString certificate = dir.filePath("other.pem");
        const auto requested
            = runOpenssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                          "-nodes", "-keyout", key, "-subj", "/CN=other", "-addext",
                          "subjectAltName=" + row.altNames, "-out", request});
        ASSERT_EQ(requested.first, 0) << requested.second.toStdString();
        // Signing takes no notice of the authority's name binding, so it must succeed for the
        // refused names as well; the refusal comes from the verify step. Without -copy_extensions
        // the alternative names of the request would be dropped, and the certificate would not
        // carry the names its row is about.
        const auto signedBy = runOpenssl({"x509", "-req", "-in", request, "-CA", files.authority,
                                          "-CAkey", files.authorityKey, "-copy_extensions", "copy",
                                          "-days", "1", "-out", certificate});
        ASSERT_EQ(signedBy.first, 0) << signedBy.second.toStdString();
        const auto verified = runOpenssl({"verify", "-CAfile", files.authority, certificate});
        // The exit code is turned into a bool first, since a refusal is the expected result for
        // some rows and its exact code doesn't matter.
        EXPECT_EQ(verified.first == 0, row.verified)
            << row.name << ": " << verified.second.toStdString();
    }
}

// The time passed in stands for the present, which lets one run walk through almost a year: day 0,
// 30, 70 and 350.
TEST(LocalCloudTlsMaterial, certificatesNearTheirEndAreRenewedForTheSameAuthorityKey)
{
    qztest::TempDir dir;
    FileSystem fileSystem;
    const TlsFiles files = TlsFiles::in(dir.path());
    // Read once and passed on, so that the limits below count from the same moment as the
    // certificates do.
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const auto made = loadOrCreateTlsMaterial(fileSystem, files, start);
    ASSERT_TRUE(made.has_value());
    EXPECT_LE(made->authority.expiryDate(), start.addDays(366));
    EXPECT_LE(made->server.expiryDate(), start.addDays(91));

    // Far from the end nothing changes.
    const auto soon = loadOrCreateTlsMaterial(fileSystem, files, start.addDays(30));
    ASSERT_TRUE(soon.has_value());
    EXPECT_EQ(soon->authority, made->authority);
    EXPECT_EQ(soon->server, made->server);

    // The server certificate first.
    const auto serverNearEnd = loadOrCreateTlsMaterial(fileSystem, files, start.addDays(70));
    ASSERT_TRUE(serverNearEnd.has_value());
    EXPECT_EQ(serverNearEnd->authority, made->authority);
    EXPECT_NE(serverNearEnd->server, made->server);
    // The first certificate ends by day 91. An end after day 150 is therefore only possible if the
    // new lifetime is counted from the given day 70 and not from the real clock.
    EXPECT_GT(serverNearEnd->server.expiryDate(), start.addDays(150));

    // Then the authority, with its key: what trusts the old one trusts what it signs.
    const auto authorityNearEnd = loadOrCreateTlsMaterial(fileSystem, files, start.addDays(350));
    ASSERT_TRUE(authorityNearEnd.has_value());
    EXPECT_NE(authorityNearEnd->authority, made->authority);
    // A verifier finds the issuer by its subject name and checks the signature with its public
    // key. Both have to stay the same for a client that holds only the old authority certificate.
    EXPECT_EQ(authorityNearEnd->authority.publicKey(), made->authority.publicKey());
    EXPECT_EQ(authorityNearEnd->authority.subjectInfo(QSslCertificate::CommonName),
              made->authority.subjectInfo(QSslCertificate::CommonName));
    // The old authority ends by day 366, so this again shows a lifetime counted from the given
    // time, here day 350.
    EXPECT_GT(authorityNearEnd->authority.expiryDate(), start.addDays(700));
    EXPECT_NE(authorityNearEnd->server, serverNearEnd->server);
    EXPECT_EQ(authorityNearEnd->server.issuerInfo(QSslCertificate::CommonName),
              authorityNearEnd->authority.subjectInfo(QSslCertificate::CommonName));
}

TEST(LocalCloudTlsMaterial, authorityOfAnEarlierVersionGetsTheNameBinding)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "no openssl command";
    qztest::TempDir dir;
    FileSystem fileSystem;
    const TlsFiles files = TlsFiles::in(dir.path());
    // Ten years and bound to no names, as earlier versions made it.
    const auto earlier
        = runOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                      "-nodes", "-keyout", files.authorityKey, "-out", files.authority, "-days",
                      "3650", "-subj", "/O=localcloud/CN=localcloud certificate authority",
                      "-addext", "basicConstraints=critical,CA:TRUE,pathlen:0", "-addext",
                      "keyUsage=critical,keyCertSign,cRLSign"});
    ASSERT_EQ(earlier.first, 0) << earlier.second.toStdString();
    // Loaded before the call, which may replace the file. The value(0) gives a null certificate
    // instead of a crash if nothing could be read.
    const QSslCertificate old = QSslCertificate::fromPath(files.authority).value(0);
    const auto made = loadOrCreateTlsMaterial(fileSystem, files);
    ASSERT_TRUE(made.has_value()) << made.unwrap_error_as().toStdString();
    EXPECT_EQ(made->authority.publicKey(), old.publicKey());
    // With ten years left, nearness to the end can't be the reason for the renewal. The earlier
    // end shows that another certificate took the old one's place.
    EXPECT_LT(made->authority.expiryDate(), old.expiryDate());
    const auto extensions = made->authority.extensions();
    EXPECT_TRUE(
        std::any_of(extensions.begin(), extensions.end(), [](const QSslCertificateExtension &e) {
            // The standard identifier of the X.509 name constraints extension, which the openssl
            // call above did not ask for.
            return e.oid() == QLatin1String("2.5.29.30");
        }));
}

// A file that is there but can't be read is reported, unlike a missing one, which is simply issued
// again. The text written here has a begin line and no end line, so it holds no complete
// certificate.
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
