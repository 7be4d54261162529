#pragma once

// The style-sheet code of the EPUB engine: the rewriting rules that turn a book's lengths
// into pixels of the tablet's page, the @font-face aliases and the family names that replace
// them, and the small pattern-based reader that answers per-element style questions (image
// sizes and margins, block display). Each rule edits the text in place and counts its
// changes.

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QString>

#include <optional>

namespace epubcss {

inline constexpr double Unset = -999.0;

struct ElementInfo
{
    QString name;
    QString className;
    QString style;
};

struct ElementStyle
{
    QPointF scale {Unset, Unset};
    QMarginsF margins {Unset, Unset, Unset, Unset};
    std::optional<bool> isBlock;

    // Scales multiply and margins add (an unset own value counts as 1 and 0); isBlock stays.
    void accumulate(const ElementStyle &other);
    friend bool operator==(const ElementStyle &, const ElementStyle &) = default;
};

struct FontAlias
{
    QString alias;
    QString src;
    QString family;
};

// Per style sheet (by its index) and selector text, the style of that selector's first rule.
using ElementStyleCache = QHash<qint64, QHash<QString, std::optional<ElementStyle>>>;

int convertLineHeight(QString &css);
int convertEmToPx(QString &css, double pixelsPerEm);
int convertFontSizePercent(QString &css, double pixelsPerEm);
int convertCmToPx(QString &css, double pixelsPerCm);
int convertPtToPx(QString &css, int dotsPerInch);
void removeInitialBackground(QString &css);
int replaceJustify(QString &css);

QList<FontAlias> parseFontFaces(const QString &css);
int replaceFontFamilies(const QList<FontAlias> &fonts, QString &css);
int replaceFontFamily(const QString &alias, const QString &family, QString &css);

QString findRuleBlock(const QString &selector, const QString &css);
ElementStyle parseBlock(const QString &block);
void mergeStyle(ElementStyle &target, const ElementStyle &source);
ElementStyle styleForSelector(const QString &selector, qint64 sheetIndex, const QString &css,
                              ElementStyleCache &cache);
ElementStyle parseData(const ElementInfo &element, qint64 sheetIndex, const QString &css,
                       ElementStyleCache &cache);
ElementStyle parseDataAccumulated(const QList<ElementInfo> &chain, qint64 sheetIndex,
                                  const QString &css, ElementStyleCache &cache);

} // namespace epubcss
