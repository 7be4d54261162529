#include "localcloud-log.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalCloudLogRedaction, takesSecretsOutOfEveryLine)
{
    const QString token
        = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJ0b2tlbi11c2UiOiJ1c2VyIn0.c2lnbmF0dXJl");
    const struct
    {
        const char *name;
        QString message;
        QString redacted;
    } rows[] = {
        {"header list of Qt's request printout",
         QStringLiteral(R"(QList(std::pair("authorization","Bearer %1"), std::pair("host","x")))")
             .arg(token),
         QStringLiteral(
             R"(QList(std::pair("authorization","<redacted>"), std::pair("host","x")))")},
        {"header map", QStringLiteral(R"("authorization": "Bearer %1")").arg(token),
         QStringLiteral(R"("authorization": "<redacted>")")},
        {"field as on the wire", QStringLiteral("Cookie: localcloud-page=00ff; other=1"),
         QStringLiteral("Cookie: <redacted>")},
        {"answer's cookie", QStringLiteral(R"(("Set-Cookie", "localcloud-page=00ff; Path=/"))"),
         QStringLiteral(R"(("Set-Cookie", "<redacted>"))")},
        {"bearer in free text", QStringLiteral("sent Bearer abc.def to x"),
         QStringLiteral("sent Bearer <redacted> to x")},
        {"token in free text", QStringLiteral("got %1 back").arg(token),
         QStringLiteral("got <token> back")},
        {"page address", QStringLiteral("QUrl(\"https://127.0.0.1:5000/?secret=00ff&x=1\")"),
         QStringLiteral("QUrl(\"https://127.0.0.1:5000/?secret=<redacted>&x=1\")")},
        {"nothing secret", QStringLiteral("GET /discovery/v1/endpoints -> 200"),
         QStringLiteral("GET /discovery/v1/endpoints -> 200")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(localcloud::redactSecrets(row.message), row.redacted) << row.name;
}

} // namespace
