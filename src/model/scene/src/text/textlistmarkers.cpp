/*
 * Numbering and drawing are separate passes over the blocks of the layout document, joined through
 * each block's user state: renumber stores a list number there and paint reads it back through
 * markerText. Painting does no counting, so after a change to list paragraphs the numbers are
 * right only once renumber has run from the first paragraph affected. The wording of a marker
 * comes from static functions that need no document, while its place comes from the block's
 * rectangle and the indent width.
 */
#include "text/textlistmarkers.h"

#include "scene/text/textformats.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextDocument>

#include <array>
#include <utility>

using scene::ParagraphStyle;

namespace {

// Levels 1 and 2 have signs of their own; level 0 and levels from 3 up share the round bullet.
// Unlike the number kinds in markerText, bullets do not cycle.
QChar bulletMarker(int indentLevel)
{
    switch (indentLevel) {
    case 1:
        return QChar(0x25E6);
    case 2:
        return QChar(u'-');
    default:
        return QChar(0x2022);
    }
}

} // namespace

TextListMarkers::TextListMarkers(QTextDocument &document, const TextFormats &formats)
    : m_document(document),
      m_formats(formats),
      m_uncheckedBox(std::make_unique<QSvgRenderer>()),
      m_checkedBox(std::make_unique<QSvgRenderer>()),
      m_indeterminateBox(std::make_unique<QSvgRenderer>())
{ }

TextListMarkers::~TextListMarkers() = default;

void TextListMarkers::renumber(int position)
{
    // Blocks are taken in document order because a number builds on the one stored in an earlier
    // block, which must be current by then. Blocks before position are read but not recomputed.
    for (QTextBlock block = m_document.findBlock(position); block.isValid(); block = block.next()) {
        const ParagraphStyle style = paragraphStyleOf(m_formats, block);
        if (!style.isNumberedList()) {
            // Clears a number left over from when the paragraph was numbered. -1 is also the state
            // of a block that was never given one, and markerText returns an empty text for it.
            block.setUserState(-1);
            continue;
        }
        // The item before at the same level continues the count; deeper items in between
        // are skipped, anything else starts a new list.
        int previous = 0;
        // With levels 0, 1, 1, 0 and the numbers 1, 1, 2 given so far, the last block passes over
        // the two deeper items, finds 1 and becomes 2. A shallower item, a bullet or a plain
        // paragraph ends the walk with previous still 0, so the count starts at 1.
        for (QTextBlock before = block.previous(); before.isValid(); before = before.previous()) {
            const ParagraphStyle beforeStyle = paragraphStyleOf(m_formats, before);
            if (beforeStyle.isNumberedList() && beforeStyle.indentLevel() > style.indentLevel())
                continue;
            if (beforeStyle.isNumberedList() && beforeStyle.indentLevel() == style.indentLevel())
                previous = before.userState();
            break;
        }
        // The count wraps: the item after 999 gets 1 again.
        block.setUserState(previous + 1 >= 1000 ? 1 : previous + 1);
    }
}

void TextListMarkers::loadCheckboxes()
{
    std::call_once(m_checkboxesLoaded, [this] {
        m_uncheckedBox->load(QStringLiteral(":/images/checkbox_unchecked.svg"));
        m_checkedBox->load(QStringLiteral(":/images/checkbox_checked.svg"));
        m_indeterminateBox->load(QStringLiteral(":/images/checkbox_indeterminate.svg"));
    });
}

void TextListMarkers::paint(QPainter *painter, int first, int last)
{
    painter->setPen(Qt::black);
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont font = m_formats.charFormat(ParagraphStyle::bulletpoint()).font();
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    QAbstractTextDocumentLayout *layout = m_document.documentLayout();

    for (QTextBlock block = m_document.findBlock(first);
         block.isValid() && block.position() <= last; block = block.next()) {
        const ParagraphStyle style = paragraphStyleOf(m_formats, block);
        if (!style.isListItem())
            continue;
        // The marker sits in the indent of the level before the text's own.
        const double indent = style.indentLevel() * m_document.indentWidth();
        const QRectF rect = layout->blockBoundingRect(block);
        const double baseline = rect.top() + metrics.ascent();
        if (style.isCheckbox()) {
            loadCheckboxes();
            QSvgRenderer *box = style.isCheckboxChecked() ? m_checkedBox.get()
                : style.isPartiallyChecked()              ? m_indeterminateBox.get()
                                                          : m_uncheckedBox.get();
            box->render(painter, QRectF(rect.left() + indent, rect.top() - 2, 40, 40));
        } else if (style.isNumberedList()) {
            // With a block at left 0, 500 wide, an indent of 40 and a text 25 wide, x is 500 + 30
            // - (25 + 500 - 40) = 45. The number then ends at 70, which is the indent plus 30
            // whatever the text's width.
            const QString text = markerText(style, block.userState());
            if (text.isEmpty())
                continue;
            // Right-aligned so that every number ends just before the text.
            const double x = rect.right() + 30
                - (metrics.horizontalAdvance(text) + static_cast<int>(rect.width())
                   - static_cast<int>(indent));
            painter->drawText(QPointF(x, baseline), text);
        } else {
            painter->drawText(QPointF(static_cast<int>(indent) + 20 + rect.left(), baseline),
                              markerText(style, block.userState()));
        }
    }
}

QString TextListMarkers::markerText(const ParagraphStyle &style, int listNumber)
{
    if (style.isNumberedList()) {
        if (listNumber <= 0)
            return {};
        // Levels cycle through decimal, letters and roman numerals.
        static constexpr int kindOfLevel[] = {0, 2, 1};
        // Level 5 gives 5 % 3 = 2 and so kind 1: the number 4 becomes "IV", then "iv.". Level 3 is
        // decimal again.
        return numberText(kindOfLevel[style.indentLevel() % 3], listNumber).toLower() + u'.';
    }
    if (style.isListItem() && !style.isCheckbox())
        return QString(bulletMarker(style.indentLevel()));
    return {};
}

QString TextListMarkers::numberText(int kind, int number)
{
    // Neither numerals nor letters have a zero: those stay decimal, as negatives do.
    if (number < 1 || (kind != 1 && kind != 2))
        return QString::number(number);
    QString text;
    if (kind == 1) {
        static constexpr std::array<std::pair<int, const char *>, 13> numerals {{
            {1000, "M"},
            {900, "CM"},
            {500, "D"},
            {400, "CD"},
            {100, "C"},
            {90, "XC"},
            {50, "L"},
            {40, "XL"},
            {10, "X"},
            {9, "IX"},
            {5, "V"},
            {4, "IV"},
            {1, "I"},
        }};
        // Taking the largest value that fits works only because the table descends and holds the
        // subtractive pairs: 944 is 900 + 40 + 4, hence CMXLIV. Above 3999 the M simply repeats.
        for (const auto &[value, numeral] : numerals) {
            for (; number >= value; number -= value)
                text += QLatin1String(numeral);
        }
        return text;
    }
    // Bijective base 26: A to Z, then AA.
    for (int value = number - 1; value >= 0; value = value / 26 - 1)
        text.prepend(QChar(u'A' + value % 26));
    // The letters were found from the last to the first, hence the prepending. For 28 the value 27
    // gives B, then 27 / 26 - 1 = 0 gives A, and the next value, -1, ends the loop with "AB".
    return text;
}
