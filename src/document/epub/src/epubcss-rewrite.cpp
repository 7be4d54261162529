// The rewriting rules of a book's style sheets for Qt's rich-text engine at the page's
// resolution.

#include "epubcss.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace epubcss {

namespace {

constexpr auto kRewriteMultiline = QRegularExpression::MultilineOption;

// A pixel count from a sheet's number: an absurdly long number saturates instead of
// overflowing the conversion.
int pixelCount(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(value, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// The loop the length rules share: group 1 is the number, unitLength(match) the unit that
// follows it, both replaced by the pixel count and "px".
int convertLengths(QString &css, const QRegularExpression &pattern,
                   const std::function<int(double)> &pixels,
                   const std::function<qsizetype(const QRegularExpressionMatch &)> &unitLength)
{
    int count = 0;
    QRegularExpressionMatch match = pattern.match(css);
    while (match.hasMatch()) {
        const QString number = QString::number(pixels(match.captured(1).toDouble()));
        const qsizetype start = match.capturedStart(1);
        const qsizetype unit = unitLength(match);
        css.replace(start, match.capturedLength(1), number);
        css.replace(start + number.size(), unit, QStringLiteral("px"));
        ++count;
        match = pattern.match(css, start + number.size() + 2);
    }
    return count;
}

} // namespace

// A line height becomes a share of the line's own height, which the rich-text engine takes:
// a bare number and an em are multiples of the font size, a CSS pixel a sixteenth of the
// font size a sheet is written for. A percentage stays; the other units (pt, cm, rem) are
// left to their own rules, which make pixels of them. A pixel count once became a percentage
// of itself: "line-height: 32px" was 3200 %, a navigation bar spread over pages.
int convertLineHeight(QString &css)
{
    static const QRegularExpression pattern(
        QStringLiteral("line-height\\s*:\\s*(\\d+\\.?\\d*)(em|px|%|[A-Za-z]+)?"),
        kRewriteMultiline);
    constexpr double kCssPixelsPerEm = 16;
    int count = 0;
    QRegularExpressionMatch match = pattern.match(css);
    while (match.hasMatch()) {
        const QString unit = match.captured(2);
        if (!unit.isEmpty() && unit != QLatin1String("em") && unit != QLatin1String("px")) {
            match = pattern.match(css, match.capturedEnd(0));
            continue;
        }
        double x = match.captured(1).toDouble();
        if (unit == QLatin1String("px"))
            x /= kCssPixelsPerEm;
        if (std::abs(x) <= 1e-12)
            x = 1.0;
        const QString text = QString::number(pixelCount(x * 100)) + QLatin1Char('%');
        const qsizetype start = match.capturedStart(1);
        css.replace(start, match.capturedEnd(0) - start, text);
        ++count;
        match = pattern.match(css, start + text.size());
    }
    return count;
}

int convertEmToPx(QString &css, double pixelsPerEm)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:\\:|\\s|\\-)(\\d*\\.?\\d+)(em|rem)(?:;|\\s)"), kRewriteMultiline);
    return convertLengths(
        css, pattern, [&](double value) { return pixelCount(value * pixelsPerEm); },
        [](const QRegularExpressionMatch &match) { return match.capturedLength(2); });
}

int convertFontSizePercent(QString &css, double pixelsPerEm)
{
    static const QRegularExpression pattern(QStringLiteral("font-size:\\s*(\\d+)(%)(?:;|\\s)"),
                                            kRewriteMultiline);
    return convertLengths(
        css, pattern, [&](double value) { return pixelCount(value / 100 * pixelsPerEm); },
        [](const QRegularExpressionMatch &) { return qsizetype(1); });
}

int convertCmToPx(QString &css, double pixelsPerCm)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:\\:|\\s|\\-)(\\d*\\.?\\d+)(cm)(?:;|\\s)"), kRewriteMultiline);
    return convertLengths(
        css, pattern, [&](double value) { return pixelCount(std::ceil(value * pixelsPerCm)); },
        [](const QRegularExpressionMatch &) { return qsizetype(2); });
}

int convertPtToPx(QString &css, int dotsPerInch)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:\\:|\\s|\\-)(\\d*\\.?\\d+)(pt)(?:;|\\s)"), kRewriteMultiline);
    return convertLengths(
        css, pattern,
        [&](double value) { return pixelCount(std::ceil(dotsPerInch / 72.0 * value)); },
        [](const QRegularExpressionMatch &) { return qsizetype(2); });
}

int markLeftPadding(QString &css)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![\\w-])padding(-left)?\\s*:\\s*([^;}!]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression length(QStringLiteral("^(\\d*\\.?\\d+)(px)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    int count = 0;
    QString marked;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(css)) {
        const QStringList values = match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool shorthand = match.capturedLength(1) == 0;
        if (values.isEmpty() || values.size() > 4 || (!shorthand && values.size() != 1))
            continue;
        // The shorthand's left side: the fourth value, else the second, else the only one.
        const qsizetype left = values.size() == 4 ? 3 : values.size() >= 2 ? 1 : 0;
        const QRegularExpressionMatch pixels = length.match(values.at(left));
        if (!pixels.hasMatch())
            continue;
        marked += QStringView(css).mid(copied, match.capturedStart() - copied);
        marked += QStringLiteral("-qt-user-state: %1; ")
                      .arg(pixelCount(std::round(pixels.captured(1).toDouble())));
        copied = match.capturedStart();
        ++count;
    }
    if (count > 0) {
        marked += QStringView(css).mid(copied);
        css = marked;
    }
    return count;
}

void removeInitialBackground(QString &css)
{
    static const QRegularExpression pattern(
        QStringLiteral("(background(?:-color)?\\s*:\\s*initial\\s*;?)"), kRewriteMultiline);
    css.remove(pattern);
}

int replaceJustify(QString &css)
{
    static const QRegularExpression pattern(QStringLiteral("text-align:\\s*(justify)"),
                                            kRewriteMultiline);
    int count = 0;
    QRegularExpressionMatch match = pattern.match(css);
    while (match.hasMatch()) {
        const qsizetype start = match.capturedStart(1);
        css.replace(start, match.capturedLength(1), QStringLiteral("left"));
        ++count;
        match = pattern.match(css, start + 4);
    }
    return count;
}

} // namespace epubcss
