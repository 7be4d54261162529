#include "crdt/paragraphformatting.h"

namespace crdt {

using StyleObject = ParagraphFormatting::StyleObject;

StyleObject StyleObject::text(TextProperties::FontSize size, unsigned indent)
{
    return {static_cast<std::uint8_t>(BaseStyle::Text),
            static_cast<std::uint32_t>(size) | ((indent & 0xf) << 8), std::nullopt};
}

StyleObject StyleObject::list(ListType type, unsigned indent, CheckState check)
{
    return {static_cast<std::uint8_t>(BaseStyle::List),
            (indent & 0xf) | (static_cast<std::uint32_t>(type) << 4)
                | (static_cast<std::uint32_t>(check) << 8),
            std::nullopt};
}

StyleObject StyleObject::imageBlock()
{
    return {static_cast<std::uint8_t>(BaseStyle::ImageBlock), 0, std::nullopt};
}

TextProperties::FontSize StyleObject::fontSize() const
{
    return static_cast<TextProperties::FontSize>(styleProperties & 0xff);
}

StyleObject styleFromCode(std::uint8_t code)
{
    using TextProperties::FontSize;
    switch (code) {
    case 1:
        return StyleObject::text(FontSize::Paragraph);
    case 2:
        return StyleObject::text(FontSize::Title);
    case 3:
        return StyleObject::text(FontSize::Subheading2);
    case 4:
        return StyleObject::list(ListType::Bullet, 0);
    case 5:
        return StyleObject::list(ListType::Bullet, 1);
    case 6:
        return StyleObject::list(ListType::Checkbox, 0, CheckState::Unchecked);
    case 7:
        return StyleObject::list(ListType::Checkbox, 0, CheckState::Checked);
    case 8:
        return StyleObject::list(ListType::Checkbox, 1, CheckState::Unchecked);
    case 9:
        return StyleObject::list(ListType::Checkbox, 1, CheckState::Checked);
    case 10:
        return StyleObject::list(ListType::Numbered, 0);
    case 11:
        return StyleObject::list(ListType::Numbered, 1);
    case 12:
        return StyleObject::imageBlock();
    default:
        return {};
    }
}

std::uint8_t styleCode(const StyleObject &style)
{
    using TextProperties::FontSize;
    switch (style.base()) {
    case BaseStyle::Text:
        switch (style.fontSize()) {
        case FontSize::Title:
            return 2;
        case FontSize::Subheading2:
        case FontSize::Subheading:
            return 3;
        default:
            return 1;
        }
    case BaseStyle::List: {
        const bool indented = style.listIndent() != 0;
        switch (style.listType()) {
        case ListType::Checkbox:
            if (style.checkState() == CheckState::Checked)
                return indented ? 9 : 7;
            return indented ? 8 : 6;
        case ListType::Numbered:
            return indented ? 11 : 10;
        default:
            return indented ? 5 : 4;
        }
    }
    case BaseStyle::ImageBlock:
        return 12;
    default:
        return 0;
    }
}

bool styleFlag(const StyleObject &style)
{
    switch (style.base()) {
    case BaseStyle::Text:
        return (style.styleProperties & 0xff) <= 2 && style.textIndent() == 0;
    case BaseStyle::List:
        return style.listIndent() == 0
            && (style.checkState() == CheckState::Unchecked
                || style.checkState() == CheckState::Checked);
    default:
        return true;
    }
}

StyleObject ParagraphFormatting::styleOf(Id paragraph) const
{
    const auto it = m_entries.find(paragraph);
    return it == m_entries.end() ? StyleObject {} : it->second.style;
}

StyleObject ParagraphFormatting::take(Id paragraph)
{
    const auto it = m_entries.find(paragraph);
    if (it == m_entries.end())
        return {};
    StyleObject style = std::move(it->second.style);
    m_entries.erase(it);
    return style;
}

StyleObject ParagraphFormatting::set(Id paragraph, const StyleObject &style, Id version)
{
    Entry &entry = m_entries[paragraph];
    StyleObject previous = std::move(entry.style);
    entry.style = style;
    entry.version = version;
    return previous;
}

bool ParagraphFormatting::mergeEntry(Entry &ours, const Entry &theirs, const UuidIndexMap &authors)
{
    if (theirs.version == ours.version && theirs.style == ours.style)
        return false;
    if (idLessAuthorDescending(theirs.version, ours.version, authors))
        return false;
    ours = theirs;
    return true;
}

std::vector<Id> ParagraphFormatting::merge(const ParagraphFormatting &other,
                                           const UuidIndexMap &authors)
{
    std::vector<Id> changed;
    for (const auto &[key, theirs] : other.m_entries) {
        const auto [it, created] = m_entries.try_emplace(key);
        if (mergeEntry(it->second, theirs, authors))
            changed.push_back(key);
        else if (created)
            m_entries.erase(it);
    }
    return changed;
}

} // namespace crdt
