/*
 * Writes formatted paragraphs as HTML directly to a stream, in one forward pass. The writer sends
 * each paragraph to a list item, checkbox or block method, and all three pass the content to
 * writeRuns, which adds images, highlights, links and character styles. List nesting and the next
 * highlight range carry over from paragraph to paragraph, so one writer serves one pass. Runs,
 * links and ranges are matched by text position, which writeRuns counts along as it writes.
 */
#include "scene/editing/htmlparser.h"

#include "editing/htmlparser-log.h"

#include "scene/editing/clipboardimagesanitizer.h"
#include "scene/items/line.h"

#include "shared/log.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <variant>

namespace {

using scene::ParagraphStyle;
using scene::TextContainer;
using Property = std::pair<QString, QString>;

QString cssWeight(int weight)
{
    // Integer division rounds down to a full hundred before clamping: 450 gives 400, 950 gives 900
    // and 50 gives 100.
    return QString::number(std::clamp(weight / 100 * 100, 100, 900));
}

QString markColor(const HtmlParser::HighlightRange &range)
{
    // Indexed by the range's colour code. A code outside the table, other than ArgbCode, ends up
    // as opaque black.
    static constexpr std::array<QRgb, 16> colors {
        0xff000000, 0xff909090, 0xffffffff, 0xfffefd60, 0xffa9fa5c, 0xffff55cf,
        0xff304ae0, 0xffc23132, 0x40000000, 0,          0xff91da71, 0xff74d2e8,
        0xffc07fd2, 0xfffae719, 0xffbeeafe, 0xffffc38c,
    };
    QRgb argb = 0xff000000;
    if (range.color == Line::ArgbCode)
        argb = range.argb;
    else if (range.color >= 0 && range.color < static_cast<int>(colors.size()))
        argb = colors[static_cast<std::size_t>(range.color)];
    const QColor color = QColor::fromRgba(argb);
    // The plain colour name carries no alpha, so it serves opaque colours only. Entry 8, with
    // alpha 64 of 255, takes the form below with an alpha of 0.25098.
    if (color.alpha() == 255)
        return color.name();
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(QString::number(color.redF(), 'g', 6), QString::number(color.greenF(), 'g', 6),
             QString::number(color.blueF(), 'g', 6), QString::number(color.alphaF(), 'g', 6));
}

// The state of one body: open lists, and per paragraph the open span, link and marks.
class HtmlBodyWriter
{
public:
    HtmlBodyWriter(QTextStream &out, const TextContainer &container,
                   const QList<HtmlParser::HighlightRange> &ranges)
        : m_out(out), m_container(container), m_ranges(ranges)
    { }

    void write()
    {
        for (const TextContainer::StyledParagraph &paragraph : m_container.paragraphs) {
            const ParagraphStyle &style = paragraph.style;
            if (style.isBulletpoint() || style.isNumberedList())
                writeListItem(paragraph);
            else if (style.isCheckbox())
                writeCheckbox(paragraph);
            else
                writeBlock(paragraph);
        }
        // A list at the end of the text has no following paragraph to close it.
        closeLists();
    }

private:
    void open(const QString &tagText)
    {
        LOG_DEBUG(lcHtmlParser, "+{}", tagText);
        m_out << '<' << tagText << '>';
    }
    void close(const QString &name)
    {
        LOG_DEBUG(lcHtmlParser, "-{}", name);
        m_out << "</" << name << '>';
    }
    // Values go into the attribute as they are; callers pass computed weights and colours or fixed
    // words.
    void openStyled(const QString &name, const QList<Property> &properties)
    {
        LOG_DEBUG(lcHtmlParser, "+{}", name);
        m_out << '<' << name << " style=\"";
        for (const Property &property : properties) {
            if (property.first.isEmpty()) {
                LOG_WARNING(lcHtmlParser, "- empty property, skip");
                continue;
            }
            m_out << ' ' << property.first << ':' << property.second << ';';
        }
        m_out << "\">";
    }
    void writeText(const QString &text)
    {
        // Escaping comes first, as it would otherwise turn the inserted break tags into visible
        // text.
        QString escaped = text.toHtmlEscaped();
        escaped.replace(QChar::LineSeparator, QLatin1String("<br/>"));
        m_out << escaped;
    }

