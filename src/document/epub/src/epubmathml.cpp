#include "epubmathml.h"

#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace epub {

namespace {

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

QString localName(QStringView name)
{
    const qsizetype colon = name.lastIndexOf(u':');
    return (colon < 0 ? name : name.mid(colon + 1)).toString();
}

bool isToken(const Node &node)
{
    return node.is("mi") || node.is("mn") || node.is("mo") || node.is("mtext") || node.is("ms");
}

// Elements that only group what they hold.
bool isGroup(const Node &node)
{
    return node.is("mrow") || node.is("mstyle") || node.is("semantics") || node.is("mpadded")
        || node.is("math");
}

// The formula's tree, read with its bounds: what lies deeper or past the count of elements
// is kept as its text.
class TreeReader
{
public:
    explicit TreeReader(QXmlStreamReader &reader) : m_reader(reader) { }

    void read(Node &node, int depth)
    {
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (m_reader.hasError())
                return;
            if (token == QXmlStreamReader::EndElement)
                return;
            if (token == QXmlStreamReader::Characters) {
                if (isToken(node))
                    node.text += m_reader.text();
                else if (!m_reader.isWhitespace())
                    appendText(node, m_reader.text().toString());
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QString name = localName(m_reader.name());
            // A formula's other forms (its TeX source, say) are for programs.
            if (name == QLatin1String("annotation") || name == QLatin1String("annotation-xml")) {
                m_reader.skipCurrentElement();
                continue;
            }
            if (depth + 1 >= MaxMathDepth || m_elements >= MaxMathElements) {
                appendText(node, readText());
                continue;
            }
            ++m_elements;
            Node child;
            child.name = name;
            child.attributes = m_reader.attributes();
            read(child, depth + 1);
            node.children.push_back(std::move(child));
        }
    }

private:
    // The text of the element just started, up to its end, without its annotations. Qt's own
    // reading of an element's text calls itself for each element inside, which a formula
    // nested deep enough ends the program with.
    QString readText()
    {
        QString text;
        qsizetype depth = 1;
        qsizetype annotation = 0;
        while (depth > 0 && !m_reader.atEnd()) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (m_reader.hasError())
                break;
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                const QString name = localName(m_reader.name());
                if (annotation == 0
                    && (name == QLatin1String("annotation")
                        || name == QLatin1String("annotation-xml")))
                    annotation = depth;
            } else if (token == QXmlStreamReader::EndElement) {
                if (depth == annotation)
                    annotation = 0;
                --depth;
            } else if (token == QXmlStreamReader::Characters && annotation == 0) {
                text += m_reader.text();
            }
        }
        return text;
    }

    static void appendText(Node &node, const QString &text)
    {
        Node child;
        child.name = QStringLiteral("mtext");
        child.text = text;
        node.children.push_back(std::move(child));
    }

    QXmlStreamReader &m_reader;
    int m_elements = 0;
};

