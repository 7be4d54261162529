#include "localcloud/testing/https-client.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTimer>

namespace localcloud::testing {

QByteArray Response::header(const QByteArray &name) const
{
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString Response::problemId() const
{
    const QString type = QJsonDocument::fromJson(body).object().value("type").toString();
    const qsizetype scheme = type.indexOf(QStringLiteral("://"));
    const qsizetype separator = scheme < 0 ? -1 : type.indexOf(u'/', scheme + 3);
    return separator < 0 ? QString() : type.mid(separator + 1);
}

HttpsClient::HttpsClient(QUrl base, QSslConfiguration configuration)
    : m_base(std::move(base)), m_configuration(std::move(configuration))
{ }

HttpsClient::Headers HttpsClient::bearer(const QByteArray &token)
{
    return {{"authorization", "Bearer " + token}};
}

Response HttpsClient::get(const QString &path, const Headers &headers)
{
    return send("GET", path, {}, headers);
}

Response HttpsClient::post(const QString &path, const QByteArray &body, const Headers &headers)
{
    return send("POST", path, body, headers);
}

Response HttpsClient::send(const QByteArray &method, const QString &path, const QByteArray &body,
                           const Headers &headers)
{
    QNetworkRequest request(m_base.resolved(QUrl(path)));
    request.setSslConfiguration(m_configuration);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!body.isEmpty() && !request.hasRawHeader("content-type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_manager.sendCustomRequest(request, method, body);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeout);
    if (!reply->isFinished())
        loop.exec();

    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    response.body = reply->readAll();
    response.headers = reply->rawHeaderPairs();
    response.error = reply->error();
    response.errorString = reply->errorString();
    reply->deleteLater();
    return response;
}

} // namespace localcloud::testing
