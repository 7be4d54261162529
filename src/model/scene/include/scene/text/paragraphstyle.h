#pragma once

// The style of one paragraph of page text, as editing, layout, HTML conversion and QML see
// it. It wraps the style record that the CRDT text stores for the paragraph and reads that
// record's fields in place, so converting back is free and nothing is lost: properties and
// unknown-field bytes the program does not understand travel along unchanged.

#include "crdt/paragraphformatting.h"

#include <QObject>

#include <cstdint>

namespace scene {

class ParagraphStyle
{
    Q_GADGET

public:
    using StyleObject = crdt::ParagraphFormatting::StyleObject;

    // The numbers are stored in files and passed to QML; never renumber them.
    enum class Type : int {
        Title = 0,
        Subheading2 = 1,
        Paragraph = 2,
        Bulletpoint = 3,
        BulletpointIndented = 4,
        CheckboxUnchecked = 5,
        CheckboxChecked = 6,
        CheckboxUncheckedIndented = 7,
        CheckboxCheckedIndented = 8,
        NumberedList = 9,
        NumberedListIndented = 10,
        ImageBlock = 11,
        Subheading = 12,
    };
    Q_ENUM(Type)

    // The plain paragraph style, which is what a new text item starts with.
    ParagraphStyle();
    // A value outside the enumeration gives the "no style" record.
    explicit ParagraphStyle(Type type);

    static ParagraphStyle title() { return ParagraphStyle(Type::Title); }
    static ParagraphStyle subheading2() { return ParagraphStyle(Type::Subheading2); }
    static ParagraphStyle paragraph() { return ParagraphStyle(Type::Paragraph); }
    static ParagraphStyle bulletpoint() { return ParagraphStyle(Type::Bulletpoint); }
    static ParagraphStyle bulletpointIndented()
    {
        return ParagraphStyle(Type::BulletpointIndented);
    }
    static ParagraphStyle checkboxUnchecked() { return ParagraphStyle(Type::CheckboxUnchecked); }
    static ParagraphStyle checkboxChecked() { return ParagraphStyle(Type::CheckboxChecked); }
    static ParagraphStyle checkboxUncheckedIndented()
    {
        return ParagraphStyle(Type::CheckboxUncheckedIndented);
    }
    static ParagraphStyle checkboxCheckedIndented()
    {
        return ParagraphStyle(Type::CheckboxCheckedIndented);
    }
    static ParagraphStyle numberedList() { return ParagraphStyle(Type::NumberedList); }
    static ParagraphStyle numberedListIndented()
    {
        return ParagraphStyle(Type::NumberedListIndented);
    }
    static ParagraphStyle imageBlock() { return ParagraphStyle(Type::ImageBlock); }
    static ParagraphStyle subheading() { return ParagraphStyle(Type::Subheading); }

    // A stored record as a style; the unset and "none" kinds read as a plain paragraph.
    static ParagraphStyle fromTextProperties(const StyleObject &style);
    // The stored record itself, for writing back into the CRDT text.
    const StyleObject &textProperties() const { return m_style; }

    // The order of the invokables is part of the meta-object that QML sees.
    Q_INVOKABLE bool isNone() const;
    Q_INVOKABLE bool isText() const;
    Q_INVOKABLE bool isImageBlock() const;
    Q_INVOKABLE bool isCheckbox() const;
    Q_INVOKABLE bool isBulletpoint() const;
    Q_INVOKABLE bool isNumberedList() const;
    Q_INVOKABLE bool isListItem() const;
    Q_INVOKABLE bool isIndentable() const;
    Q_INVOKABLE bool isVisuallyIndented() const;
    // Whether a formatting button of that type shows as selected for this style: list
    // buttons match every indent and check variant, text buttons the exact font size.
    Q_INVOKABLE bool matchesButtonStyle(scene::ParagraphStyle::Type buttonType) const;
    Q_INVOKABLE std::uint8_t indentLevel() const;
    // The indent the layout shows: list items sit one level further in than their level.
    Q_INVOKABLE std::uint8_t visualIndentLevel() const;
    Q_INVOKABLE std::uint8_t maxIndentLevel() const;
    Q_INVOKABLE bool isChecked() const;
    // Checked or implicitly checked.
    Q_INVOKABLE bool isCheckboxChecked() const;
    Q_INVOKABLE bool isPartiallyChecked() const;
    Q_INVOKABLE bool isImplicitlyChecked() const;
    Q_INVOKABLE bool isUnchecked() const;
    // The low byte of the properties: the font size of a text paragraph, something else for
    // the other kinds.
    Q_INVOKABLE crdt::TextProperties::FontSize fontSize() const;

    // The type that best describes the style. Both subheading sizes report Subheading2, so
    // this never gives Subheading.
    Type type() const;

    // Stores the level, clamped to [0, maxIndentLevel()], and returns the previous
    // properties word.
    std::uint32_t setIndentLevel(int level);
    ParagraphStyle withIndentLevel(int level) const;
    // One level further in, stopping at the maximum.
    ParagraphStyle indented() const;
    // One level back; from level 0 the plain paragraph style.
    ParagraphStyle unindented() const;
    // One level further in, wrapping to 0 after the maximum.
    ParagraphStyle cycledIndent() const;

    void setCheckState(crdt::CheckState state);
    ParagraphStyle withChecked() const;
    ParagraphStyle withPartiallyChecked() const;
    ParagraphStyle withImplicitlyChecked() const;
    ParagraphStyle withUnchecked() const;
    // Checked and implicitly checked become unchecked; unchecked and partially checked
    // become checked. Other styles stay as they are.
    ParagraphStyle toggledCheckbox() const;
    // Same list kind, ignoring indent and check state.
    bool isSameListType(const ParagraphStyle &other) const;

    bool operator==(const ParagraphStyle &) const = default;

private:
    explicit ParagraphStyle(const StyleObject &style) : m_style(style) { }

    crdt::BaseStyle kind() const { return static_cast<crdt::BaseStyle>(m_style.baseStyle); }
    bool isListOf(crdt::ListType type) const;
    bool hasCheckState(crdt::CheckState state) const;
    ParagraphStyle withCheckState(crdt::CheckState state) const;

    StyleObject m_style;
};

} // namespace scene
