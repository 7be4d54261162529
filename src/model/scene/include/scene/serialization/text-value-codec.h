#pragma once

// The stored form of the page's rich text: the text document (its character sequence and
// its paragraph styles), the sequence items with their run values, the style map with its
// last-writer-wins styles, and the text settings with the width register. Every value keeps
// the bytes after its known fields and writes them back unchanged; the run value, the
// registers and the map entries keep none, as their fields end where the next thing begins.

#include "scene/serialization/json-field-names.h"
#include "scene/serialization/json-source.h"
#include "scene/serialization/tagged-encoding.h"
#include "scene/serialization/tagged-register.h"
#include "scene/text/textsettings.h"

#include "crdt/logging.h"
#include "crdt/lwwregister.h"
#include "crdt/paragraphformatting.h"
#include "crdt/text.h"
#include "crdt/textdocument.h"
#include "crdt/textitem.h"

#include "shared/log.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace serialization {

// Places items read from a stored text into the sequence. A list in document order (the
// form every writer produces) is appended as it stands; a list in id order is integrated
// item by item; into a sequence that already holds items, the list is sorted by id and
// integrated.
void loadTextItems(crdt::TextSequence &sequence, std::vector<crdt::TextItem> items);

namespace detail {
void logDeletedValueError(const crdt::TextItem &item);
void keepTrailing(crdt::TrailingBytes &target, std::vector<std::uint8_t> bytes);
} // namespace detail

// The run value: the string, untagged, then field 2 the marker kind when it is not 0.
template<>
struct Codec<crdt::Text>
{
    static constexpr FieldNames fieldNames = fieldnames::textRun;

    template<typename W>
    static void write(W &writer, const crdt::Text &value)
    {
        writer.putRawString(1, value.str);
        if (value.format != 0)
            writer.putField(2, static_cast<std::uint32_t>(value.format));
    }
    template<typename R>
    static void read(R &reader, crdt::Text &value, std::uint32_t limit)
    {
        reader.getString(value.str, limit);
        reader.getField(2, value.format, limit);
    }
};

// A sequence item: its ids, the deleted length (always), and the run value of a live item.
template<>
struct Codec<crdt::TextItem>
{
    static constexpr FieldNames fieldNames = fieldnames::textItem;

    template<typename W>
    static void write(W &writer, const crdt::TextItem &item)
    {
        writer.putField(2, item.id).putField(3, item.left).putField(4, item.right);
        writer.putField(5, item.deletedLength);
        if (item.deletedLength == 0)
            writer.putField(6, item.value);
        writer.putTrailing(item.trailingBytes.bytes(), item.deletedLength == 0 ? 6 : 5, 6);
    }
    template<typename R>
    static void read(R &reader, crdt::TextItem &item, std::uint32_t limit)
    {
        reader.getField(2, item.id, limit)
            .getField(3, item.left, limit)
            .getField(4, item.right, limit)
            .getField(5, item.deletedLength, limit);
        try {
            reader.getField(6, item.value, limit);
        } catch (const std::exception &) {
            if (item.isDeleted())
                detail::logDeletedValueError(item);
            throw;
        }
        std::vector<std::uint8_t> rest;
        reader.readBytes(rest, limit);
        detail::keepTrailing(item.trailingBytes, std::move(rest));
    }
};

// The character sequence: field 1 the item list, in document order, tombstones included.
template<>
struct Codec<crdt::TextSequence>
{
    static constexpr FieldNames fieldNames = fieldnames::sequence;

    template<typename W>
    static void write(W &writer, const crdt::TextSequence &sequence)
    {
        writer.putList(1, sequence.items());
        writer.putBytes(sequence.trailingBytes);
    }
    template<typename R>
    static void read(R &reader, crdt::TextSequence &sequence, std::uint32_t limit)
    {
        std::vector<crdt::TextItem> items;
        reader.getField(1, items, limit);
        loadTextItems(sequence, std::move(items));
        reader.readBytes(sequence.trailingBytes, limit);
    }
};

// A paragraph style: its legacy code always, the kind and properties only when the code
// does not describe it fully.
template<>
struct Codec<crdt::ParagraphFormatting::StyleObject>
{
    using Style = crdt::ParagraphFormatting::StyleObject;
    static constexpr FieldNames fieldNames = fieldnames::paragraphStyle;

