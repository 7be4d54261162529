#pragma once

// The parts of the writing of a formula: its tree as read, what its elements are, and the
// writer that makes rich text of it, on the line or set apart in tables.

#include "epubmathml.h"

#include <QString>
#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

class QXmlStreamReader;

namespace epub::mathml {

struct Node
{
    QString name;
    QString text;
    QXmlStreamAttributes attributes;
    std::vector<Node> children;

    QString attribute(const char *key) const
    {
        return attributes.value(QLatin1String(key)).toString().trimmed();
    }
    bool is(const char *other) const { return name == QLatin1String(other); }
};

using Items = std::vector<const Node *>;

// Reads the formula whose <math> element the reader has just started into `math`, up to its
// end, within the bounds of MaxMathDepth and MaxMathElements.
void readTree(QXmlStreamReader &reader, Node &math);

QString localName(QStringView name);

bool isToken(const Node &node);

// Elements that only group what they hold.
bool isGroup(const Node &node);

// A token's text as it is drawn: its blanks collapsed, without the marks of function
// application and invisible products, which fonts draw as a box.
QString tokenText(const Node &node);

QString plainText(const Node &node);

// The element that a group of one element stands for.
const Node &inner(const Node &node);

bool isOperator(const Node &node, const char *texts);

// Relations and binary operators, which stand between spaces.
bool isSpacedOperator(const Node &node);

bool isRelation(const Node &node);

bool isLargeOperator(const Node &node);

// "sin", "lim", "log": a word set upright, with a space before what it applies to.
bool isFunctionName(const Node &node);

bool isScripted(const Node &node);

// A large operator or a function name, with or without its scripts, followed by a space.
bool takesSpaceAfter(const Node &node);

QString characters(const char *from, const char *to, QChar c);

// A script inside a script, which rich text cannot raise further, in the letters that Unicode
// sets raised or lowered; empty where one of them has none.
QString scriptLetters(const QString &text, bool above);

// The mark that an accent over a letter makes: the letter's own marks as they are, the
// spacing accents as the marks they stand for.
QString accentMark(const QString &accent);

bool isBarAccent(const QString &accent);

bool isTrue(const QString &value);

class FormulaWriter
{
public:
    FormulaWriter(QXmlStreamWriter &writer, const MathLayout &layout)
        : m_writer(writer), m_em(std::max(1.0, layout.pixelsPerEm)), m_mayStack(layout.mayStack)
    { }

    void formula(const Node &math);

private:
    // A formula set apart: a row of cells, its fractions stacked over their bars, its sums
    // between their limits, its matrices in rows, and what lies between them on the row's
    // middle.
    void stacked(const Node &math, bool display);

    // The parts a formula set apart is a row of: the elements of its groups, down to those
    // that hold no table, so that a matrix in a group of a group ("A = (…)" as one more
    // group) still gets cells of its own.
    static void stackedItems(const Node &group, Items &items);

    // Whether a table stands among the parts of the formula's row, where it can be set as
    // one: not in a script, a fraction or a root, which are set on the line.
    static bool holdsTable(const Node &group);

    // A matrix between its brackets, as pandoc writes it.
    static const Node *fencedMatrix(const Node &item);

    // Scripts set under and over what they belong to, which are not accents.
    static bool isLimits(const Node &item);

    static bool isAccent(const Node &parent, const Node &script);

    // Lengths in whole pixels, which alone the engine's style sheets read.
    QString pixels(double ems) const { return QString::number(qRound(ems * m_em)); }

    QString padding(double vertical, double horizontal) const
    {
        return QStringLiteral("padding: %1px %2px").arg(pixels(vertical), pixels(horizontal));
    }

    // Text of another size, or of the text's own without one: the engine takes a cell's style
    // for its box alone, and a size of the book's given as a word ("medium") overrides any
    // length below it, so that the size is given as such a word, relative to the text's.
    template<typename Draw>
    void sized(const char *size, const Draw &draw)
    {
        if (!size) {
            draw();
            return;
        }
        m_writer.writeStartElement(QStringLiteral("span"));
        m_writer.writeAttribute(QStringLiteral("style"),
                                QStringLiteral("font-size: ") + QLatin1String(size));
        draw();
        m_writer.writeEndElement();
    }

    void startCell(const QString &style, const char *align = nullptr);

    void startInnerTable();

    void endInnerTable();

    void fractionCell(const Node &fraction);

    void limitsCell(const Node &item);

    // A table's rows and columns, each column aligned as the table, its row or its cell asks,
    // with the room between columns that the table gives: an aligned derivation gives none
    // between the two sides of its relations, which then read "a = b" across their cells.
    void matrixCell(const Node &table);

    void delimiterCell(const QString &text, std::size_t rows);

    static Items itemsOf(const Node &node);

    // The elements of a row, relations and binary operators between spaces where they stand
    // between two operands, outside scripts and fractions set on the line.
    // A row of a formula set apart may be cut by the cells of what is stacked in it: preceded
    // and followed tell whether such a cell stands before and after it.
    void row(const Items &items, int script, bool compact, bool preceded = false,
             bool followed = false);

    void node(const Node &n, int script, bool compact);

    void token(const Node &n, const QString &mark);

    // A script raised or lowered; inside another script, where rich text cannot raise it
    // further, in raised or lowered letters or after a caret or an underscore.
    void scriptOf(const Node &n, bool above, int script);

    // A letter with an accent over or a bar under it; false when the accent is not one that
    // can be drawn so.
    bool accented(const Node &base, const Node &accent, bool over, int script, bool compact);

    template<typename Draw>
    void overlined(const Draw &draw)
    {
        m_writer.writeStartElement(QStringLiteral("span"));
        m_writer.writeAttribute(QStringLiteral("style"),
                                QStringLiteral("text-decoration: overline"));
        draw();
        m_writer.writeEndElement();
    }

    // On the line a fraction is its numerator and denominator either side of a slash, each in
    // parentheses where it would otherwise read differently.
    void fraction(const Node &n, int script);

    static bool needsParentheses(const Node &part, bool denominator);

    void fenced(const Node &n, int script, bool compact);

    // Scripts before and after their base: the ones after it, in pairs of a lower and an
    // upper one, then those before it, after <mprescripts/>.
    void multiscripts(const Node &n, int script, bool compact);

    // The width of a space in ems; named widths as MathML gives them.
    static double spaceWidth(const Node &n);

    QXmlStreamWriter &m_writer;
    double m_em;
    bool m_mayStack;
};

} // namespace epub::mathml
