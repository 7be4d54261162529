#pragma once

// Plain HTTPS requests to the local cloud service through Qt's network access manager,
// trusting the service's authority, answered synchronously (the calling thread's event loop
// runs meanwhile).

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <utility>

namespace localcloud::testing {

struct Response
{
    // 0 when no response arrived.
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    // The status line's text after the code.
    QByteArray reason {};

    QByteArray header(const QByteArray &name) const;
    // The "type" member of a problem-details body after the error-type base and "/".
    QString problemId() const;
};

class HttpsClient
{
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    HttpsClient(QUrl base, QSslConfiguration configuration);

    Response get(const QString &path, const Headers &headers = {});
    Response post(const QString &path, const QByteArray &body, const Headers &headers = {});
    Response send(const QByteArray &method, const QString &path, const QByteArray &body,
                  const Headers &headers = {});

    // "authorization: Bearer <token>".
    static Headers bearer(const QByteArray &token);

    std::chrono::milliseconds timeout {20000};

private:
    QUrl m_base;
    QSslConfiguration m_configuration;
    QNetworkAccessManager m_manager;
};

} // namespace localcloud::testing
