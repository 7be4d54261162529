// Per-element answers from a book's style sheets: the first rule block of a selector, read for
// width and height in percent, margins and display, merged over tag, classes and inline style.

#include "epubcss.h"

#include "epub-log.h"

#include "shared/log.h"

#include <QRegularExpression>
#include <QStringList>

namespace epubcss {

namespace {

// Looks up rule blocks with regular expressions and reduces them to the few values an ElementStyle
// holds. For one element, parseData lays the answers for tag, classes and inline style over each
// other with mergeStyle, where the later value replaces the earlier. For nested elements,
// parseDataAccumulated joins those results with accumulate, where scales multiply and margins add.
// Answers for selectors are kept in the caller's cache by sheet index and selector; inline styles
// are parsed anew each time.
constexpr auto kStyleMultiline = QRegularExpression::MultilineOption;

// An exact comparison is enough because Unset is stored as it is and not calculated with. A margin
// of 0 counts as set.
bool isSet(double margin)
{
    return margin != Unset;
}

QString describe(const ElementStyle &style)
{
    return QStringLiteral("[ scale: %1,%2, margins: %3,%4,%5,%6 ]")
        .arg(style.scale.x())
        .arg(style.scale.y())
        .arg(style.margins.left())
        .arg(style.margins.top())
        .arg(style.margins.right())
        .arg(style.margins.bottom());
}

QPointF parseScale(const QString &block)
{
    static const QRegularExpression pattern(
        QStringLiteral("[\\{|\\s](width|height)\\s*:\\s*(\\d+?.?\\d+?)%"), kStyleMultiline);
    QPointF scale(Unset, Unset);
    for (const QRegularExpressionMatch &match : pattern.globalMatch(block)) {
        // A percentage becomes a factor, 50% being 0.5. A property given twice keeps its last
        // value, and a size in pixels does not match, so its side stays Unset.
        const double value = match.captured(2).toDouble() / 100;
        if (match.captured(1) == QLatin1String("width"))
            scale.setX(value);
        else
            scale.setY(value);
    }
    return scale;
}

// Text that is no number gives 0, so "auto" becomes a margin that is set to 0, not one that is
// Unset.
double marginValue(QString text)
{
    text.remove(QStringLiteral("px"));
    return text.toDouble();
}

QMarginsF parseMargins(const QString &block)
{
    static const QRegularExpression pattern(
        QStringLiteral("(margin(\\-(bottom|top|left|right))?:)\\s*?(\\d*px|auto|0)\\s*(\\d*px|"
                       "auto|0)?\\s*(\\d*px|auto|0)?\\s*(\\d*px|auto|0)?\\s*?"),
        kStyleMultiline);
    QMarginsF margins(Unset, Unset, Unset, Unset);
    for (const QRegularExpressionMatch &match : pattern.globalMatch(block)) {
        const QString property = match.captured(1);
        if (property == QLatin1String("margin:")) {
            int last = 4;
            // Groups 4 to 7 hold the shorthand's values; capturedStart is -1 for a group that took
            // no part in the match, which ends the count.
            while (last < 7 && match.capturedStart(last + 1) >= 0)
                ++last;
            QList<double> v;
            for (int group = 4; group <= last; ++group)
                v.append(marginValue(match.captured(group)));
            // CSS lists top, right, bottom, left, while QMarginsF takes left, top, right, bottom.
            // "margin: 1px 2px 3px 4px" gives v = 1, 2, 3, 4 and so QMarginsF(4, 1, 2, 3). With
            // fewer values the missing sides copy their opposite, or the only one.
            switch (v.size()) {
            case 1:
                margins = QMarginsF(v[0], v[0], v[0], v[0]);
                break;
            case 2:
                margins = QMarginsF(v[1], v[0], v[1], v[0]);
                break;
            case 3:
                margins = QMarginsF(v[1], v[0], v[1], v[2]);
                break;
            default:
                margins = QMarginsF(v[3], v[0], v[1], v[2]);
                break;
            }
            break;
        }
        const double value = marginValue(match.captured(4));
        if (property == QLatin1String("margin-left:"))
            margins.setLeft(value);
        else if (property == QLatin1String("margin-right:"))
            margins.setRight(value);
        else if (property == QLatin1String("margin-top:"))
            margins.setTop(value);
        else
            margins.setBottom(value);
    }
    return margins;
}

std::optional<bool> parseDisplay(const QString &block)
{
    static const QRegularExpression pattern(QStringLiteral("[\\{\\s]display\\s*:\\s*([\\w-]+)"),
                                            kStyleMultiline);
    const QRegularExpressionMatch match = pattern.match(block);
    // No display at all is kept apart from one that is not "block": mergeStyle and isBlockElement
    // let an earlier answer stand in the first case and override it in the second.
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1) == QLatin1String("block");
}

} // namespace

void ElementStyle::accumulate(const ElementStyle &other)
{
    // Nested percentages multiply: half of a half is 0.25. A scale that is not above zero counts
    // as not given, so a missing one on this side stands for 1.0 and one in other changes nothing.
    if (other.scale.y() > 0)
        scale.setY(other.scale.y() * (scale.y() > 0 ? scale.y() : 1.0));
    if (other.scale.x() > 0)
        scale.setX(other.scale.x() * (scale.x() > 0 ? scale.x() : 1.0));
    // Adds only values that are set, so Unset never enters a sum: 5 and 10 give 15, Unset and 10
    // give 10, and 5 and Unset stay 5.
    const auto add = [](double own, double theirs) {
        return isSet(theirs) ? theirs + (isSet(own) ? own : 0.0) : own;
    };
    margins = QMarginsF(
        add(margins.left(), other.margins.left()), add(margins.top(), other.margins.top()),
        add(margins.right(), other.margins.right()), add(margins.bottom(), other.margins.bottom()));
}

