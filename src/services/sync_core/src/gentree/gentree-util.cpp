#include "sync_core/gentree/gentree-util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <fmt/format.h>

#include <limits>

namespace qzsync::gentree {
namespace {

template<typename... Args>
pestd::unexpected<std::string> gentreeError(fmt::format_string<Args...> format, Args &&...args)
{
    return pestd::make_unexpected(fmt::format(format, std::forward<Args>(args)...));
}

std::string_view jsonTypeName(QJsonValue::Type type)
{
    switch (type) {
    case QJsonValue::Null:
        return "Null";
    case QJsonValue::Bool:
        return "Bool";
    case QJsonValue::Double:
        return "Double";
    case QJsonValue::String:
        return "String";
    case QJsonValue::Array:
        return "Array";
    case QJsonValue::Object:
        return "Object";
    case QJsonValue::Undefined:
        break;
    }
    return "Undefined";
}

pestd::expected<std::int64_t, std::string> readGeneration(const QJsonObject &object)
{
    auto value = toNonNegativeInt(object.value(key::generation));
    if (!value)
        return gentreeError("invalid generation: {}", value.unwrap_error_as());
    return value;
}

pestd::expected<std::int64_t, std::string> readSize(const QJsonObject &object)
{
    auto value = toNonNegativeInt(object.value(key::sizeBytes));
    if (!value)
        return gentreeError("invalid sizeBytes: {}", value.unwrap_error_as());
    return value;
}

// Arrays of entries and of files share their type rule and their per-index text.
template<typename T, typename Parse>
pestd::expected<std::vector<T>, std::string>
readArray(const QJsonObject &object, QLatin1StringView name, std::string_view element, Parse parse)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::vector<T>();
    if (!value.isArray())
        return gentreeError("incorrect type {}, expected {}", jsonTypeName(value.type()),
                            jsonTypeName(QJsonValue::Array));
    const QJsonArray array = value.toArray();
    std::vector<T> result;
    // The array is already in memory, so its length is no claim of the sender's.
    result.reserve(static_cast<std::size_t>(array.size()));
    for (qsizetype index = 0; index < array.size(); ++index) {
        auto parsed = parse(array.at(index).toObject());
        if (!parsed)
            return gentreeError("invalid {} at index:{}, {}", element, index,
                                parsed.unwrap_error_as());
        result.push_back(std::move(parsed.unwrap_as()));
    }
    return result;
}

pestd::expected<Hash, std::string> readHash(const QJsonObject &object)
{
    return Hash::fromHex(object.value(key::hash).toString());
}

} // namespace

pestd::expected<QJsonObject, std::string> checkResponse(const QByteArray &body)
{
    if (body.isEmpty())
        return gentreeError("no data");
    QJsonParseError error {-1, QJsonParseError::NoError};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError)
        return gentreeError("json parse error at offset {}: {}", error.offset,
                            error.errorString().toStdString());
    if (!document.isObject())
        return gentreeError("document is not a json object");
    const QJsonValue payload = document.object().value(key::payload);
    if (!payload.isObject())
        return gentreeError("payload is not a json object");
    return payload.toObject();
}

pestd::expected<std::int64_t, std::string> toNonNegativeInt(const QJsonValue &value)
{
    // QJsonValue::toInteger converts only doubles that hold a whole number in range.
    const qint64 number = value.toInteger(-1);
    if (number >= 0)
        return std::int64_t(number);
    return gentreeError("invalid non-negative integer ({})", value.toDouble(0));
}

pestd::expected<QUuid, std::string> toUuid(const QJsonValue &value)
{
    const QString text = value.toString();
    const QUuid uuid(text);
    if (uuid.isNull())
        return gentreeError("invalid uuid ({})", text.toStdString());
    return uuid;
}

pestd::expected<File, std::string> toFile(const QJsonObject &object)
{
    File file;
    auto generation = readGeneration(object);
    if (!generation)
        return gentreeError("invalid file.generation: {}", generation.unwrap_error_as());
    file.generation = generation.unwrap_as();
    const QJsonValue path = object.value(key::path);
    if (!path.isString() || path.toString().isEmpty())
        return gentreeError("invalid file.path");
    file.path = path.toString().toUtf8();
    if (object.contains(key::deletedAt)) {
        file.deleted = true;
        return file;
    }
    auto size = readSize(object);
    if (!size)
        return gentreeError("invalid file.sizeBytes: {}", size.unwrap_error_as());
    file.sizeBytes = size.unwrap_as();
    auto hash = readHash(object);
    if (!hash)
        return gentreeError("invalid file.hash: {}", hash.unwrap_error_as());
    file.hash = hash.unwrap_as();
    return file;
}

pestd::expected<std::vector<File>, std::string> toFiles(const QJsonObject &entry)
{
    return readArray<File>(entry, QLatin1StringView("files"), "file", toFile);
}