    // The item element of the open depth, or the record of a level opened without one.
    void closeItem()
    {
        // Removing the record as it is used keeps m_itemless in step with the levels still open.
        if (m_itemless.removeOne(m_depth))
            return;
        close(QStringLiteral("li"));
    }
    void closeLists()
    {
        // Works from the innermost level outwards: two nested bullet items end as li, ul, li, ul.
        // m_previous is left alone, so a list resumed after a plain paragraph is reopened by the
        // depth of 0 and not by a restart.
        while (m_depth > 0) {
            closeItem();
            close(m_listTag.isEmpty() ? QStringLiteral("ul") : m_listTag);
            --m_depth;
        }
    }

    void writeListItem(const TextContainer::StyledParagraph &paragraph)
    {
        const ParagraphStyle &style = paragraph.style;
        const bool bullet = style.isBulletpoint();
        // A restart closes every open level. It happens when the kind of list changes, and when a
        // NumberedList item follows a NumberedListIndented one.
        const bool restart = (bullet && !(m_previous && m_previous->isBulletpoint()))
            || (!bullet && !(m_previous && m_previous->isNumberedList()))
            || (m_previous && m_previous->type() == ParagraphStyle::Type::NumberedListIndented
                && style.type() == ParagraphStyle::Type::NumberedList);
        const QString tag = bullet ? QStringLiteral("ul") : QStringLiteral("ol");
        if (restart) {
            closeLists();
            m_listTag = tag;
        }
        m_previous = style;
        // Depth counts open lists, so an item at indent level 0 sits at depth 1.
        const int target = style.indentLevel() + 1;
        if (m_depth < target) {
            while (m_depth < target) {
                open(tag);
                // Levels skipped on the way down get a list without an item. A first item at
                // indent level 2 opens three lists, notes depths 1 and 2 in m_itemless, and opens
                // a single li at depth 3.
                if (target > m_depth + 1)
                    m_itemless.append(m_depth + 1);
                else
                    open(QStringLiteral("li"));
                ++m_depth;
            }
        } else {
            while (m_depth > target) {
                closeItem();
                close(m_listTag);
                --m_depth;
            }
            // Ends the previous item of this depth. If the level was opened without one, this just
            // uses up its record, and the li below is the level's first.
            closeItem();
            open(QStringLiteral("li"));
        }
        // The li stays open after the text, so that a deeper item can nest inside it; a later item
        // or closeLists closes it.
        writeRuns(paragraph);
    }

    void writeCheckbox(const TextContainer::StyledParagraph &paragraph)
    {
        closeLists();
        const bool checked = paragraph.style.isChecked();
        QString tag = checked ? QStringLiteral("input type='checkbox' checked")
                              : QStringLiteral("input type='checkbox'");
        // Any indent above 0 gets the same margin, so deeper levels look alike in the output.
        if (paragraph.style.indentLevel() > 0)
            tag += QStringLiteral(" style='margin-left: 5.5em;'");
        open(tag);
        if (checked)
            open(QStringLiteral("s"));
        m_out << "&nbsp;";
        writeRuns(paragraph);
        if (checked)
            close(QStringLiteral("s"));
        close(QStringLiteral("input"));
        // The checkbox has no block element around it, so the break is what ends its line.
        m_out << "<br/>";
    }