    template<typename W>
    static void write(W &writer, const Style &style)
    {
        writer.putField(1, crdt::styleCode(style));
        const bool described = !crdt::styleFlag(style);
        if (described)
            writer.putField(2, style.baseStyle).putField(3, style.styleProperties);
        if (style.trailing)
            writer.putTrailing(*style.trailing, described ? 3 : 1, 3);
    }
    template<typename R>
    static void read(R &reader, Style &style, std::uint32_t limit)
    {
        std::uint8_t legacy = 0;
        std::uint8_t base = 0;
        std::uint32_t properties = 0;
        reader.getField(1, legacy, limit).getField(2, base, limit).getField(3, properties, limit);
        style = base != 0 ? Style {base, properties, std::nullopt} : crdt::styleFromCode(legacy);
        std::vector<std::uint8_t> rest;
        reader.readBytes(rest, limit);
        if (!rest.empty())
            style.trailing = std::move(rest);
    }
};

// A last-writer-wins paragraph style; also the value of a style map entry.
template<>
struct Codec<crdt::ParagraphFormatting::Entry>
{
    static constexpr FieldNames fieldNames = fieldnames::paragraphStyleRegister;

    template<typename W>
    static void write(W &writer, const crdt::ParagraphFormatting::Entry &entry)
    {
        writer.putField(1, entry.version).putField(2, entry.style);
    }
    template<typename R>
    static void read(R &reader, crdt::ParagraphFormatting::Entry &entry, std::uint32_t limit)
    {
        reader.getField(1, entry.version, limit).getField(2, entry.style, limit);
    }
};

// The paragraph styles: field 1 the map from paragraph id to style. A key met twice, or
// already held, keeps the style it has.
template<>
struct Codec<crdt::ParagraphFormatting>
{
    static constexpr FieldNames fieldNames = fieldnames::paragraphFormatting;

    template<typename W>
    static void write(W &writer, const crdt::ParagraphFormatting &formatting)
    {
        writer.putMap(1, formatting.entries());
        writer.putBytes(formatting.trailing);
    }
    template<typename R>
    static void read(R &reader, crdt::ParagraphFormatting &formatting, std::uint32_t limit)
    {
        reader.getSubBlock(1, limit, [&](std::uint32_t end) {
            reader.readMap(end, [&](crdt::Id key, std::uint32_t entryLimit) {
                crdt::ParagraphFormatting::Entry entry;
                Codec<crdt::ParagraphFormatting::Entry>::read(reader, entry, entryLimit);
                reader.checkOverflow(entryLimit);
                keepFirst(formatting, key, entry);
            });
        });
        reader.readBytes(formatting.trailing, limit);
    }
    // The JSON form holds each entry's style in an object of its own.
    static void read(JsonReader &reader, crdt::ParagraphFormatting &formatting, std::uint32_t)
    {
        using Entry = crdt::ParagraphFormatting::Entry;
        reader.getMap(1, Codec<Entry>::fieldNames, [&](crdt::Id key, JsonReader &entryReader) {
            Entry entry;
            Codec<Entry>::read(entryReader, entry, 0);
            keepFirst(formatting, key, entry);
        });
    }

private:
    static void keepFirst(crdt::ParagraphFormatting &formatting, crdt::Id key,
                          const crdt::ParagraphFormatting::Entry &entry)
    {
        if (!formatting.contains(key))
            formatting.set(key, entry.style, entry.version);
    }
};

// The rich text: field 1 the sequence, field 2 the paragraph styles.
template<>
struct Codec<crdt::TextDocument>
{
    static constexpr FieldNames fieldNames = fieldnames::textDocument;

    template<typename W>
    static void write(W &writer, const crdt::TextDocument &document)
    {
        writer.putField(1, document.sequence()).putField(2, document.paragraphs());
        writer.putBytes(document.trailingBytes);
    }
    template<typename R>
    static void read(R &reader, crdt::TextDocument &document, std::uint32_t limit)
    {
        reader.getField(1, document.sequence(), limit).getField(2, document.paragraphs(), limit);
        reader.readBytes(document.trailingBytes, limit);
        document.invalidatePositionCache();
        // Only logs what it finds; a text with stray markers is still read.
        document.validateMarkers();
    }
};

// The text settings: field 1 the width register.
template<>
struct Codec<scene::TextSettings>
{
    static constexpr FieldNames fieldNames = fieldnames::textSettings;

    template<typename W>
    static void write(W &writer, const scene::TextSettings &settings)
    {
        writer.putField(1, settings.textWidth);
        writer.putBytes(settings.trailingBytes);
    }
    template<typename R>
    static void read(R &reader, scene::TextSettings &settings, std::uint32_t limit)
    {
        reader.getField(1, settings.textWidth, limit);
        reader.readBytes(settings.trailingBytes, limit);
    }
};

} // namespace serialization