pestd::expected<Entry, std::string> toEntry(const QJsonObject &object)
{
    Entry entry;
    auto uuid = toUuid(object.value(key::uuid));
    if (!uuid)
        return gentreeError("invalid entry.uuid: {}", uuid.unwrap_error_as());
    entry.id = uuid->toByteArray(QUuid::WithoutBraces).toLower();
    auto generation = readGeneration(object);
    if (!generation)
        return gentreeError("invalid entry.generation: {}", generation.unwrap_error_as());
    entry.generation = generation.unwrap_as();
    if (object.contains(key::deletedAt)) {
        entry.deleted = true;
    } else {
        // An entry checks its hash before its size, a file the other way round.
        auto hash = readHash(object);
        if (!hash)
            return gentreeError("invalid entry.hash: {}", hash.unwrap_error_as());
        entry.hash = hash.unwrap_as();
        auto size = readSize(object);
        if (!size)
            return gentreeError("invalid entry.sizeBytes: {}", size.unwrap_error_as());
        entry.sizeBytes = size.unwrap_as();
    }
    auto files = toFiles(object);
    if (!files)
        return gentreeError("invalid entry.files: {}", files.unwrap_error_as());
    entry.files = std::move(files.unwrap_as());
    return entry;
}

pestd::expected<std::vector<Entry>, std::string> toEntries(const QJsonObject &payload)
{
    return readArray<Entry>(payload, key::entries, "entry", toEntry);
}

pestd::expected<Library, std::string> toLibrary(const QJsonObject &payload)
{
    const QJsonValue value = payload.value(key::library);
    if (!value.isObject())
        return gentreeError("library is not a json object");
    const QJsonObject object = value.toObject();
    Library library;
    auto generation = readGeneration(object);
    if (!generation)
        return gentreeError("invalid library.generation: {}", generation.unwrap_error_as());
    library.generation = generation.unwrap_as();
    auto hash = readHash(object);
    if (!hash)
        return gentreeError("invalid library.hash: {}", hash.unwrap_error_as());
    library.hash = hash.unwrap_as();
    return library;
}

pestd::expected<std::optional<std::int64_t>, std::string>
toLastPurgeGeneration(const QJsonObject &payload)
{
    if (!payload.contains(key::lastPurgeGeneration))
        return std::optional<std::int64_t>();
    auto value = toNonNegativeInt(payload.value(key::lastPurgeGeneration));
    if (!value)
        return gentreeError("invalid lastPurgeGeneration: {}", value.unwrap_error_as());
    return std::optional<std::int64_t>(value.unwrap_as());
}

pestd::expected<EntriesResponse, std::string> toEntriesResponse(const QByteArray &body)
{
    auto payload = checkResponse(body);
    if (!payload)
        return gentreeError("entries response error: {}", payload.unwrap_error_as());
    EntriesResponse response;
    auto entries = toEntries(payload.unwrap_as());
    if (!entries)
        return gentreeError("entries response entries error: {}", entries.unwrap_error_as());
    response.entries = std::move(entries.unwrap_as());
    auto library = toLibrary(payload.unwrap_as());
    if (!library)
        return gentreeError("entries response library error: {}", library.unwrap_error_as());
    response.library = library.unwrap_as();
    auto purge = toLastPurgeGeneration(payload.unwrap_as());
    if (!purge)
        return gentreeError("entries response lastPurgeGeneration error: {}",
                            purge.unwrap_error_as());
    response.lastPurgeGeneration = purge.unwrap_as();
    return response;
}

pestd::expected<Session, std::string> toSession(const QJsonObject &payload)
{
    const QJsonObject object = payload.value(key::session).toObject();
    const QString state = object.value(key::state).toString();
    if (state.isEmpty())
        return gentreeError("invalid session.state");
    Session session;
    if (state == QLatin1StringView("pending"))
        session.state = SessionState::Pending;
    else if (state == QLatin1StringView("completed"))
        session.state = SessionState::Complete;
    else
        return gentreeError("invalid session.state value: {}", state.toStdString());
    const QString id = object.value(key::id).toString();
    if (id.isEmpty())
        return gentreeError("invalid session.id");
    session.id = id.toUtf8();
    return session;
}

pestd::expected<SessionResponse, std::string> toSessionResponse(const QByteArray &body)
{
    auto payload = checkResponse(body);
    if (!payload)
        return gentreeError("session response error: {}", payload.unwrap_error_as());
    SessionResponse response;
    auto session = toSession(payload.unwrap_as());
    if (!session)
        return gentreeError("session response session error: {}", session.unwrap_error_as());
    response.session = session.unwrap_as();
    if (response.session.state == SessionState::Complete) {
        auto library = toLibrary(payload.unwrap_as());
        if (!library)
            return gentreeError("session response library error: {}", library.unwrap_error_as());
        response.library = library.unwrap_as();
    }
    return response;
}

QByteArray replyExcerpt(const QByteArray &body, bool sanitize, qsizetype maxBytes)
{
    QByteArray excerpt = body.left(std::max<qsizetype>(maxBytes, 0));
    if (sanitize) {
        for (char &byte : excerpt) {
            const auto value = static_cast<unsigned char>(byte);
            if (value < 0x20 || value > 0x7e)
                byte = '?';
        }
    }
    return excerpt;
}

} // namespace qzsync::gentree
