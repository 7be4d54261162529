#pragma once

// Every call of the cloud that the program and its stand-ins send: its method, its path and
// the version of its protocol that the path names. The clients build their requests from
// these rows and the local cloud routes by them, so that what one sends and the other
// answers cannot drift apart. A new call is one row here, then its request in the client and
// its handler in the local cloud.
//
// A path segment "{name}" stands for one argument: the text up to the next "/", which may be
// empty. Whoever reads an argument validates it, as the cloud does; the table only places it.

#include "pestd/assert.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace cloudcalls {

enum class Method { Get, Put, Post, Delete };

// The method as HTTP spells it.
constexpr std::string_view methodName(Method method)
{
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Put:
        return "PUT";
    case Method::Post:
        return "POST";
    case Method::Delete:
        return "DELETE";
    }
    return {};
}

// The method that HTTP's text names; none for one that no call uses.
constexpr std::optional<Method> methodNamed(std::string_view name)
{
    for (const Method method : {Method::Get, Method::Put, Method::Post, Method::Delete}) {
        if (methodName(method) == name)
            return method;
    }
    return std::nullopt;
}

struct Endpoint
{
    // For log lines and test reports.
    std::string_view name;
    Method method;
    std::string_view path;
    // The version of the call's protocol, as a segment of the path names it ("v3", or "2" in
    // "/token/json/2/..."); 0 for a call whose path names none.
    int version = 0;
};

// The most arguments that one path takes.
inline constexpr std::size_t MaxArguments = 2;

// What a path gives to its endpoint's placeholders, in order.
struct Arguments
{
    std::array<std::string_view, MaxArguments> values {};
    std::size_t count = 0;

    constexpr std::string_view operator[](std::size_t index) const { return values[index]; }
};

