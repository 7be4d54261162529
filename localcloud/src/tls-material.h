#pragma once

// The certificate authority and the server certificate of the service. Both are made into the
// data folder on first start, so that a client trusts the service by trusting one file,
// "ca.pem"; the private keys stay beside them, readable by their owner alone.

#include "pestd/expected.h"

#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

class FileSystem;

namespace localcloud {

struct TlsMaterial
{
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;
};

struct TlsFiles
{
    QString authority;
    QString authorityKey;
    QString server;
    QString serverKey;

    static TlsFiles in(const QString &dataFolder);
};

// The names and addresses that the server certificate is valid for.
inline constexpr const char *ServerAltNames
    = "DNS:localhost,DNS:localcloud.localhost,IP:127.0.0.1,IP:::1";

// Reads the files, making what is missing: a new authority with a new server certificate when
// the authority is missing, a new server certificate from the existing authority when only
// that is missing. Half an authority (a certificate without its key, or the reverse) is an
// error: replacing it would silently break every client that trusts the old one. A
// certificate that ends within 30 days of `now` is renewed, the authority for its own key, and
// so is an authority of an earlier version that is bound to no names.
pestd::expected<TlsMaterial, QString>
loadOrCreateTlsMaterial(FileSystem &fileSystem, const TlsFiles &files,
                        const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace localcloud