    void writeBlock(const TextContainer::StyledParagraph &paragraph)
    {
        closeLists();
        const ParagraphStyle &style = paragraph.style;
        QString tag = QStringLiteral("p");
        if (style.isText()) {
            // The size values do not follow heading order: 1 is h1, 3 is h2 and 2 is h3. Text of
            // another size, and paragraphs that are not text, stay p.
            if (static_cast<int>(style.fontSize()) == 1)
                tag = QStringLiteral("h1");
            else if (static_cast<int>(style.fontSize()) == 3)
                tag = QStringLiteral("h2");
            else if (static_cast<int>(style.fontSize()) == 2)
                tag = QStringLiteral("h3");
        }
        if (tag == QLatin1String("p")) {
            open(tag);
        } else {
            const int weight = style == ParagraphStyle::title() ? 300
                : style == ParagraphStyle::subheading2()        ? 500
                                                                : 400;
            openStyled(tag, {{QStringLiteral("font-weight"), cssWeight(weight)}});
        }
        writeRuns(paragraph);
        close(tag);
    }

    // The image is embedded as base64, so the HTML needs no separate file. The position is a
    // reference because the caller's count has to move past the image.
    void writeImage(const QImage &image, int &position)
    {
        QByteArray png;
        if (!encodeImage(image, png, "PNG", -1)) {
            LOG_WARNING(lcHtmlParser, "PNG export to base64 failed");
            // The image still stands for one position of the text, which later link and
            // mark positions count.
            ++position;
            return;
        }
        m_out << "<img src=\"data:image/png;base64," << QString::fromLatin1(png.toBase64())
              << "\" style=\"width:100%; height:auto\" />";
        ++position;
    }