// A token's text as it is drawn: its blanks collapsed, without the marks of function
// application and invisible products, which fonts draw as a box.
QString tokenText(const Node &node)
{
    QString text = node.text.simplified();
    text.removeIf([](QChar c) { return c.unicode() >= 0x2061 && c.unicode() <= 0x2064; });
    if (node.is("ms"))
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

QString plainText(const Node &node)
{
    if (isToken(node))
        return tokenText(node);
    QString text;
    for (const Node &child : node.children)
        text += plainText(child);
    return text;
}

// The element that a group of one element stands for.
const Node &inner(const Node &node)
{
    const Node *n = &node;
    while (isGroup(*n) && n->children.size() == 1)
        n = &n->children.front();
    return *n;
}

bool isOperator(const Node &node, const char *texts)
{
    if (!node.is("mo"))
        return false;
    const QString text = tokenText(node);
    return text.size() == 1 && QString::fromUtf8(texts).contains(text.at(0));
}

// Relations and binary operators, which stand between spaces.
bool isSpacedOperator(const Node &node)
{
    return isOperator(node, "=≠<>≤≥≈≡∼≃≅∝→←↔⇒⇐⇔↦∈∉∋⊂⊃⊆⊇+−±∓×÷·∗∘∪∩∧∨⊕⊗⊥∣≪≫≺≻");
}

bool isRelation(const Node &node)
{
    return isOperator(node, "=≠<>≤≥≈≡∼≃≅∝→←↔⇒⇐⇔↦∈∉∋⊂⊃⊆⊇≪≫≺≻");
}

bool isLargeOperator(const Node &node)
{
    return isOperator(inner(node), "∑∏∐∫∬∭∮⋃⋂⋁⋀⨁⨂⨀");
}

// "sin", "lim", "log": a word set upright, with a space before what it applies to.
bool isFunctionName(const Node &node)
{
    const Node &n = inner(node);
    if (!n.is("mi") && !n.is("mo"))
        return false;
    const QString text = tokenText(n);
    return text.size() > 1
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

bool isScripted(const Node &node)
{
    return node.is("msub") || node.is("msup") || node.is("msubsup") || node.is("munder")
        || node.is("mover") || node.is("munderover");
}

// A large operator or a function name, with or without its scripts, followed by a space.
bool takesSpaceAfter(const Node &node)
{
    const Node &base = isScripted(node) && !node.children.empty() ? node.children.front() : node;
    return isLargeOperator(base) || isFunctionName(base);
}

QString characters(const char *from, const char *to, QChar c)
{
    const QString source = QString::fromUtf8(from);
    const qsizetype at = source.indexOf(c);
    return at < 0 ? QString() : QString::fromUtf8(to).mid(at, 1);
}

// A script inside a script, which rich text cannot raise further, in the letters that Unicode
// sets raised or lowered; empty where one of them has none.
QString scriptLetters(const QString &text, bool above)
{
    QString letters;
    for (const QChar c : text) {
        const QString letter = above
            ? characters("0123456789+−-=()ni", "⁰¹²³⁴⁵⁶⁷⁸⁹⁺⁻⁻⁼⁽⁾ⁿⁱ", c)
            : characters("0123456789+−-=()aeoxijhklmnpst", "₀₁₂₃₄₅₆₇₈₉₊₋₋₌₍₎ₐₑₒₓᵢⱼₕₖₗₘₙₚₛₜ", c);
        if (letter.isEmpty())
            return {};
        letters += letter;
    }
    return letters;
}

// The mark that an accent over a letter makes: the letter's own marks as they are, the
// spacing accents as the marks they stand for.
QString accentMark(const QString &accent)
{
    if (accent.size() != 1)
        return {};
    const QChar c = accent.at(0);
    if (c.category() == QChar::Mark_NonSpacing)
        return accent;
    return characters("^ˆ~˜˙¨´`˘ˇ→⃗",
                      "\u0302\u0302\u0303\u0303\u0307\u0308\u0301\u0300\u0306"
                      "\u030C\u20D7\u20D7",
                      c);
}

bool isBarAccent(const QString &accent)
{
    return accent.size() == 1 && QStringLiteral("‾¯―_\u0305").contains(accent.at(0));
}

bool isTrue(const QString &value)
{
    return value == QLatin1String("true");
}

class FormulaWriter
{
public:
    FormulaWriter(QXmlStreamWriter &writer, const MathLayout &layout)
        : m_writer(writer), m_em(std::max(1.0, layout.pixelsPerEm)), m_mayStack(layout.mayStack)
    { }

    void formula(const Node &math)
    {
        const bool display = math.attribute("display") == QLatin1String("block")
            || math.attribute("mode") == QLatin1String("display");
        // A matrix or a system of equations reads only in its rows and columns, also where it
        // stands inside a paragraph: there it leaves the line for a block of its own, as the
        // rich-text engine sets no table on a line.
        if (!m_mayStack || (!display && !holdsTable(math))) {
            node(math, 0, false);
            return;
        }
        stacked(math, display);
    }

private:
    // A formula set apart: a row of cells, its fractions stacked over their bars, its sums
    // between their limits, its matrices in rows, and what lies between them on the row's
    // middle.
    void stacked(const Node &math, bool display)
    {
        Items items;
        stackedItems(math, items);
        m_writer.writeStartElement(QStringLiteral("table"));
        if (display)
            m_writer.writeAttribute(QStringLiteral("align"), QStringLiteral("center"));
        m_writer.writeAttribute(QStringLiteral("cellspacing"), QStringLiteral("0"));
        m_writer.writeAttribute(QStringLiteral("cellpadding"), QStringLiteral("0"));
        m_writer.writeStartElement(QStringLiteral("tr"));
        Items run;
        const auto flush = [&] {
            if (run.empty())
                return;
            startCell(padding(0, 0.15));
            row(run, 0, false, run.front() != items.front(), run.back() != items.back());
            m_writer.writeEndElement();
            run.clear();
        };
        for (const Node *at : items) {
            const Node &item = *at;
            if (const Node *matrix = fencedMatrix(item)) {
                flush();
                const std::size_t rows = matrix->children.size();
                delimiterCell(tokenText(item.children.front()), rows);
                matrixCell(*matrix);
                delimiterCell(tokenText(item.children.back()), rows);
            } else if (item.is("mtable")) {
                flush();
                matrixCell(item);
            } else if (item.is("mfrac") && item.children.size() == 2) {
                flush();
                fractionCell(item);
            } else if (isLimits(item)) {
                flush();
                limitsCell(item);
            } else {
                run.push_back(at);
            }
        }
        flush();
        m_writer.writeEndElement();
        m_writer.writeEndElement();
    }

    // The parts a formula set apart is a row of: the elements of its groups, down to those
    // that hold no table, so that a matrix in a group of a group ("A = (…)" as one more
    // group) still gets cells of its own.
    static void stackedItems(const Node &group, Items &items)
    {
        const Node *top = &group;
        while (top->children.size() == 1 && isGroup(top->children.front()))
            top = &top->children.front();
        for (const Node &item : top->children) {
            if (isGroup(item) && !fencedMatrix(item) && holdsTable(item))
                stackedItems(item, items);
            else
                items.push_back(&item);
        }
    }

    // Whether a table stands among the parts of the formula's row, where it can be set as
    // one: not in a script, a fraction or a root, which are set on the line.
    static bool holdsTable(const Node &group)
    {
        return std::any_of(group.children.begin(), group.children.end(), [](const Node &item) {
            return item.is("mtable") || fencedMatrix(item) || (isGroup(item) && holdsTable(item));
        });
    }

    // A matrix between its brackets, as pandoc writes it.
    static const Node *fencedMatrix(const Node &item)
    {
        if (item.is("mrow") && item.children.size() == 3 && item.children[0].is("mo")
            && item.children[1].is("mtable") && item.children[2].is("mo"))
            return &item.children[1];
        return nullptr;
    }

    // Scripts set under and over what they belong to, which are not accents.
    static bool isLimits(const Node &item)
    {
        if (item.is("munder") || item.is("mover"))
            return item.children.size() == 2 && !isAccent(item, item.children[1]);
        return item.is("munderover") && item.children.size() == 3;
    }

    static bool isAccent(const Node &parent, const Node &script)
    {
        const QString text = tokenText(script);
        return isTrue(parent.attribute("accent")) || isTrue(parent.attribute("accentunder"))
            || isTrue(script.attribute("accent"))
            || (script.is("mo") && (!accentMark(text).isEmpty() || isBarAccent(text)));
    }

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

    void startCell(const QString &style, const char *align = nullptr)
    {
        m_writer.writeStartElement(QStringLiteral("td"));
        if (align)
            m_writer.writeAttribute(QStringLiteral("align"), QLatin1String(align));
        m_writer.writeAttribute(QStringLiteral("valign"), QStringLiteral("middle"));
        m_writer.writeAttribute(QStringLiteral("style"), style);
    }

    void startInnerTable()
    {
        startCell(padding(0, 0.1));
        m_writer.writeStartElement(QStringLiteral("table"));
        m_writer.writeAttribute(QStringLiteral("cellspacing"), QStringLiteral("0"));
        m_writer.writeAttribute(QStringLiteral("cellpadding"), QStringLiteral("0"));
    }

    void endInnerTable()
    {
        m_writer.writeEndElement();
        m_writer.writeEndElement();
    }

    void fractionCell(const Node &fraction)
    {
        const QString thickness = fraction.attribute("linethickness");
        const bool bar
            = !(thickness == QLatin1String("0") || thickness.startsWith(QLatin1String("0p"))
                || thickness.startsWith(QLatin1String("0e")));
        startInnerTable();
        QString style = padding(0, 0.15);
        if (bar) {
            style += QStringLiteral("; border-bottom: %1px solid black")
                         .arg(std::max(1, qRound(m_em / 18)));
        }
        m_writer.writeStartElement(QStringLiteral("tr"));
        startCell(style, "center");
        node(fraction.children[0], 0, false);
        m_writer.writeEndElement();
        m_writer.writeEndElement();
        m_writer.writeStartElement(QStringLiteral("tr"));
        startCell(padding(0, 0.15), "center");
        node(fraction.children[1], 0, false);
        m_writer.writeEndElement();
        m_writer.writeEndElement();
        endInnerTable();
    }

    void limitsCell(const Node &item)
    {
        const Node &base = item.children[0];
        const Node *under = item.is("mover") ? nullptr : &item.children[1];
        const Node *over = item.is("munder") ? nullptr
            : item.is("mover")               ? &item.children[1]
                                             : &item.children[2];
        startInnerTable();
        const auto line = [&](const Node &part, const char *size, int script) {
            m_writer.writeStartElement(QStringLiteral("tr"));
            startCell(padding(0, 0), "center");
            sized(size, [&] { node(part, script, script > 0); });
            m_writer.writeEndElement();
            m_writer.writeEndElement();
        };
        if (over)
            line(*over, "small", 1);
        line(base, isLargeOperator(base) ? "x-large" : nullptr, 0);
        if (under)
            line(*under, "small", 1);
        endInnerTable();
    }

    // A table's rows and columns, each column aligned as the table, its row or its cell asks,
    // with the room between columns that the table gives: an aligned derivation gives none
    // between the two sides of its relations, which then read "a = b" across their cells.
    void matrixCell(const Node &table)
    {
        const auto list = [](const Node &n, const char *key) {
            return n.attribute(key).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        const auto at = [](const QStringList &values, std::size_t index) {
            return values.isEmpty()
                ? QString()
                : values.at(std::min<qsizetype>(qsizetype(index), values.size() - 1));
        };
        const QStringList aligns = list(table, "columnalign");
        const QStringList spacings = list(table, "columnspacing");
        // In ems, as books write it; MathML's own 0.8em for what is not.
        const auto spacing = [&](std::size_t gap) {
            const QString value = at(spacings, gap);
            bool ok = false;
            const double ems = value.endsWith(QLatin1String("em")) ? value.chopped(2).toDouble(&ok)
                : value == QLatin1String("0")                      ? 0.0
                                                                   : -1.0;
            return ems >= 0 && (ok || value == QLatin1String("0")) ? std::min(ems, 4.0) : 0.8;
        };
        startInnerTable();
        for (const Node &line : table.children) {
            m_writer.writeStartElement(QStringLiteral("tr"));
            const QStringList rowAligns = list(line, "columnalign");
            const std::size_t columns = line.children.size();
            for (std::size_t column = 0; column < columns; ++column) {
                const Node &cell = line.children[column];
                QString align = cell.attribute("columnalign");
                if (align.isEmpty())
                    align = at(rowAligns.isEmpty() ? aligns : rowAligns, column);
                const char *html = align == QLatin1String("left") ? "left"
                    : align == QLatin1String("right")             ? "right"
                                                                  : "center";
                Items parts;
                stackedItems(cell, parts);
                // A relation at a cell's edge relates it to the cell beside it, and keeps its
                // room on that side, which the engine takes from the text as a blank at a
                // line's start or end; a sign at a cell's start is a number's own.
                const bool opens = column > 0 && !parts.empty() && isRelation(*parts.front());
                const bool closes
                    = column + 1 < columns && !parts.empty() && isRelation(*parts.back());
                const double relation = 0.28;
                double left = column == 0 ? 0.4 : spacing(column - 1) / 2;
                double right = column + 1 == columns ? 0.4 : spacing(column) / 2;
                if (opens)
                    left = std::max(left, relation);
                if (closes)
                    right = std::max(right, relation);
                startCell(QStringLiteral("padding: %1px %2px %1px %3px")
                              .arg(pixels(0.1), pixels(right), pixels(left)),
                          html);
                row(parts, 0, false, opens, closes);
                m_writer.writeEndElement();
            }
            m_writer.writeEndElement();
        }
        endInnerTable();
    }

    void delimiterCell(const QString &text, std::size_t rows)
    {
        startCell(padding(0, 0));
        sized(rows > 1 ? "xx-large" : nullptr, [&] { m_writer.writeCharacters(text); });
        m_writer.writeEndElement();
    }

    static Items itemsOf(const Node &node)
    {
        Items items;
        items.reserve(node.children.size());
        for (const Node &child : node.children)
            items.push_back(&child);
        return items;
    }

    // The elements of a row, relations and binary operators between spaces where they stand
    // between two operands, outside scripts and fractions set on the line.
    // A row of a formula set apart may be cut by the cells of what is stacked in it: preceded
    // and followed tell whether such a cell stands before and after it.
    void row(const Items &items, int script, bool compact, bool preceded = false,
             bool followed = false)
    {
        const bool spaced = script == 0 && !compact;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Node &item = *items[i];
            const bool last = i + 1 == items.size() && !followed;
            if (spaced && item.is("mo")) {
                const bool afterOperand = i > 0
                    ? !items[i - 1]->is("mo") || isOperator(*items[i - 1], ")]}|!′")
                    : preceded;
                if (isSpacedOperator(item) && afterOperand && !last) {
                    m_writer.writeCharacters(QLatin1Char(' ') + tokenText(item) + QLatin1Char(' '));
                    continue;
                }
                if (isOperator(item, ",;") && !last) {
                    m_writer.writeCharacters(tokenText(item) + QLatin1Char(' '));
                    continue;
                }
            }
            node(item, script, compact);
            if (spaced && !last && takesSpaceAfter(item)
                && (i + 1 == items.size() || !isSpacedOperator(*items[i + 1])))
                m_writer.writeCharacters(QStringLiteral(" "));
        }
    }

    void node(const Node &n, int script, bool compact)
    {
        if (isToken(n)) {
            token(n, {});
        } else if (n.is("mspace")) {
            if (!compact && (isTrue(n.attribute("linebreak")) || spaceWidth(n) >= 0.15))
                m_writer.writeCharacters(QStringLiteral(" "));
        } else if ((n.is("msup") || n.is("msub")) && n.children.size() == 2) {
            node(n.children[0], script, compact);
            scriptOf(n.children[1], n.is("msup"), script);
        } else if (n.is("msubsup") && n.children.size() == 3) {
            node(n.children[0], script, compact);
            scriptOf(n.children[1], false, script);
            scriptOf(n.children[2], true, script);
        } else if ((n.is("munder") || n.is("mover")) && n.children.size() == 2) {
            const bool over = n.is("mover");
            if (isAccent(n, n.children[1])
                && accented(n.children[0], n.children[1], over, script, compact))
                return;
            node(n.children[0], script, compact);
            scriptOf(n.children[1], over, script);
        } else if (n.is("munderover") && n.children.size() == 3) {
            node(n.children[0], script, compact);
            scriptOf(n.children[1], false, script);
            scriptOf(n.children[2], true, script);
        } else if (n.is("mfrac") && n.children.size() == 2) {
            fraction(n, script);
        } else if (n.is("msqrt")) {
            m_writer.writeCharacters(QStringLiteral("√"));
            overlined([&] { row(itemsOf(n), script, true); });
        } else if (n.is("mroot") && n.children.size() == 2) {
            const QString index = plainText(n.children[1]);
            if (index == QLatin1String("3") || index == QLatin1String("4")) {
                m_writer.writeCharacters(index == QLatin1String("3") ? QStringLiteral("∛")
                                                                     : QStringLiteral("∜"));
            } else {
                scriptOf(n.children[1], true, script);
                m_writer.writeCharacters(QStringLiteral("√"));
            }
            overlined([&] { node(n.children[0], script, true); });
        } else if (n.is("mtable")) {
            // On the line, a matrix's rows follow each other, parted by semicolons.
            for (std::size_t r = 0; r < n.children.size(); ++r) {
                if (r > 0)
                    m_writer.writeCharacters(QStringLiteral("; "));
                const Node &line = n.children[r];
                for (std::size_t c = 0; c < line.children.size(); ++c) {
                    if (c > 0)
                        m_writer.writeCharacters(QStringLiteral(" "));
                    node(line.children[c], script, compact);
                }
            }
        } else if (n.is("mfenced")) {
            fenced(n, script, compact);
        } else if (n.is("mphantom") || n.is("none") || n.is("mprescripts")) {
            // Room that shows nothing.
        } else if (n.is("maction")) {
            if (!n.children.empty())
                node(n.children.front(), script, compact);
        } else if (n.is("mmultiscripts") && !n.children.empty()) {
            multiscripts(n, script, compact);
        } else {
            row(itemsOf(n), script, compact);
        }
    }

    void token(const Node &n, const QString &mark)
    {
        const QString text = tokenText(n) + mark;
        if (text.isEmpty())
            return;
        const QString variant = n.attribute("mathvariant");
        // One letter names a variable, set in italics; a word names a function, upright.
        const bool italic = variant.contains(QLatin1String("italic"))
            || (n.is("mi") && variant.isEmpty() && tokenText(n).size() == 1
                && tokenText(n).at(0).isLetter());
        const bool bold = variant.contains(QLatin1String("bold"));
        if (bold)
            m_writer.writeStartElement(QStringLiteral("b"));
        if (italic)
            m_writer.writeStartElement(QStringLiteral("i"));
        m_writer.writeCharacters(text);
        if (italic)
            m_writer.writeEndElement();
        if (bold)
            m_writer.writeEndElement();
    }

    // A script raised or lowered; inside another script, where rich text cannot raise it
    // further, in raised or lowered letters or after a caret or an underscore.
    void scriptOf(const Node &n, bool above, int script)
    {
        if (script == 0) {
            m_writer.writeStartElement(above ? QStringLiteral("sup") : QStringLiteral("sub"));
            node(n, 1, true);
            m_writer.writeEndElement();
            return;
        }
        const QString text = plainText(n);
        const QString letters = scriptLetters(text, above);
        if (!letters.isEmpty()) {
            m_writer.writeCharacters(letters);
            return;
        }
        m_writer.writeCharacters(above ? QStringLiteral("^") : QStringLiteral("_"));
        const bool parenthesised = text.size() > 1;
        if (parenthesised)
            m_writer.writeCharacters(QStringLiteral("("));
        node(n, script + 1, true);
        if (parenthesised)
            m_writer.writeCharacters(QStringLiteral(")"));
    }

    // A letter with an accent over or a bar under it; false when the accent is not one that
    // can be drawn so.
    bool accented(const Node &base, const Node &accent, bool over, int script, bool compact)
    {
        const QString text = tokenText(accent);
        if (isBarAccent(text)) {
            m_writer.writeStartElement(QStringLiteral("span"));
            m_writer.writeAttribute(QStringLiteral("style"),
                                    over ? QStringLiteral("text-decoration: overline")
                                         : QStringLiteral("text-decoration: underline"));
            node(base, script, compact);
            m_writer.writeEndElement();
            return true;
        }
        const QString mark = over ? accentMark(text) : QString();
        if (mark.isEmpty())
            return false;
        const Node &letter = inner(base);
        if (isToken(letter)) {
            token(letter, mark);
        } else {
            node(base, script, compact);
            m_writer.writeCharacters(mark);
        }
        return true;
    }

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
    void fraction(const Node &n, int script)
    {
        const QString thickness = n.attribute("linethickness");
        if (thickness == QLatin1String("0") || thickness.startsWith(QLatin1String("0p"))
            || thickness.startsWith(QLatin1String("0e"))) {
            node(n.children[0], script, true);
            m_writer.writeCharacters(QStringLiteral(" "));
            node(n.children[1], script, true);
            return;
        }
        const auto part = [&](const Node &p, bool denominator) {
            const bool parenthesised = needsParentheses(p, denominator);
            if (parenthesised)
                m_writer.writeCharacters(QStringLiteral("("));
            node(p, script, true);
            if (parenthesised)
                m_writer.writeCharacters(QStringLiteral(")"));
        };
        part(n.children[0], false);
        m_writer.writeCharacters(QStringLiteral("/"));
        part(n.children[1], true);
    }

    static bool needsParentheses(const Node &part, bool denominator)
    {
        const Node &n = inner(part);
        if (n.children.size() <= 1 || isScripted(n) || n.is("msqrt") || n.is("mroot")
            || n.is("mfenced"))
            return false;
        if (isOperator(n.children.front(), "([{|") && isOperator(n.children.back(), ")]}|"))
            return false;
        if (denominator)
            return true;
        return std::any_of(n.children.begin(), n.children.end(), [](const Node &child) {
            return isSpacedOperator(child) || child.is("mfrac") || isOperator(child, "/");
        });
    }

    void fenced(const Node &n, int script, bool compact)
    {
        const auto value = [&](const char *key, const char *fallback) {
            return n.attributes.hasAttribute(QLatin1String(key)) ? n.attribute(key)
                                                                 : QString::fromUtf8(fallback);
        };
        QString separators = value("separators", ",");
        separators.remove(QLatin1Char(' '));
        m_writer.writeCharacters(value("open", "("));
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            if (i > 0 && !separators.isEmpty()) {
                m_writer.writeCharacters(
                    separators.at(std::min<qsizetype>(qsizetype(i) - 1, separators.size() - 1)));
            }
            node(n.children[i], script, compact);
        }
        m_writer.writeCharacters(value("close", ")"));
    }

    // Scripts before and after their base: the ones after it, in pairs of a lower and an
    // upper one, then those before it, after <mprescripts/>.
    void multiscripts(const Node &n, int script, bool compact)
    {
        std::size_t pre = n.children.size();
        for (std::size_t i = 1; i < n.children.size(); ++i) {
            if (n.children[i].is("mprescripts")) {
                pre = i;
                break;
            }
        }
        const auto pairs = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                scriptOf(n.children[i], (i - from) % 2 == 1, script);
        };
        pairs(pre + 1, n.children.size());
        node(n.children.front(), script, compact);
        pairs(1, pre);
    }

    // The width of a space in ems; named widths as MathML gives them.
    static double spaceWidth(const Node &n)
    {
        const QString width = n.attribute("width");
        if (width.endsWith(QLatin1String("mathspace"))) {
            return width.contains(QLatin1String("thin")) || width.contains(QLatin1String("very"))
                ? 0.1
                : 0.25;
        }
        bool ok = false;
        if (width.endsWith(QLatin1String("em"))) {
            const double value = width.chopped(2).toDouble(&ok);
            return ok ? value : 0;
        }
        return 0;
    }

    QXmlStreamWriter &m_writer;
    double m_em;
    bool m_mayStack;
};

} // namespace

void writeMath(QXmlStreamReader &reader, QXmlStreamWriter &writer, const MathLayout &layout)
{
    Node math;
    math.name = QStringLiteral("math");
    math.attributes = reader.attributes();
    TreeReader(reader).read(math, 0);
    if (reader.hasError())
        return;
    FormulaWriter(writer, layout).formula(math);
}

} // namespace epub
