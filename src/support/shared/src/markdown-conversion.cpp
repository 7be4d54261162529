/*
 * Turns a small Markdown subset into HTML in one pass over the lines. convertToHtml() sorts each
 * escaped line into a header, list item, continuation or paragraph, and collects lists and
 * paragraphs until something closes them. Headers are written at once, while a finished list goes
 * to mdList(), which calls itself for nested levels. Escaping comes before any tag is added, so
 * markup in the source shows as text while the tags made here stay tags.
 */
#include "markdown-conversion.h"

#include "shared/log.h"

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace markdown {

namespace {

const QString kListIndent = QStringLiteral("    ");

// Line ends are not part of the lines returned, and a final line break adds no empty line after
// it.
QStringList mdLines(const QString &text)
{
    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    QStringList lines;
    QString line;
    while (stream.readLineInto(&line))
        lines.append(line);
    return lines;
}

// Splitting and joining drops a line break at the end of the text, so mdList() adds its own after
// a nested list.
QString mdIndent(const QString &text, int blanks)
{
    QStringList lines = mdLines(text);
    for (QString &line : lines)
        line.prepend(QString(blanks, QLatin1Char(' ')));
    return lines.join(QLatin1Char('\n'));
}

QString mdStyleAttribute(const StyleMap &styles, int key)
{
    const auto it = styles.find(key);
    if (it == styles.end())
        return {};
    return QStringLiteral(" style=\"") + it->second + QLatin1Char('"');
}

// Handles one token at a time over the whole text: odd occurrences open the tag and even ones
// close it, so "a **b** c" becomes "a <b>b</b> c".
QString mdInlineFormatting(QString text)
{
    struct Token
    {
        QString token;
        QString tag;
    };
    const Token tokens[] = {
        {QStringLiteral("**"), QStringLiteral("b")},
        {QStringLiteral("_"), QStringLiteral("em")},
        {QStringLiteral("`"), QStringLiteral("code")},
    };
    for (const Token &token : tokens) {
        const QString open = QLatin1Char('<') + token.tag + QLatin1Char('>');
        const QString close = QStringLiteral("</") + token.tag + QLatin1Char('>');
        int occurrences = 0;
        qsizetype position = text.indexOf(token.token);
        while (position >= 0) {
            text.replace(position, token.token.size(), occurrences % 2 == 0 ? open : close);
            ++occurrences;
            // Searching on from the inserted tag is enough, since none of the tags contains a
            // token.
            position = text.indexOf(token.token, position);
        }
        if (occurrences % 2 != 0) {
            LOG_WARNING(lcMarkdownToHtml, "Unmatched formatting tokens");
            // An odd count leaves the last tag open; closing it at the end keeps it from running
            // into the HTML that follows.
            text += close;
        }
    }
    // Paragraphs arrive with their line breaks already replaced, so this serves list items that
    // span several lines.
    text.replace(QLatin1Char('\n'), QStringLiteral("<br/>\n"));
    return text;
}

// A bullet is "* " after the indentation; a numbered line has its full stop early.
bool mdIsListLine(const QString &trimmed)
{
    // The blank is required so that a line starting with "**bold**" remains paragraph text.
    if (trimmed.startsWith(QLatin1Char('*')))
        return trimmed.size() > 1 && trimmed.at(1) == QLatin1Char(' ');
    const qsizetype dot = trimmed.indexOf(QLatin1Char('.'));
    return dot >= 0 && dot <= 4;
}

// The line must contain a '#', which the caller has checked. An empty result means that the line
// adds nothing to the output. With baseLevel 1, "## Title" has one further '#' and becomes an
// <h2>.
QString mdHeader(const QString &line, const StyleMap &styles, bool skipTitle, int baseLevel)
{
    const qsizetype first = line.indexOf(QLatin1Char('#'));
    qsizetype further = 0;
    while (first + further + 1 < line.size() && line.at(first + further + 1) == QLatin1Char('#')) {
        // The '#' just found needs a blank and at least one character after it: "## " has size 3,
        // which is too short, and "## A" has 4.
        if (line.size() <= first + further + 3) {
            LOG_WARNING(lcMarkdownToHtml, "Empty header");
            return {};
        }
        ++further;
    }
    const qsizetype blank = first + further + 1;
    if (blank >= line.size() || line.at(blank) != QLatin1Char(' '))
        return {};
    int level = baseLevel + static_cast<int>(further);
    // Tests the level after the base is added: with baseLevel 2, a "# " line is an <h2> and is
    // kept.
    if (level == 1 && skipTitle)
        return {};
    if (level > 6) {
        LOG_WARNING(lcMarkdownToHtml, "Too many header levels. Capping to <h6>");
        level = 6;
    }
    // One pass of arg(), so that a style holding "%3" stays as it is.
    return QStringLiteral("<h%1%2>%3</h%1>")
        .arg(QString::number(level), mdStyleAttribute(styles, HeaderStyle),
             line.mid(blank + 1).trimmed());
}

QString mdParagraph(const QString &paragraph, const StyleMap &styles)
{
    QString text = paragraph;
    text.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return QStringLiteral("<p%1>%2</p>")
        .arg(mdStyleAttribute(styles, ParagraphStyle), mdInlineFormatting(text));
}

// Whether the list that starts with this item is numbered ("12. text").
bool mdHasOrderNumber(const QString &item)
{
    const QString trimmed = item.trimmed();
    const qsizetype dot = trimmed.indexOf(QLatin1Char('.'));
    if (dot < 0 || dot > 10)
        return false;
    bool isNumber = false;
    // A bullet with an early full stop, such as "* v1.2 text", also gets here; "* v1" is no
    // number, so the list is bulleted. A number too large for int fails in the same way.
    const int number = trimmed.left(dot).toInt(&isNumber, 10);
    if (!isNumber) {
        LOG_WARNING(lcMarkdownToHtml, "Invalid number in ordered list");
        return false;
    }
    return number != -1;
}

QString mdElementText(const QString &item)
{
    const qsizetype star = item.indexOf(QLatin1Char('*'));
    const qsizetype dot = item.indexOf(QLatin1Char('.'));
    // The earlier of the two marks is the list marker, the other belongs to the text: in "* a.b"
    // the star at 0 wins over the stop at 3.
    const qsizetype marker = (dot >= 0 && (star < 0 || dot < star)) ? dot : star;
    if (marker < 0 || marker == item.size() - 1) {
        LOG_WARNING(lcMarkdownToHtml, "No content on line in list");
        return mdInlineFormatting(item);
    }
    // Skips the marker and the blank after it: "12. text" has its stop at 2, so the text starts at
    // 4.
    return mdInlineFormatting(item.mid(marker + 2));
}

// Each call handles one nesting level, and the first item alone decides whether that whole level
// is numbered.
QString mdList(const QStringList &items, const StyleMap &styles)
{
    if (items.isEmpty())
        return {};
    const bool numbered = mdHasOrderNumber(items.first());
    const QString tag = numbered ? QStringLiteral("ol") : QStringLiteral("ul");
    const int styleKey = numbered ? OrderedListStyle : UnorderedListStyle;
    const QString elementStyle = mdStyleAttribute(styles, ListElementStyle);

    QString html = QStringLiteral("<%1%2>\n").arg(tag, mdStyleAttribute(styles, styleKey));
    QStringList nested;
    // Stays false until the first element is written, so a list that begins with indented items
    // gets no stray closing tag.
    bool elementOpen = false;
    // A nested list goes inside the element before it, on lines of its own.
    const auto closeElement = [&] {
        if (!nested.isEmpty()) {
            html += QLatin1Char('\n') + mdIndent(mdList(nested, styles), 4);
            nested.clear();
            if (elementOpen)
                html += QStringLiteral("\n    </li>\n");
        } else if (elementOpen) {
            html += QStringLiteral("</li>\n");
        }
    };
    for (const QString &item : items) {
        if (item.startsWith(kListIndent)) {
            // Removing one indent per level ends the recursion: an item with eight blanks has four
            // in the nested call and none in the one below.
            nested.append(item.mid(kListIndent.size()));
            continue;
        }
        closeElement();
        // The element is left open because only the next item shows whether a nested list belongs
        // inside it.
        html += mdIndent(QStringLiteral("<li%1>%2").arg(elementStyle, mdElementText(item)), 4);
        elementOpen = true;
    }
    closeElement();
    return html + QStringLiteral("</") + tag + QStringLiteral(">\n");
}

} // namespace

QString convertToHtml(const QString &markdown, const StyleMap &styles, bool skipTitle,
                      int baseHeaderLevel)
{
    QString result;
    QString paragraph;
    QStringList list;
    QString item;
    bool listOpen = false;

    // A header or a list does not end the paragraph being collected: the paragraph follows
    // them once an empty line outside a list (or the end) closes it.
    for (QString rawLine : mdLines(markdown)) {
        if (rawLine.endsWith(QLatin1Char('\n')))
            rawLine.chop(1);
        const QString line = rawLine.toHtmlEscaped();
        const QString trimmed = line.trimmed();
        const bool isListLine = mdIsListLine(trimmed);

        if (listOpen && trimmed.isEmpty()) {
            // An open list always has a pending item, because the line that opened it was stored
            // there.
            list.append(item);
            result += mdList(list, styles);
            list.clear();
            item.clear();
            listOpen = false;
        } else if (listOpen && !isListLine) {
            // Tested before headers, so any other non-empty line inside a list, even one starting
            // with '#', continues the current item.
            item += QLatin1Char('\n') + trimmed;
        } else if (isListLine) {
            listOpen = true;
            // Empty only for the first item of a list; otherwise the previous item is now
            // complete.
            if (!item.isEmpty())
                list.append(item);
            // Untrimmed: the indentation tells nested items apart.
            item = line;
        } else if (trimmed.startsWith(QLatin1Char('#'))) {
            const QString header = mdHeader(line, styles, skipTitle, baseHeaderLevel);
            if (!header.isEmpty())
                result += header + QStringLiteral("\n\n");
        } else if (!trimmed.isEmpty()) {
            if (!paragraph.isEmpty())
                paragraph += QLatin1Char('\n');
            // Lines are joined with a line break, which mdParagraph() turns into <br/>.
            paragraph += line;
        } else if (!paragraph.isEmpty()) {
            result += mdParagraph(paragraph, styles) + QStringLiteral("\n\n");
            paragraph.clear();
        }
    }
    // The end of the text closes what is still open, the list before the paragraph.
    if (listOpen) {
        if (!item.isEmpty())
            list.append(item);
        result += mdList(list, styles);
    }
    if (!paragraph.isEmpty())
        result += mdParagraph(paragraph, styles);
    return result;
}

} // namespace markdown
