/*
 * Describes a paragraph's look as a base style plus a word of packed bits for indent and check
 * state. Styles start from a Type, or from stored properties through fromTextProperties, and
 * type() maps them back to the nearest Type. The is... queries read the bits. The with... methods
 * and the indent and checkbox steps change a copy, while setIndentLevel and setCheckState change
 * the object itself. The meaning of the bits depends on the kind, so the kind is tested before a
 * field is read or written.
 */
#include "scene/text/paragraphstyle.h"

#include <algorithm>

namespace scene {

namespace {

using crdt::BaseStyle;
using crdt::CheckState;
using crdt::ListType;
using crdt::TextProperties::FontSize;
using StyleObject = ParagraphStyle::StyleObject;

// Bit fields of the properties word; where the indent lives depends on the kind.
constexpr std::uint32_t kListIndentMask = 0xf;
// Bits 8 to 11 hold a text paragraph's indent, but bits 8 to 10 hold a checkbox's state. The two
// overlap, so a word can be read only together with its kind.
constexpr std::uint32_t kTextIndentShift = 8;
constexpr std::uint32_t kTextIndentMask = 0xf << kTextIndentShift;
constexpr std::uint32_t kCheckShift = 8;
constexpr std::uint32_t kCheckMask = 0x7 << kCheckShift;

StyleObject styleObjectOfType(ParagraphStyle::Type type)
{
    using Type = ParagraphStyle::Type;
    switch (type) {
    case Type::Title:
        return StyleObject::text(FontSize::Title);
    case Type::Subheading2:
        return StyleObject::text(FontSize::Subheading2);
    case Type::Paragraph:
        return StyleObject::text(FontSize::Paragraph);
    case Type::Bulletpoint:
        return StyleObject::list(ListType::Bullet, 0);
    case Type::BulletpointIndented:
        return StyleObject::list(ListType::Bullet, 1);
    case Type::CheckboxUnchecked:
        return StyleObject::list(ListType::Checkbox, 0, CheckState::Unchecked);
    case Type::CheckboxChecked:
        return StyleObject::list(ListType::Checkbox, 0, CheckState::Checked);
    case Type::CheckboxUncheckedIndented:
        return StyleObject::list(ListType::Checkbox, 1, CheckState::Unchecked);
    case Type::CheckboxCheckedIndented:
        return StyleObject::list(ListType::Checkbox, 1, CheckState::Checked);
    case Type::NumberedList:
        return StyleObject::list(ListType::Numbered, 0);
    case Type::NumberedListIndented:
        return StyleObject::list(ListType::Numbered, 1);
    case Type::ImageBlock:
        return StyleObject::imageBlock();
    case Type::Subheading:
        return StyleObject::text(FontSize::Subheading);
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new Type is not handled above.
    return StyleObject {static_cast<std::uint8_t>(BaseStyle::None), 0, std::nullopt};
}

} // namespace

ParagraphStyle::ParagraphStyle() : ParagraphStyle(Type::Paragraph) { }

ParagraphStyle::ParagraphStyle(Type type) : m_style(styleObjectOfType(type)) { }

// Unset and None both become a plain paragraph, so a style read from stored properties always has
// a definite kind.
ParagraphStyle ParagraphStyle::fromTextProperties(const StyleObject &style)
{
    if (style.baseStyle == static_cast<std::uint8_t>(BaseStyle::Unset)
        || style.baseStyle == static_cast<std::uint8_t>(BaseStyle::None)) {
        return paragraph();
    }
    return ParagraphStyle(style);
}

bool ParagraphStyle::isNone() const
{
    return kind() == BaseStyle::None;
}

bool ParagraphStyle::isText() const
{
    return kind() == BaseStyle::Text;
}

bool ParagraphStyle::isImageBlock() const
{
    return kind() == BaseStyle::ImageBlock;
}

// The kind comes first: the list type is asked for only when the style is a list.
bool ParagraphStyle::isListOf(ListType type) const
{
    return kind() == BaseStyle::List && m_style.listType() == type;
}

bool ParagraphStyle::isCheckbox() const
{
    return isListOf(ListType::Checkbox);
}

bool ParagraphStyle::isBulletpoint() const
{
    return isListOf(ListType::Bullet);
}

bool ParagraphStyle::isNumberedList() const
{
    return isListOf(ListType::Numbered);
}

bool ParagraphStyle::isListItem() const
{
    return isBulletpoint() || isCheckbox() || isNumberedList();
}

bool ParagraphStyle::isIndentable() const
{
    return isText() || isListItem();
}

// A list item counts as indented even at level 0, in line with visualIndentLevel.
bool ParagraphStyle::isVisuallyIndented() const
{
    return isListItem() || (isText() && indentLevel() > 0);
}

// Lists match on list type alone, so a bullet at level 2 still matches the Bulletpoint button.
// Text matches on font size, whatever its indent. This also lets a Subheading button match, which
// the comparison with type() could not do, as type() never returns Subheading.
bool ParagraphStyle::matchesButtonStyle(Type buttonType) const
{
    const ParagraphStyle button(buttonType);
    if (isListItem() && button.isListItem())
        return m_style.listType() == button.m_style.listType();
    if (isText() && button.isText())
        return fontSize() == button.fontSize();
    return type() == buttonType;
}

// For text, 0x200 gives (0x200 & 0xf00) >> 8 = 2. For a list item the level is the lowest four
// bits, so 0x102 also gives 2 and the higher bits are left to the check state.
std::uint8_t ParagraphStyle::indentLevel() const
{
    if (isListItem())
        return static_cast<std::uint8_t>(m_style.styleProperties & kListIndentMask);
    return static_cast<std::uint8_t>((m_style.styleProperties & kTextIndentMask)
                                     >> kTextIndentShift);
}

// A list item stands one step further in than its stored level: a bullet at level 0 gives 1, a
// text paragraph at level 0 gives 0.
std::uint8_t ParagraphStyle::visualIndentLevel() const
{
    return static_cast<std::uint8_t>(indentLevel() + (isListItem() ? 1 : 0));
}

std::uint8_t ParagraphStyle::maxIndentLevel() const
{
    return isListItem() ? 2 : 3;
}

bool ParagraphStyle::hasCheckState(CheckState state) const
{
    return isCheckbox() && m_style.checkState() == state;
}

bool ParagraphStyle::isChecked() const
{
    return hasCheckState(CheckState::Checked);
}

// Counts implicitly checked as checked, unlike isChecked, which accepts only the explicit state.
bool ParagraphStyle::isCheckboxChecked() const
{
    return hasCheckState(CheckState::Checked) || hasCheckState(CheckState::ImplicitlyChecked);
}

bool ParagraphStyle::isPartiallyChecked() const
{
    return hasCheckState(CheckState::PartiallyChecked);
}

bool ParagraphStyle::isImplicitlyChecked() const
{
    return hasCheckState(CheckState::ImplicitlyChecked);
}

bool ParagraphStyle::isUnchecked() const
{
    return hasCheckState(CheckState::Unchecked);
}

crdt::TextProperties::FontSize ParagraphStyle::fontSize() const
{
    return m_style.fontSize();
}

// Several styles share one Type, so building a style from the result can lose detail. Levels 1 and
// 2 of a list both give the Indented variant, a text's indent is dropped, and partially or
// implicitly checked boxes give the Unchecked variants.
ParagraphStyle::Type ParagraphStyle::type() const
{
    const bool indented = indentLevel() > 0;
    if (isText()) {
        switch (fontSize()) {
        case FontSize::Title:
            return Type::Title;
        case FontSize::Subheading2:
        case FontSize::Subheading:
            return Type::Subheading2;
        default:
            return Type::Paragraph;
        }
    }
    if (isCheckbox()) {
        if (isChecked())
            return indented ? Type::CheckboxCheckedIndented : Type::CheckboxChecked;
        return indented ? Type::CheckboxUncheckedIndented : Type::CheckboxUnchecked;
    }
    if (isNumberedList())
        return indented ? Type::NumberedListIndented : Type::NumberedList;
    // Catches bullets and any list type not handled above.
    if (kind() == BaseStyle::List)
        return indented ? Type::BulletpointIndented : Type::Bulletpoint;
    if (isImageBlock())
        return Type::ImageBlock;
    return Type::Paragraph;
}

// Returns the whole previous properties word, not the previous level. The level is clamped: 5
// becomes 2 on a list item and 3 on text, and -1 becomes 0. Other bits are kept, so setting level
// 2 on a text word 0x101 stores 0x201 and returns 0x101.
std::uint32_t ParagraphStyle::setIndentLevel(int level)
{
    const std::uint32_t previous = m_style.styleProperties;
    const auto clamped = static_cast<std::uint32_t>(std::clamp(level, 0, int(maxIndentLevel())));
    if (isListItem()) {
        m_style.styleProperties = (previous & ~kListIndentMask) | clamped;
    } else {
        m_style.styleProperties = (previous & ~kTextIndentMask) | (clamped << kTextIndentShift);
    }
    return previous;
}

ParagraphStyle ParagraphStyle::withIndentLevel(int level) const
{
    ParagraphStyle copy = *this;
    copy.setIndentLevel(level);
    return copy;
}

// At the deepest level the clamp in setIndentLevel leaves the style as it is.
ParagraphStyle ParagraphStyle::indented() const
{
    if (!isIndentable())
        return *this;
    return withIndentLevel(indentLevel() + 1);
}

ParagraphStyle ParagraphStyle::unindented() const
{
    if (!isIndentable())
        return *this;
    // Going out from level 0 drops the style itself: a bullet or a title becomes a plain
    // paragraph.
    if (indentLevel() == 0)
        return paragraph();
    return withIndentLevel(indentLevel() - 1);
}

ParagraphStyle ParagraphStyle::cycledIndent() const
{
    if (!isIndentable())
        return *this;
    // Wraps to 0 after the deepest level: list items go 0, 1, 2, 0 and text goes 0, 1, 2, 3, 0.
    return withIndentLevel((indentLevel() + 1) % (maxIndentLevel() + 1));
}

// Does not test the kind, so the style must be a checkbox: in a text paragraph the same bits
// belong to the indent. The last mask keeps the state within its three bits.
void ParagraphStyle::setCheckState(CheckState state)
{
    m_style.styleProperties = (m_style.styleProperties & ~kCheckMask)
        | ((static_cast<std::uint32_t>(state) << kCheckShift) & kCheckMask);
}

ParagraphStyle ParagraphStyle::withCheckState(CheckState state) const
{
    ParagraphStyle copy = *this;
    copy.setCheckState(state);
    return copy;
}

ParagraphStyle ParagraphStyle::withChecked() const
{
    return withCheckState(CheckState::Checked);
}

ParagraphStyle ParagraphStyle::withPartiallyChecked() const
{
    return withCheckState(CheckState::PartiallyChecked);
}

ParagraphStyle ParagraphStyle::withImplicitlyChecked() const
{
    return withCheckState(CheckState::ImplicitlyChecked);
}

ParagraphStyle ParagraphStyle::withUnchecked() const
{
    return withCheckState(CheckState::Unchecked);
}

// An implicitly checked box becomes unchecked, a partially checked one becomes checked.
ParagraphStyle ParagraphStyle::toggledCheckbox() const
{
    if (!isCheckbox())
        return *this;
    return isCheckboxChecked() ? withUnchecked() : withChecked();
}

// False for two text paragraphs, however alike. Indent and check state play no part.
bool ParagraphStyle::isSameListType(const ParagraphStyle &other) const
{
    return m_style.baseStyle == other.m_style.baseStyle && other.isListItem()
        && m_style.listType() == other.m_style.listType();
}

} // namespace scene