namespace detail {

constexpr bool isPlaceholder(std::string_view segment)
{
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// The segments of a path, "/" between them; a path that starts with "/" has an empty first
// one, so that the segments of two paths line up.
class Segments
{
public:
    constexpr explicit Segments(std::string_view path) : m_rest(path) { }

    // The next segment, none after the last one.
    constexpr std::optional<std::string_view> next()
    {
        if (m_done)
            return std::nullopt;
        const std::size_t slash = m_rest.find('/');
        const std::string_view segment = m_rest.substr(0, slash);
        if (slash == std::string_view::npos)
            m_done = true;
        else
            m_rest.remove_prefix(slash + 1);
        return segment;
    }

private:
    std::string_view m_rest;
    bool m_done = false;
};

constexpr std::size_t placeholderCount(std::string_view pattern)
{
    std::size_t count = 0;
    Segments segments(pattern);
    while (const std::optional<std::string_view> segment = segments.next())
        count += isPlaceholder(*segment) ? 1 : 0;
    return count;
}

} // namespace detail

// The number of arguments that the endpoint's path takes.
constexpr std::size_t argumentCount(const Endpoint &endpoint)
{
    return detail::placeholderCount(endpoint.path);
}

// The arguments of a path that is one of the endpoint's; none for another path.
constexpr std::optional<Arguments> match(const Endpoint &endpoint, std::string_view path)
{
    Arguments arguments;
    detail::Segments pattern(endpoint.path);
    detail::Segments given(path);
    while (true) {
        const std::optional<std::string_view> expected = pattern.next();
        const std::optional<std::string_view> segment = given.next();
        if (!expected || !segment)
            return !expected && !segment ? std::optional(arguments) : std::nullopt;
        if (detail::isPlaceholder(*expected)) {
            if (arguments.count == MaxArguments)
                return std::nullopt;
            arguments.values[arguments.count++] = *segment;
        } else if (*expected != *segment) {
            return std::nullopt;
        }
    }
}

// The endpoint's path with the arguments in its placeholders, in order. Giving more or fewer
// arguments than the path takes is a programming error.
inline std::string path(const Endpoint &endpoint,
                        std::initializer_list<std::string_view> arguments = {})
{
    PESTD_ASSERT(arguments.size() == argumentCount(endpoint), "{} takes {} arguments, not {}",
                 endpoint.name, argumentCount(endpoint), arguments.size());
    std::string text;
    const std::string_view *argument = arguments.begin();
    detail::Segments segments(endpoint.path);
    bool first = true;
    while (const std::optional<std::string_view> segment = segments.next()) {
        if (!first)
            text += '/';
        first = false;
        text += detail::isPlaceholder(*segment) ? *argument++ : *segment;
    }
    return text;
}

// The table, by protocol.
#define QZ_CLOUD_CALLS(X)                                                                          \
    /* Discovery of the service hosts; the sync checker's reachability test. */                    \
    X(discovery, Get, "/discovery/v1/endpoints", 1)                                                \
    /* Pairing, the user token and the logout of a device. */                                      \
    X(pairDevice, Post, "/token/json/2/device/new", 2)                                             \
    X(newUserToken, Post, "/token/json/2/user/new", 2)                                             \
    X(deleteDevice, Post, "/token/json/3/device/delete", 3)                                        \
    /* The account's push-notification socket. */                                                  \
    X(notifications, Get, "/notifications/ws/json/1", 1)                                           \
    /* sync1_5: the root, blobs and schemas by their hash, what the cloud lacks, reports. */       \
    X(syncGetRoot, Get, "/sync/v4/root", 4)                                                        \
    X(syncPutRoot, Put, "/sync/v3/root", 3)                                                        \
    X(syncGetFile, Get, "/sync/v3/files/{hash}", 3)                                                \
    X(syncPutFile, Put, "/sync/v3/files/{hash}", 3)                                                \
    X(syncMissing, Get, "/sync/v3/missing", 3)                                                     \
    X(syncCheckFiles, Post, "/sync/v3/check-files", 3)                                             \
    X(syncReport, Post, "/sync/reports/v1", 1)                                                     \
    /* gentree: entries and their files by generation, entry sessions. */                          \
    X(gentreeGetEntries, Get, "/gentree/v1/GetEntries", 1)                                         \
    X(gentreeGetFiles, Get, "/gentree/v1/GetFiles", 1)                                             \
    X(gentreeEntrySession, Post, "/gentree/v1/EntrySession", 1)                                    \
    X(gentreePutFile, Post, "/gentree/v1/PutFile", 1)                                              \
    X(gentreeDeleteEntry, Post, "/gentree/v1/DeleteEntry", 1)                                      \
    X(gentreeGetFile, Get, "/gentree/v1/GetFile", 1)                                               \
    /* Handwriting recognition. */                                                                 \
    X(convertHandwriting, Post, "/convert/v1/handwriting", 1)                                      \
    /* Screen-share rooms; the tablet creates and keeps them, the desktop joins. */                \
    X(roomCreate, Post, "/screenshare/v1/rooms", 1)                                                \
    X(roomJoinActive, Post, "/screenshare/v1/rooms/join-active", 1)                                \
    X(roomInfo, Get, "/screenshare/v1/rooms/{room}", 1)                                            \
    X(roomDelete, Delete, "/screenshare/v1/rooms/{room}", 1)                                       \
    X(roomJoin, Post, "/screenshare/v1/rooms/{room}/join", 1)                                      \
    X(roomKeepAlive, Post, "/screenshare/v1/rooms/{room}/keepalive", 1)                            \
    X(roomBroadcast, Post, "/screenshare/v1/rooms/{room}/messages/broadcast", 1)                   \
    X(roomDirect, Post, "/screenshare/v1/rooms/{room}/messages/direct", 1)

#define QZ_CLOUD_CALL_ROW(name, method, path, version)                                             \
    inline constexpr Endpoint name {#name, Method::method, path, version};
QZ_CLOUD_CALLS(QZ_CLOUD_CALL_ROW)
#undef QZ_CLOUD_CALL_ROW

#define QZ_CLOUD_CALL_ENTRY(name, ...) &name,
inline constexpr std::array all {QZ_CLOUD_CALLS(QZ_CLOUD_CALL_ENTRY)};
#undef QZ_CLOUD_CALL_ENTRY

namespace detail {

// A path of "/" and segments, each placeholder a whole segment and no more of them than an
// argument list holds.
constexpr bool isWellFormed(const Endpoint *endpoint)
{
    if (!endpoint->path.starts_with('/') || argumentCount(*endpoint) > MaxArguments)
        return false;
    Segments segments(endpoint->path);
    while (const std::optional<std::string_view> segment = segments.next()) {
        const bool braces = segment->find_first_of("{}") != std::string_view::npos;
        if (braces && !isPlaceholder(*segment))
            return false;
        if (isPlaceholder(*segment)
            && segment->substr(1, segment->size() - 2).find_first_of("{}")
                != std::string_view::npos)
            return false;
    }
    return true;
}

constexpr bool isNumber(std::string_view text, int value)
{
    if (text.empty() || text.size() > 9 || text.front() == '0')
        return false;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return number == value;
}

constexpr bool namesItsVersion(const Endpoint *endpoint)
{
    if (endpoint->version <= 0)
        return false;
    Segments segments(endpoint->path);
    while (const std::optional<std::string_view> segment = segments.next()) {
        if (isNumber(*segment, endpoint->version)
            || (segment->starts_with('v') && isNumber(segment->substr(1), endpoint->version)))
            return true;
    }
    return false;
}

// Whether one request could be either call: the same method, and paths whose segments agree
// wherever neither has a placeholder.
constexpr bool overlap(const Endpoint &a, const Endpoint &b)
{
    if (a.method != b.method)
        return false;
    Segments first(a.path);
    Segments second(b.path);
    while (true) {
        const std::optional<std::string_view> one = first.next();
        const std::optional<std::string_view> other = second.next();
        if (!one || !other)
            return !one && !other;
        if (!isPlaceholder(*one) && !isPlaceholder(*other) && *one != *other)
            return false;
    }
}

constexpr bool noTwoOverlap()
{
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            if (overlap(*all[i], *all[j]) || all[i]->name == all[j]->name)
                return false;
        }
    }
    return true;
}

} // namespace detail

static_assert(std::all_of(all.begin(), all.end(), detail::isWellFormed),
              "every path starts with \"/\" and its placeholders are whole segments");
static_assert(std::all_of(all.begin(), all.end(), detail::namesItsVersion),
              "every path names its call's version");
static_assert(detail::noTwoOverlap(), "no request could be two calls of the table");

} // namespace cloudcalls
