#pragma once

// The service's routes, each a row of the cloud's table (or one of the service's own rows)
// with the handler that answers it. Of the rows whose path fits a request's, those with the
// fewest placeholders win, so that "/rooms/join-active" is no room named "join-active"; the
// rows that share that path then answer their methods, and any other method is refused with
// the methods they take, in their order.

#include "problem.h"
#include "request-head.h"

#include "cloudcalls/endpoints.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHttpServerRequest>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace localcloud {

// The method of a request that the HTTP server read; none for one that no call uses.
constexpr std::optional<cloudcalls::Method> callMethod(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return cloudcalls::Method::Get;
    case QHttpServerRequest::Method::Put:
        return cloudcalls::Method::Put;
    case QHttpServerRequest::Method::Post:
        return cloudcalls::Method::Post;
    case QHttpServerRequest::Method::Delete:
        return cloudcalls::Method::Delete;
    default:
        return std::nullopt;
    }
}

inline std::string_view pathText(QByteArrayView path)
{
    return std::string_view(path.data(), std::size_t(path.size()));
}

inline QByteArrayView bytesOf(std::string_view text)
{
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

inline QByteArrayView callPath(const cloudcalls::Endpoint &call)
{
    return bytesOf(call.path);
}

inline QByteArrayView methodText(cloudcalls::Method method)
{
    return bytesOf(cloudcalls::methodName(method));
}

// What a head that the gate read gives the call's placeholders; none when it is a request
// for another call.
inline std::optional<cloudcalls::Arguments> callArguments(const cloudcalls::Endpoint &call,
                                                          const RequestHead &head)
{
    if (cloudcalls::methodNamed(pathText(head.method)) != call.method)
        return std::nullopt;
    return cloudcalls::match(call, pathText(head.path));
}

inline bool isCall(const cloudcalls::Endpoint &call, const RequestHead &head)
{
    return callArguments(call, head).has_value();
}

template<typename Handler>
struct Route
{
    const cloudcalls::Endpoint *call;
    Handler handler;
};

// The routes of the path that a request names, and what the path gives their placeholders.
template<typename Handler, std::size_t N>
class RouteMatch
{
public:
    using Routes = std::array<Route<Handler>, N>;

    RouteMatch(const Routes &routes, QByteArrayView path) : m_routes(routes)
    {
        std::size_t fewest = cloudcalls::MaxArguments + 1;
        for (const Route<Handler> &route : routes) {
            const std::optional<cloudcalls::Arguments> arguments
                = cloudcalls::match(*route.call, pathText(path));
            if (arguments && arguments->count < fewest) {
                fewest = arguments->count;
                m_path = route.call->path;
                m_arguments = *arguments;
            }
        }
    }

    explicit operator bool() const { return !m_path.empty(); }
    std::size_t argumentCount() const { return m_arguments.count; }
    QByteArrayView argument(std::size_t index) const { return bytesOf(m_arguments[index]); }

    // The route of the path for the method; none when the path takes other methods only.
    const Route<Handler> *find(std::optional<cloudcalls::Method> method) const
    {
        for (const Route<Handler> &route : m_routes) {
            if (route.call->path == m_path && route.call->method == method)
                return &route;
        }
        return nullptr;
    }
    const Route<Handler> *find(QHttpServerRequest::Method method) const
    {
        // HEAD is served wherever GET is, with GET's head alone.
        if (method == QHttpServerRequest::Method::Head)
            return find(cloudcalls::Method::Get);
        return find(callMethod(method));
    }

    // The refusal of another method, with the methods of the path.
    Reply methodNotAllowed() const
    {
        QByteArray allowed;
        for (const Route<Handler> &route : m_routes) {
            if (route.call->path != m_path)
                continue;
            if (!allowed.isEmpty())
                allowed += ", ";
            allowed += methodText(route.call->method);
            if (route.call->method == cloudcalls::Method::Get)
                allowed += ", HEAD";
        }
        return localcloud::methodNotAllowed(allowed);
    }

private:
    const Routes &m_routes;
    std::string_view m_path;
    cloudcalls::Arguments m_arguments;
};

} // namespace localcloud
