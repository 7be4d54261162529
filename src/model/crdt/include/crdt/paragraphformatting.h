#pragma once

// Paragraph styles of a text document, keyed by the id of the newline in front of each
// paragraph (the null id for the first one), merged last writer wins.

#include "crdt/id.h"
#include "crdt/uuidindexmap.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace crdt {

enum class BaseStyle : std::uint8_t { Unset = 0, None = 1, Text = 2, List = 3, ImageBlock = 4 };

namespace TextProperties {
enum class FontSize : std::uint8_t { Paragraph = 0, Title = 1, Subheading2 = 2, Subheading = 3 };
}

enum class ListType : std::uint8_t { Bullet = 0, Checkbox = 1, Numbered = 2 };

enum class CheckState : std::uint8_t {
    Unchecked = 0,
    Checked = 1,
    PartiallyChecked = 2,
    ImplicitlyChecked = 3,
};

class ParagraphFormatting
{
public:
    struct StyleObject
    {
        std::uint8_t baseStyle = static_cast<std::uint8_t>(BaseStyle::None);
        // Laid out by baseStyle: Text has the font size in bits 0-7 and the indent in 8-11;
        // List has the indent in 0-3, the list type in 4-7 and the check state in 8-10.
        std::uint32_t styleProperties = 0;
        // Bytes of a stored record that this version does not read, written back as they
        // came. Absent and present-but-empty differ.
        std::optional<std::vector<std::uint8_t>> trailing;

        static StyleObject text(TextProperties::FontSize size, unsigned indent = 0);
        static StyleObject list(ListType type, unsigned indent = 0,
                                CheckState check = CheckState::Unchecked);
        static StyleObject imageBlock();

        BaseStyle base() const { return static_cast<BaseStyle>(baseStyle); }
        TextProperties::FontSize fontSize() const;
        unsigned textIndent() const { return (styleProperties >> 8) & 0xf; }
        unsigned listIndent() const { return styleProperties & 0xf; }
        ListType listType() const { return static_cast<ListType>((styleProperties >> 4) & 0xf); }
        CheckState checkState() const
        {
            return static_cast<CheckState>((styleProperties >> 8) & 0x7);
        }

        bool operator==(const StyleObject &) const = default;
    };

    struct Entry
    {
        StyleObject style;
        Id version;
    };

    using Map = std::unordered_map<Id, Entry>;

    StyleObject styleOf(Id paragraph) const;
    StyleObject take(Id paragraph);
    StyleObject set(Id paragraph, const StyleObject &style, Id version);

    // Keys whose entry changed. The other map's ids must already be in this table's terms.
    std::vector<Id> merge(const ParagraphFormatting &other, const UuidIndexMap &authors);
    static bool mergeEntry(Entry &ours, const Entry &theirs, const UuidIndexMap &authors);

    const Map &entries() const { return m_entries; }
    bool contains(Id paragraph) const { return m_entries.count(paragraph) != 0; }

    // The stored form's bytes after its known fields, kept for the writer.
    std::vector<std::uint8_t> trailing;

private:
    Map m_entries;
};

// The legacy code 0-12 that names the common records.
ParagraphFormatting::StyleObject styleFromCode(std::uint8_t code);
std::uint8_t styleCode(const ParagraphFormatting::StyleObject &style);
// True when the legacy code alone stands for the record.
bool styleFlag(const ParagraphFormatting::StyleObject &style);

} // namespace crdt
