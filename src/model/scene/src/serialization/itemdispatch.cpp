/*
 * Routes a scene item to the codec of its concrete type, in binary and in JSON form.
 * visitStoredKind() is the one switch behind the four entry points: it casts the item, and
 * overload resolution then picks the matching readItemValue() or writeItemValue(). In binary form
 * the writer puts a type byte before the value, while the reader takes the type from peekExtra()
 * and fills an item the caller has already made.
 */
#include "scene/serialization/itemdispatch.h"

#include "items/sceneitem-log.h"
#include "scene/serialization/line-codec.h"
#include "serialization/glyphrange-codec.h"
#include "serialization/group-codec.h"
#include "serialization/image-codec.h"
#include "serialization/scenefile-log.h"

#include "shared/log.h"

#include <type_traits>

namespace serialization {

namespace {

// Carries the constness of the visited item over to the concrete type, so that one visitor serves
// both readers and writers.
template<typename From, typename To>
using LikeConst = std::conditional_t<std::is_const_v<From>, const To, To>;

// Calls value(concrete item) for the kinds that have a stored value; false for the others.
template<typename Item, typename F>
bool visitStoredKind(Item &item, F &&value)
{
    // The casts are unchecked: type() has to name the item's real class. A new stored kind needs a
    // case here and a name in storedKindName(); with the name alone, readSceneItem() would accept
    // the kind and read nothing.
    switch (item.type()) {
    case SceneItem::GlyphRange:
        value(static_cast<LikeConst<Item, SceneGlyphRangeItem> &>(item));
        return true;
    case SceneItem::Group:
        value(static_cast<LikeConst<Item, SceneGroupItem> &>(item));
        return true;
    case SceneItem::Line:
        value(static_cast<LikeConst<Item, SceneLineItem> &>(item));
        return true;
    case SceneItem::Image:
        value(static_cast<LikeConst<Item, SceneImageItem> &>(item));
        return true;
    default:
        return false;
    }
}

// How the read errors name the kinds that have a stored value; null for the others.
const char *storedKindName(std::uint8_t type)
{
    switch (type) {
    case SceneItem::GlyphRange:
        return "glyphrange";
    case SceneItem::Group:
        return "group";
    case SceneItem::Line:
        return "line";
    case SceneItem::Image:
        return "image";
    default:
        return nullptr;
    }
}

void warnNoWriteFunction(std::uint8_t type)
{
    LOG_WARNING(lcSceneFile, "no write function for m_type={}", type);
}

} // namespace

template<typename Source>
void readSceneItem(Reader<Source> &reader, SceneItem *item, std::uint32_t limit)
{
    const std::uint8_t type = reader.peekExtra();
    if (const char *kind = storedKindName(type); kind == nullptr) {
        reader.logError(BinaryState::levelOverflow,
                        fmt::format("no read function for type={}", type));
    } else if (item == nullptr || item->type() != type) {
        reader.logError(BinaryState::levelOverflow,
                        fmt::format("unable to get {} from type={}", kind, type));
    } else {
        // The result can be dropped: the type has a name and the item shares it, so the visit
        // finds a case.
        visitStoredKind(*item, [&](auto &concrete) { readItemValue(reader, concrete, limit); });
    }
    // A value read only in part (a data error, fields of a newer version) must not shift
    // what the caller reads after it.
    const std::uint32_t at = reader.position();
    // At position 40 with limit 52, the last 12 bytes are skipped. A codec that took its trailing
    // bytes has already reached limit, and nothing is logged.
    if (limit != 0 && at < limit) {
        LOG_WARNING(lcSceneItem, "Bytes left when reading sceneitem {} < {} for type {}", at, limit,
                    type);
        reader.seek(limit);
    }
}

template<typename Sink>
void writeSceneItem(Writer<Sink> &writer, const SceneItem &item)
{
    // Written before the kind is looked up, so an item without a stored value leaves its type byte
    // with nothing after it.
    writer.putc(item.type());
    if (!visitStoredKind(item, [&](const auto &concrete) { writeItemValue(writer, concrete); }))
        warnNoWriteFunction(item.type());
}

void writeSceneItemJson(JsonWriter &writer, const SceneItem &item)
{
    if (!visitStoredKind(item, [&](const auto &concrete) { writeItemValue(writer, concrete); }))
        warnNoWriteFunction(item.type());
}

bool readSceneItemJson(JsonReader &reader, SceneItem &item)
{
    bool read = false;
    visitStoredKind(item, [&](auto &concrete) {
        // Decided at compile time for each kind: one whose codec has no JSON reader, such as the
        // image, compiles to nothing and the result stays false. True means that a reader ran, not
        // that it found every field.
        if constexpr (requires { readItemValue(reader, concrete); }) {
            readItemValue(reader, concrete);
            read = true;
        }
    });
    return read;
}

template void readSceneItem(MemoryReader &, SceneItem *, std::uint32_t);
template void readSceneItem(DeviceReader &, SceneItem *, std::uint32_t);
template void writeSceneItem(MemoryWriter &, const SceneItem &);
template void writeSceneItem(CountingWriter &, const SceneItem &);
template void writeSceneItem(DeviceWriter &, const SceneItem &);

} // namespace serialization