QString findRuleBlock(const QString &selector, const QString &css)
{
    // The selector comes from the book's markup: escaped, a class such as ".note" matches only
    // itself, and no class name can make the pattern backtrack without end.
    const QString escaped = QRegularExpression::escape(selector);
    // The character before the selector may not be a letter, digit or hyphen, so "p" is not found
    // in "sup" and ".note" is not found in "p.note". After it come the block or a comma and
    // further selectors, so "p" matches both "h1, p {" and "p, li {". arg() fills in both places
    // marked %1.
    const QRegularExpression pattern(
        QStringLiteral("(?<!\\>)(^%1|[^\\w\\d\\-]%1)(?:\\s*|,[^{]+)(\\{[^}]+\\})").arg(escaped),
        QRegularExpression::DotMatchesEverythingOption | kStyleMultiline);
    const QRegularExpressionMatch match = pattern.match(css);
    // Group 2 includes the braces; the patterns for scale and display accept the opening one as
    // the character before a property.
    return match.hasMatch() ? match.captured(2) : QString();
}

ElementStyle parseBlock(const QString &block)
{
    ElementStyle style;
    style.scale = parseScale(block);
    style.margins = parseMargins(block);
    style.isBlock = parseDisplay(block);
    return style;
}

void mergeStyle(ElementStyle &target, const ElementStyle &source)
{
    if (source.scale.y() > 0)
        target.scale.setY(source.scale.y());
    if (source.scale.x() > 0)
        target.scale.setX(source.scale.x());
    if (isSet(source.margins.left()))
        target.margins.setLeft(source.margins.left());
    if (isSet(source.margins.top()))
        target.margins.setTop(source.margins.top());
    if (isSet(source.margins.right()))
        target.margins.setRight(source.margins.right());
    if (isSet(source.margins.bottom()))
        target.margins.setBottom(source.margins.bottom());
    // Asks whether a display was given, not what it is: "display: inline" in a class rule takes
    // back the "block" of the tag's rule.
    if (source.isBlock)
        target.isBlock = source.isBlock;
}

ElementStyle styleForSelector(const QString &selector, qint64 sheetIndex, const QString &css,
                              ElementStyleCache &cache)
{
    // css is searched only when the entry is empty, so a sheet index has to stand for the same
    // text as long as the cache lives.
    std::optional<ElementStyle> &entry = cache[sheetIndex][selector];
    if (entry)
        return *entry;
    // Stored before the search so that a miss is remembered as well; otherwise a selector without
    // a rule would cost a search of the whole sheet for each element that asks.
    entry = ElementStyle();
    const QString block = findRuleBlock(selector, css);
    if (block.isEmpty()) {
        LOG_DEBUG(lcEpubCss, "no match for {}", selector);
        return *entry;
    }
    entry = parseBlock(block);
    LOG_DEBUG(lcEpubCss, "{} {} = {}", selector, block, describe(*entry));
    return *entry;
}

ElementStyle parseData(const ElementInfo &element, qint64 sheetIndex, const QString &css,
                       ElementStyleCache &cache)
{
    LOG_DEBUG(lcEpubCss, "{} with class= {} style= {}", element.name, element.className,
              element.style);
    // From the weakest rule to the strongest. For a p with the classes "a b" the order is p, .a,
    // .b, p.a, p.b and then the inline style.
    ElementStyle result = styleForSelector(element.name, sheetIndex, css, cache);
    if (!element.className.isEmpty()) {
        const QStringList classes = element.className.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &name : classes)
            mergeStyle(result, styleForSelector(QLatin1Char('.') + name, sheetIndex, css, cache));
        // A loop of its own, so that p.a still outranks .b; in a single loop .b would be merged
        // after p.a and replace its values.
        for (const QString &name : classes)
            mergeStyle(
                result,
                styleForSelector(element.name + QLatin1Char('.') + name, sheetIndex, css, cache));
    }
    if (!element.style.isEmpty()) {
        mergeStyle(result, parseBlock(element.style));
        LOG_DEBUG(lcEpubCss, "inline style= {}", element.style);
    }
    LOG_DEBUG(lcEpubCss, "element => {}", describe(result));
    return result;
}

ElementStyle parseDataAccumulated(const QList<ElementInfo> &chain, qint64 sheetIndex,
                                  const QString &css, ElementStyleCache &cache)
{
    ElementStyle result;
    // Walks from the end of the chain towards its start and stops once body is included; entries
    // before body do not count. With a left margin of 5 on a div and 10 on its body, the result is
    // 15.
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        const ElementInfo &element = chain.at(i);
        LOG_DEBUG(lcEpubCss, "parseDataAccumulated {}/{} {} {} {}", i + 1, chain.size(),
                  element.name, element.className, element.style);
        result.accumulate(parseData(element, sheetIndex, css, cache));
        if (element.name == QLatin1String("body"))
            break;
    }
    LOG_DEBUG(lcEpubCss, "accumulated => {}", describe(result));
    return result;
}

} // namespace epubcss
