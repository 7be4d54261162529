#include "owner-page.h"

#include <QUrlQuery>

#include <openssl/crypto.h>

namespace localcloud {

namespace {

constexpr QByteArrayView CookieName = "localcloud-page";

bool sameSecret(QByteArrayView given, QByteArrayView secret)
{
    // Constant time: how much of a guess is right must not show in how long it takes.
    return !secret.isEmpty() && given.size() == secret.size()
        && CRYPTO_memcmp(given.data(), secret.data(), size_t(secret.size())) == 0;
}

QByteArray cookieValue(const QHttpServerRequest &request)
{
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &pair : value.split(';')) {
            const QByteArray trimmed = pair.trimmed();
            if (trimmed.startsWith(CookieName) && trimmed.size() > CookieName.size()
                && trimmed.at(CookieName.size()) == '=')
                return trimmed.mid(CookieName.size() + 1);
        }
    }
    return {};
}

QString html(const QString &text)
{
    return text.toHtmlEscaped();
}

Reply htmlReply(int status, const QString &body)
{
    Reply reply = textReply(QStringLiteral("<!DOCTYPE html>\n"
                                           "<html lang=\"en\"><head><meta charset=\"utf-8\">"
                                           "<title>localcloud</title></head>\n<body>\n%1"
                                           "</body></html>\n")
                                .arg(body)
                                .toUtf8(),
                            "text/html; charset=utf-8");
    reply.status = status;
    reply.headers.emplace_back("Content-Security-Policy",
                               "default-src 'none'; form-action 'self'; frame-ancestors 'none'");
    reply.headers.emplace_back("Referrer-Policy", "no-referrer");
    return reply;
}

} // namespace

PageAccess pageAccess(const QHttpServerRequest &request, QByteArrayView secret)
{
    const QUrlQuery query(request.url());
    if (query.hasQueryItem(QStringLiteral("secret"))
        && sameSecret(query.queryItemValue(QStringLiteral("secret")).toLatin1(), secret))
        return PageAccess::ByQuery;
    if (sameSecret(cookieValue(request), secret))
        return PageAccess::ByCookie;
    return PageAccess::Denied;
}

bool fromOwnOrigin(const QHttpServerRequest &request, const QString &host)
{
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("origin", Qt::CaseInsensitive) == 0)
            return value == ("https://" + host).toLatin1();
    }
    return true;
}

Reply pageEntryReply(QByteArrayView secret)
{
    Reply reply = seeThePage();
    reply.headers.emplace_back("Set-Cookie",
                               CookieName.toByteArray() + '=' + secret.toByteArray()
                                   + "; Path=/; Secure; HttpOnly; SameSite=Strict");
    return reply;
}

Reply pageDeniedReply()
{
    return htmlReply(403,
                     QStringLiteral("<p>This page opens from the address that localcloud "
                                    "printed when it started.</p>\n"));
}

Reply pageReply(const std::optional<QString> &code, const QString &codeProblem, qint64 codeMinutes,
                const std::vector<Device> &devices)
{
    QString body = code ? QStringLiteral("<p>Connect a device: <code>%1</code></p>\n"
                                         "<p>The code works once, within %2 minute(s).</p>\n")
                              .arg(*code)
                              .arg(codeMinutes)
                        : QStringLiteral("<p>No code now: %1</p>\n").arg(html(codeProblem));
    body += QStringLiteral("<h2>Devices</h2>\n");
    if (devices.empty())
        body += QStringLiteral("<p>No device is connected.</p>\n");
    for (const Device &device : devices) {
        body += QStringLiteral("<form method=\"post\" action=\"/devices/remove\">"
                               "<p>%1 (%2), connected %3 "
                               "<input type=\"hidden\" name=\"device\" value=\"%4\">"
                               "<button type=\"submit\">Remove</button></p></form>\n")
                    .arg(html(device.description), html(device.deviceId),
                         device.pairedAt.toUTC().toString(Qt::ISODate), html(device.id));
    }
    return htmlReply(200, body);
}

Reply seeThePage()
{
    Reply reply;
    reply.status = 303;
    reply.headers.emplace_back("Location", "/");
    return reply;
}

QString removedDevice(const QByteArray &formBody)
{
    const QUrlQuery form(QString::fromLatin1(formBody).replace(u'+', u' '));
    return form.queryItemValue(QStringLiteral("device"), QUrl::FullyDecoded);
}

} // namespace localcloud
