#pragma once

// The value of every item of a text document: a run of characters, one inline image (its
// UUID in braced form, shown as U+FFFC) or a zero-width format marker.

#include "crdt/item.h"
#include "crdt/textstyle.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace crdt {

// The one-character text U+FFFC that stands for an inline image.
const QString &objectReplacementCharacter();
// The one shared character a deleted run keeps in place of its text.
const QString &deletedRunText();

struct Text
{
    QString str;
    std::int32_t format = 0;

    Text() = default;
    explicit Text(QString text) : str(std::move(text)) { }
    Text(QString text, std::int32_t marker) : str(std::move(text)), format(marker) { }

    static Text image(const QUuid &uuid)
    {
        return {uuid.toString(QUuid::WithBraces),
                static_cast<std::int32_t>(FormatMarker::InlineImage)};
    }
    static Text marker(std::int32_t marker, QString payload = {})
    {
        return {std::move(payload), marker};
    }

    bool isRun() const { return format == 0; }
    bool isImage() const { return format == static_cast<std::int32_t>(FormatMarker::InlineImage); }
    bool isMarker() const { return !isRun() && !isImage(); }
    QUuid imageUuid() const { return QUuid::fromString(str); }

    // U+FFFC for an image, the stored text for everything else.
    const QString &displayText() const;

    bool operator==(const Text &) const = default;
};

template<>
struct ItemValueTraits<Text>
{
    static constexpr bool runs = true;

    static std::uint64_t length(const Text &value)
    {
        return value.isRun() ? static_cast<std::uint64_t>(value.str.size()) : 1;
    }
    static bool joinable(const Text &a, const Text &b)
    {
        return a.isRun() && b.isRun() && !a.str.isEmpty() && !b.str.isEmpty();
    }
    // Typing appends one character at a time, which QString takes in far fewer steps than
    // a string.
    static void append(Text &a, const Text &b)
    {
        if (b.str.size() == 1)
            a.str.append(b.str.front());
        else
            a.str += b.str;
    }
    static std::optional<Text> part(const Text &value, std::uint32_t offset, std::uint32_t count)
    {
        if (value.isRun())
            return Text(value.str.mid(offset, count));
        // Images and markers are one element each and are never cut.
        if (offset == 0 && count == 1)
            return value;
        return {};
    }
    static void truncate(Text &value, std::uint32_t count)
    {
        if (value.isRun())
            value.str.truncate(count);
    }
    // A tombstone's characters are never read again, but whether it joins a neighbour asks
    // for a non-empty run (tombstones read from a file carry no text and join nothing), so
    // a deleted run keeps one shared character instead of its own text.
    static void dropDeleted(Text &value)
    {
        if (value.isRun() && !value.str.isEmpty())
            value.str = deletedRunText();
    }
    static ValueCheck check(const Text &value)
    {
        if (!value.isRun())
            return ValueCheck::Valid;
        if (value.str.isEmpty())
            return ValueCheck::Empty;
        return ValueCheck::Valid;
    }
};

} // namespace crdt