    void writeRuns(const TextContainer::StyledParagraph &paragraph)
    {
        using namespace scene::CharacterStyle;
        int position = paragraph.start;
        // Bold inside a subheading2 paragraph is heavier, as the heading itself is already written
        // at 500.
        const int boldWeight = paragraph.style == ParagraphStyle::subheading2() ? 800 : 700;
        bool spanOpen = false;
        std::optional<TextContainer::StyledPayload> link;
        QList<HtmlParser::HighlightRange> marks;

        for (const TextContainer::Run &run : paragraph.runs) {
            // An image leaves the open span, link and marks untouched, so it falls inside whatever
            // the preceding text opened.
            if (const auto *image = std::get_if<TextContainer::StyledImage>(&run)) {
                writeImage(image->image, position);
                continue;
            }
            const auto &styled = std::get<TextContainer::StyledText>(run);
            const QString &text = styled.text;
            const int end = position + static_cast<int>(text.size());
            // A link can outlast its run; it ends at the first text run without the Link flag.
            if (link && !styled.styles.testFlag(Link)) {
                close(QStringLiteral("a"));
                link.reset();
            }
            if (spanOpen) {
                close(QStringLiteral("span"));
                spanOpen = false;
            }
            // Ends are compared for equality, so a mark closes here only if a text run starts
            // exactly at its end. Otherwise it lasts until the paragraph is finished.
            while (!marks.isEmpty() && marks.back().end == position) {
                close(QStringLiteral("mark"));
                marks.removeLast();
            }
            // Ranges are consumed strictly in order. They must be sorted by start, and a start
            // must coincide with the start of a text run; one that no run meets holds back those
            // after it.
            while (m_nextRange < m_ranges.size() && m_ranges[m_nextRange].start == position) {
                openStyled(
                    QStringLiteral("mark"),
                    {{QStringLiteral("background-color"), markColor(m_ranges[m_nextRange])}});
                marks.append(m_ranges[m_nextRange]);
                ++m_nextRange;
            }
            QList<Property> properties;
            if (styled.styles.testFlag(Bold))
                properties.append({QStringLiteral("font-weight"), cssWeight(boldWeight)});
            if (styled.styles.testFlag(Italic))
                properties.append({QStringLiteral("font-style"), QStringLiteral("italic")});
            if (!properties.isEmpty()) {
                openStyled(QStringLiteral("span"), properties);
                spanOpen = true;
            }
            LOG_DEBUG(lcHtmlParser, "text: {} characters, styles {}", text.size(),
                      static_cast<int>(styled.styles));

            // One run can hold several links. For 10 characters at position 20 with payloads at 20
            // (length 4) and 24 (length 6), the first pass writes 4 characters and moves at to 24,
            // and the second writes the other 6 and reaches end. This relies on payloads sorted by
            // start.
            int written = 0;
            if (styled.styles.testFlag(Link)) {
                int at = position;
                for (const TextContainer::StyledPayload &payload : m_container.payloads) {
                    if (payload.type != Link || payload.start > at
                        || at > payload.start + payload.length)
                        continue;
                    LOG_DEBUG(lcHtmlParser, "  link: pos: {}", payload.start);
                    // A payload continued from the previous run matches the open link, so no
                    // second tag is started.
                    if (!link || *link != payload) {
                        if (link)
                            close(QStringLiteral("a"));
                        m_out << "<a href=\"" << payload.payload.toHtmlEscaped() << "\">";
                        LOG_DEBUG(lcHtmlParser, "+ a href= of {} characters",
                                  payload.payload.size());
                        link = payload;
                    }
                    // Limited by both the link's end and the text left in the run, as a link may
                    // go on into the next run.
                    const int count = std::min(link->start + link->length - at,
                                               static_cast<int>(text.size()) - written);
                    writeText(text.mid(written, count));
                    written += count;
                    at += count;
                    if (at == end) {
                        LOG_DEBUG(lcHtmlParser, "    found all links for this part");
                        break;
                    }
                }
            }
            // Writes what no link covered, which for a run without links is the whole text.
            writeText(text.mid(written));
            position = end;
        }

        // Line separators alone count as empty too, since all_of is also true for an empty string.
        // The break added below comes on top of those written for the separators: one separator
        // gives two breaks.
        const bool empty = paragraph.runs.empty()
            || (paragraph.runs.size() == 1
                && std::holds_alternative<TextContainer::StyledText>(paragraph.runs.front())
                && std::all_of(
                    std::get<TextContainer::StyledText>(paragraph.runs.front()).text.begin(),
                    std::get<TextContainer::StyledText>(paragraph.runs.front()).text.end(),
                    [](QChar c) { return c == QChar::LineSeparator; }));
        if (empty) {
            LOG_DEBUG(lcHtmlParser, "- empty block, write <br />");
            m_out << "<br/>";
        }
        if (spanOpen)
            close(QStringLiteral("span"));
        if (link)
            close(QStringLiteral("a"));
        // Marks do not continue into the next paragraph: the list is local, and m_nextRange has
        // already moved past them.
        while (!marks.isEmpty()) {
            close(QStringLiteral("mark"));
            marks.removeLast();
        }
    }

    QTextStream &m_out;
    // Held by reference, like the stream and the ranges, so all three must outlive the writer.
    const TextContainer &m_container;
    const QList<HtmlParser::HighlightRange> &m_ranges;
    // Shared by all paragraphs, so each highlight range is opened at most once.
    qsizetype m_nextRange = 0;
    int m_depth = 0;
    // Depths, counted from 1, whose list was opened without an li.
    QList<int> m_itemless;
    QString m_listTag;
    // The last list item written, not the last paragraph; checkboxes and blocks leave it
    // unchanged.
    std::optional<ParagraphStyle> m_previous;
};

} // namespace

namespace HtmlParser {

void writeHtmlBody(QTextStream &stream, const TextContainer &container,
                   const QList<HighlightRange> &ranges)
{
    HtmlBodyWriter(stream, container, ranges).write();
}

QString exportHtml(const TextContainer &container)
{
    LOG_DEBUG(lcHtmlParser, "input container");
    QString html;
    QTextStream out(&html);
    out << "<html>";
    out << "<meta charset=\"utf-8\" />";
    // The empty list means the export carries no highlight marks.
    writeHtmlBody(out, container, {});
    out << "</html>";
    out.flush();
    return html;
}

} // namespace HtmlParser
