#pragma once

// The gentree protocol's JSON replies turned into typed values. Every parser stops at the
// first offending field and returns one English line naming it, each level adding its own
// prefix, so that one log line says exactly where a reply went wrong.

#include "sync_core/hash.h"

#include "pestd/expected.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qzsync::gentree {

// The key names of the protocol's requests and replies.
namespace key {
inline constexpr QLatin1StringView deletedAt {"deletedAt"};
inline constexpr QLatin1StringView entries {"entries"};
inline constexpr QLatin1StringView entryUuid {"entryUuid"};
inline constexpr QLatin1StringView fileHash {"fileHash"};
inline constexpr QLatin1StringView filePath {"filePath"};
inline constexpr QLatin1StringView generation {"generation"};
inline constexpr QLatin1StringView hash {"hash"};
inline constexpr QLatin1StringView id {"id"};
inline constexpr QLatin1StringView lastPurgeGeneration {"lastPurgeGeneration"};
inline constexpr QLatin1StringView library {"library"};
inline constexpr QLatin1StringView op {"op"};
inline constexpr QLatin1StringView ops {"ops"};
inline constexpr QLatin1StringView path {"path"};
inline constexpr QLatin1StringView payload {"payload"};
inline constexpr QLatin1StringView postEntryHash {"postEntryHash"};
inline constexpr QLatin1StringView preEntryGeneration {"preEntryGeneration"};
inline constexpr QLatin1StringView session {"session"};
inline constexpr QLatin1StringView sessionId {"sessionId"};
inline constexpr QLatin1StringView sizeBytes {"sizeBytes"};
inline constexpr QLatin1StringView state {"state"};
inline constexpr QLatin1StringView uuid {"uuid"};
} // namespace key

struct Library
{
    std::int64_t generation = 0;
    std::optional<Hash> hash;
};

struct File
{
    QByteArray path;
    std::int64_t generation = 0;
    std::optional<Hash> hash;
    std::int64_t sizeBytes = 0;
    bool deleted = false;
};

struct Entry
{
    QByteArray id;
    std::int64_t generation = 0;
    std::optional<Hash> hash;
    std::int64_t sizeBytes = 0;
    bool deleted = false;
    std::vector<File> files;
};

enum class SessionState { Pending = 0, Complete = 1 };

struct Session
{
    SessionState state = SessionState::Pending;
    QByteArray id;
};

struct EntriesResponse
{
    std::vector<Entry> entries;
    std::optional<std::int64_t> lastPurgeGeneration;
    Library library;
};

struct SessionResponse
{
    Session session;
    std::optional<Library> library;
};

pestd::expected<QJsonObject, std::string> checkResponse(const QByteArray &body);
pestd::expected<std::int64_t, std::string> toNonNegativeInt(const QJsonValue &value);
pestd::expected<QUuid, std::string> toUuid(const QJsonValue &value);
pestd::expected<File, std::string> toFile(const QJsonObject &file);
pestd::expected<std::vector<File>, std::string> toFiles(const QJsonObject &entry);
pestd::expected<Entry, std::string> toEntry(const QJsonObject &entry);
pestd::expected<std::vector<Entry>, std::string> toEntries(const QJsonObject &payload);
pestd::expected<Library, std::string> toLibrary(const QJsonObject &payload);
pestd::expected<std::optional<std::int64_t>, std::string>
toLastPurgeGeneration(const QJsonObject &payload);
pestd::expected<EntriesResponse, std::string> toEntriesResponse(const QByteArray &body);
pestd::expected<Session, std::string> toSession(const QJsonObject &payload);
pestd::expected<SessionResponse, std::string> toSessionResponse(const QByteArray &body);

// Only for logging a reply that failed to parse: the first maxBytes of it, with every byte
// outside printable ASCII shown as "?" when sanitize is set.
QByteArray replyExcerpt(const QByteArray &body, bool sanitize, qsizetype maxBytes);

} // namespace qzsync::gentree

Q_DECLARE_METATYPE(qzsync::gentree::Library)
Q_DECLARE_METATYPE(qzsync::gentree::Entry)
