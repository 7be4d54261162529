#pragma once

// The docSchema texts of the sync1_5 protocol: a node's children with their hashes and
// sizes, in version 3 (the node's hash is the hash of its children's hashes) or version 4 (the
// node's hash is the SHA-256 of this text). The text is hashed and exchanged with the cloud,
// so every byte is fixed. Reading a downloaded schema fills the Server slots of the children.

#include "sync_core/node-hash.h"

#include "pestd/expected.h"
#include "shared/enum-names.h"

#include <QByteArray>
#include <QByteArrayView>

#include <charconv>
#include <cstdint>
#include <string>
#include <type_traits>

namespace qzsync {

class EntryNode;
class RootNode;

#define QZ_SYNC_SCHEMA_ERROR_LIST(X)                                                               \
    X(FieldsMismatch, 0)                                                                           \
    X(ValueMismatch, 1)                                                                            \
    X(NoContent, 2)                                                                                \
    X(Inconsistent, 3)                                                                             \
    X(Version, 4)                                                                                  \
    X(NoChildren, 5)
enum class SchemaError : std::int32_t { QZ_SYNC_SCHEMA_ERROR_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(SchemaError, QZ_SYNC_SCHEMA_ERROR_LIST)

struct SchemaLine
{
    QByteArray hash;
    QByteArray path;
    qint64 size = 0;
    bool isDirectory = false;
    std::uint32_t hints = 0;
    std::uint32_t childCount = 0;
};

struct SchemaDescription
{
    std::uint32_t hints = 0;
    QByteArray id;
    std::uint32_t childCount = 0;
    std::uint64_t childrenSize = 0;
};

QByteArray createSchema(const EntryNode &node, Location location, SchemaVersion requested);
QByteArray createSchema(const RootNode &node, Location location, SchemaVersion requested);

pestd::expected<int, std::string> versionFromSchema(QByteArrayView text);
pestd::expected<SchemaLine, SchemaError> parseSchemaLineV3(QByteArrayView line);
pestd::expected<SchemaLine, SchemaError> parseSchemaLineV4(QByteArrayView line);
pestd::expected<SchemaDescription, SchemaError> parseDescriptionV4(QByteArrayView line);
// Exactly 64 hex digits.
pestd::expected<QByteArray, SchemaError> parseHash(QByteArrayView field, QByteArrayView line);

// The digits of the base from the start of the field; what follows them is ignored.
template<typename Number>
pestd::expected<Number, std::string> parseSchemaNumber(QByteArrayView field, int base)
{
    Number value {};
    const char *begin = field.data();
    const char *end = begin + field.size();
    if (std::is_unsigned_v<Number> && begin != end && *begin == '-')
        return pestd::make_unexpected(std::string("failed to parse number from schema"));
    const auto result = std::from_chars(begin, end, value, base);
    if (result.ec != std::errc())
        return pestd::make_unexpected(std::string("failed to parse number from schema"));
    return value;
}

pestd::expected<void, SchemaError> buildServerChildrenFromSchema(EntryNode &node,
                                                                 const QByteArray &schema);
pestd::expected<void, SchemaError> buildServerChildrenFromSchema(RootNode &node,
                                                                 const QByteArray &schema);
pestd::expected<void, SchemaError> createNode(const SchemaLine &line, EntryNode &parent,
                                              SchemaVersion version);
pestd::expected<void, SchemaError> createNode(const SchemaLine &line, RootNode &parent,
                                              SchemaVersion version);

} // namespace qzsync
