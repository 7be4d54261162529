/*
 * Copies, moves, clears and prints a node's hash, whose bytes may sit in a QByteArray constructed
 * inside the object's own storage; the kind records when they do.
 */
#include "sync_core/node-hash.h"

#include "optional-format.h"

namespace qzsync {

SchemaVersion NodeHash::schemaVersion() const
{
    // An unset version counts as hashOfHashesV3 as well.
    return m_version == SchemaVersion::hashOfSchemaV4 ? SchemaVersion::hashOfSchemaV4
                                                      : SchemaVersion::hashOfHashesV3;
}

NodeHash &NodeHash::assignHeld(const NodeHash &other)
{
    if (this == &other)
        return *this;
    assignBytes(other.bytes());
    takeDescription(other);
    return *this;
}

NodeHash &NodeHash::moveHeld(NodeHash &other)
{
    if (this == &other)
        return *this;
    if (other.m_kind != Kind::Other)
        return assignHeld(other);
    // The array is constructed by hand in raw storage, so whatever was held there has to go first.
    // The self-move check above matters for this step, which would otherwise drop the source.
    dropHeldBytes();
    new (m_data.data()) QByteArray(std::move(*other.heldBytes()));
    m_kind = Kind::Other;
    other.dropHeldBytes();
    takeDescription(other);
    return *this;
}

QByteArray NodeHash::toHex() const
{
    const QByteArrayView view = bytes();
    return QByteArray::fromRawData(view.data(), view.size()).toHex();
}

void NodeHash::clear()
{
    dropHeldBytes();
    m_size = 0;
    m_stamp = 0;
}

std::string format_as(const NodeHash &hash)
{
    return fmt::format("Hash(v{}, {} byte(s), @{})={}", formatOptional(hash.version(), "{:s}"),
                       hash.size(), hash.stamp(), hash.toHex().toStdString());
}

} // namespace qzsync
