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

// What the style sheets of a book may cost, spent as they are read: Qt's rich-text engine
// keeps each compound selector of each rule as objects of a few hundred bytes, again for each
// chapter that links the sheet.
inline constexpr qint64 MaxStyleRules = 20'000;
inline constexpr qint64 MaxStyleCompounds = 100'000;
inline constexpr qint64 MaxStyleCharacters = qint64(8) << 20;
// Compound selectors of one selector, as chapters are bounded in depth: a selector deeper
// than this matches no element that a chapter keeps the tags of.
inline constexpr qint64 MaxSelectorDepth = 32;

struct SheetBudget
{
    qint64 rules = MaxStyleRules;
    qint64 compounds = MaxStyleCompounds;
    qint64 characters = MaxStyleCharacters;
};

// What the reading of sheets left out.
struct SheetCuts
{
    int rules = 0;
    int selectors = 0;
    int atRules = 0;
};

// Per style sheet (by its index) and selector text, the style of that selector's first rule.
using ElementStyleCache = QHash<qint64, QHash<QString, std::optional<ElementStyle>>>;

// The statements of a sheet that Qt's rich-text engine can read, each whole, as far as the
// budget goes; statement at-rules other than a leading @charset and @import and block
// at-rules other than @media, @page and @font-face are left out, as are selectors deeper than
// MaxSelectorDepth.
QString readableStyleSheet(const QString &css, SheetBudget &budget, SheetCuts &cuts);
// The compound selectors of a selector ("div > p.x a" has three).
qint64 compoundCount(const QString &selector);

int convertLineHeight(QString &css);
int convertEmToPx(QString &css, double pixelsPerEm);
int convertFontSizePercent(QString &css, double pixelsPerEm);
int convertCmToPx(QString &css, double pixelsPerCm);
int convertPtToPx(QString &css, int dotsPerInch);
// Qt's rich-text engine reads a paragraph's padding but lays out none (a table's cells alone
// have one), so a picture that a sheet draws in the padding, as a list item's bullet left of
// its text, stood under the first letters. Each declaration of a left padding in pixels (or
// 0) is preceded by "-qt-user-state: <pixels>", which the engine cascades as it cascades the
// padding and gives the paragraph as its user state; the fragment makes a margin of it where
// it draws the paragraph's background picture. Returns how many it marked.
int markLeftPadding(QString &css);
void removeInitialBackground(QString &css);
// The scheme of the book paths that resolveSheetUrls() writes; a fragment loads them as the
// book's files.
inline constexpr char BookFileScheme[] = "bookfile";
QString sheetUrl(const QString &bookPath);
// Every url() of a sheet that stands in the folder `base` (empty or ending in '/') made the
// book path it names; one that leaves the book becomes "none". Returns how many were refused.
// A background picture is written with its placement in its address's fragment,
// "bg=<repeat>,<x>,<y>" (the sheet's repeat keyword and its offset in pixels), where it is not
// tiled from the box's corner as Qt tiles every background.
int resolveSheetUrls(QString &css, const QString &base);
// The placement of the picture whose url() stands at [start, end) of the sheet; empty where
// Qt's own tiling is what the sheet asks.
QString backgroundPlacement(const QString &css, qsizetype start, qsizetype end);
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
