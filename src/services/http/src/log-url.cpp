#include "log-url.h"

namespace http::detail {

std::string loggableUrl(const QUrl &url)
{
    return url
        .toString(QUrl::RemoveUserInfo | QUrl::RemovePort | QUrl::RemoveQuery
                  | QUrl::RemoveFragment)
        .toStdString();
}

std::string loggableUrl(const QByteArray &location)
{
    return loggableUrl(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
}

} // namespace http::detail
