#pragma once

// The two blocks that carry the scene tree: one move block (tag 1) per entry of the tree's
// move log, and one node block (tag 2) per node with its registers.
//
// Move payload: 1 id, 2 node, 3 the item flag (one byte), 4 the update (1 parent, 2 an
// empty value sub-block, then the update's trailing bytes), then the move's trailing bytes.
//
// Node payload: 1 id, 2 name, 3 visibility, 4-6 the anchor in its obsolete form (id, mode
// byte, threshold f32: read, never written), 7-10 the anchor registers (id, mode, threshold,
// initial origin x), then the node's trailing bytes. A non-null id in field 4 marks the
// obsolete form: its values fill the registers with null timestamps, and fields 7-10 are not
// looked for (they stay in the trailing bytes).
//
// The readers fill a record for the block loop, which hands it to the scene integrator; the
// writers fill the payload buffer, and the block loop writes the header with the versions
// below. Malformed payloads throw, as every payload reader does.

#include "scene/model/scenetreenode.h"
#include "scene/pagefile/pagefile-register.h"
#include "scene/serialization/tagged-reader.h"

#include "crdt/id.h"
#include "crdt/tree.h"
#include "crdt/uuidindexmap.h"

#include <cstdint>
#include <memory>

namespace scenefile {

// One entry of the move log as a block stores it. The block's version bytes live in
// update.version / update.minVersion, where the tree keeps them with the record.
using SceneTreeMove = crdt::Tree::Move;

// For nodes made by the program.
inline constexpr std::uint8_t treeNodeDefaultBlockVersion = 2;
inline constexpr std::uint8_t treeNodeDefaultBlockMinVersion = 1;

// Into move, which starts over as a zeroed record (item flag 0) holding the block's version
// bytes. An empty payload holds no field.
//
// The update's field 2 has its length checked but is not decoded; it stays in the update's
// trailing bytes as it was, tag and length included, so that a value a newer writer put
// there is written back unchanged.
template<typename R>
void readTreeMovePayload(R &reader, SceneTreeMove &move, std::uint32_t payloadLength,
                         std::uint8_t version, std::uint8_t minVersion)
{
    move = SceneTreeMove();
    move.item = false;
    move.update.version = version;
    move.update.minVersion = minVersion;
    if (payloadLength == 0)
        return;
    const std::uint32_t limit = payloadLength;
    std::uint8_t item = 0;
    reader.getField(1, move.id, limit).getField(2, move.node, limit).getField(3, item, limit);
    move.item = item != 0;
    reader.getSubBlock(4, limit, [&](std::uint32_t end) {
        if (end <= reader.position())
            return;
        reader.getField(1, move.update.parent, end);
        const std::uint32_t valueAt = reader.position();
        reader.getSubBlock(2, end, [](std::uint32_t) {});
        reader.seek(valueAt);
        readRawTail(reader, move.update.trailingBytes, end);
    });
    readRawTail(reader, move.trailingBytes, limit);
}

// The empty value field is never written: an empty sub-block is dropped anyway.
template<typename W>
void writeTreeMovePayload(W &writer, const SceneTreeMove &move)
{
    writer.putField(1, move.id)
        .putField(2, move.node)
        .putField(3, static_cast<std::uint8_t>(move.item ? 1 : 0));
    writer.putSubBlock(4, [&] {
        writer.putField(1, move.update.parent);
        writer.putBytes(move.update.trailingBytes.bytes());
    });
    writer.putBytes(move.trailingBytes.bytes());
}

// The version bytes of the block the move was read from; 1 and 1 for a move made by the
// program (version byte 0). A read minVersion of 0 is kept.
inline std::uint8_t treeMoveBlockVersion(const SceneTreeMove &move)
{
    return move.update.blockVersion();
}
inline std::uint8_t treeMoveBlockMinVersion(const SceneTreeMove &move)
{
    return move.update.blockMinVersion();
}

// Into node, a node just made for the block (registers at their defaults, null timestamps).
// Sets its version bytes; an empty payload holds no field.
template<typename R>
void readTreeNodePayload(R &reader, SceneTreeNode &node, std::uint32_t payloadLength,
                         std::uint8_t version, std::uint8_t minVersion)
{
    node.version = version;
    node.minVersion = minVersion;
    node.trailingBytes.clear();
    if (payloadLength == 0)
        return;
    const std::uint32_t limit = payloadLength;
    reader.getField(1, node.id, limit);
    readRegister(reader, 2, node.name, limit);
    readRegister(reader, 3, node.visible, limit);
    crdt::Id obsoleteAnchor;
    reader.getField(4, obsoleteAnchor, limit);
    if (obsoleteAnchor.counter() != 0) {
        node.anchorId.value = obsoleteAnchor;
        std::uint8_t mode = 0;
        const std::uint32_t modeAt = reader.position();
        reader.getField(5, mode, limit);
        if (reader.position() != modeAt)
            node.anchorMode.value = mode;
        reader.getField(6, node.anchorThreshold.value, limit);
    } else {
        readRegister(reader, 7, node.anchorId, limit);
        readRegister(reader, 8, node.anchorMode, limit, byteKind);
        readRegister(reader, 9, node.anchorThreshold, limit);
        readRegister(reader, 10, node.AnchorInitialOriginX, limit);
    }
    readRawTail(reader, node.trailingBytes, limit);
}

// A new node bound to authors (which must outlive it) and to no tree, filled from the
// payload; the integrator gives it its tree.
std::shared_ptr<SceneTreeNode> readTreeNode(serialization::MemoryReader &reader,
                                            const crdt::UuidIndexMap &authors,
                                            std::uint32_t payloadLength, std::uint8_t version,
                                            std::uint8_t minVersion);

// Whether the node has an anchor to store: a set anchor id register, or an anchor id read
// in the obsolete form, whose registers have null timestamps. The latter is stored in the
// current form with those null timestamps, so that the first store keeps it and any set
// register of another copy still wins over it in a merge.
inline bool treeNodeHasAnchor(const SceneTreeNode &node)
{
    return node.anchorId.timestamp.counter() != 0 || node.anchorId.value.counter() != 0;
}

// Fields 4-6 are never written.
template<typename W>
void writeTreeNodePayload(W &writer, const SceneTreeNode &node)
{
    writer.putField(1, node.id);
    writeRegister(writer, 2, node.name);
    writeRegister(writer, 3, node.visible);
    const bool anchored = treeNodeHasAnchor(node);
    if (anchored) {
        writeRegister(writer, 7, node.anchorId);
        writeRegister(writer, 8, node.anchorMode, byteKind);
        writeRegister(writer, 9, node.anchorThreshold);
        writeRegister(writer, 10, node.AnchorInitialOriginX);
    }
    writer.putTrailing(node.trailingBytes, anchored ? 10 : 3, 10);
}

// The node's version bytes, each 0 replaced by its default on its own (2 and 1).
inline std::uint8_t treeNodeBlockVersion(const SceneTreeNode &node)
{
    return node.version != 0 ? node.version : treeNodeDefaultBlockVersion;
}
inline std::uint8_t treeNodeBlockMinVersion(const SceneTreeNode &node)
{
    return node.minVersion != 0 ? node.minVersion : treeNodeDefaultBlockMinVersion;
}

} // namespace scenefile
