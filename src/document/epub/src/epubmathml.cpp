/*
 * Turns a MathML formula into rich text. writeMath reads the element into a tree of nodes and
 * hands it to FormulaWriter, whose formula method picks between one line of text and a stacked
 * layout. On the line, node dispatches on the element's name, and what has no form of its own goes
 * through row, which calls node again for its items. Two values travel down this recursion:
 * script, the depth of raised or lowered text with 0 for the base line, and compact, which leaves
 * out the spaces around operators.
 */
#include "epubmathml.h"
#include "epubmathml-parts.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <vector>

namespace epub {

namespace mathml {

void FormulaWriter::formula(const Node &math)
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

// The items point into the node's own children, so they hold only while that node lives and its
// child list does not change.
Items FormulaWriter::itemsOf(const Node &node)
{
    Items items;
    items.reserve(node.children.size());
    for (const Node &child : node.children)
        items.push_back(&child);
    return items;
}

// Spaces go in only on the base line and outside compact parts. The flags preceded and followed
// stand for neighbours outside the given items, so that a slice of a row is spaced as if the whole
// row were there.
void FormulaWriter::row(const Items &items, int script, bool compact, bool preceded, bool followed)
{
    const bool spaced = script == 0 && !compact;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Node &item = *items[i];
        const bool last = i + 1 == items.size() && !followed;
        if (spaced && item.is("mo")) {
            // An operator right after another one is a sign and stays against its operand: in "a =
            // −b" the minus follows "=" and gets no spaces. After a closing bracket, bar,
            // factorial or prime it joins two operands again, as in "(a) − b".
            const bool afterOperand
                = i > 0 ? !items[i - 1]->is("mo") || isOperator(*items[i - 1], ")]}|!′") : preceded;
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
        // A spaced operator that comes next brings its own leading space, and a second one here
        // would double it. When this is the last item, something outside the row follows, and
        // there is no next item to look at.
        if (spaced && !last && takesSpaceAfter(item)
            && (i + 1 == items.size() || !isSpacedOperator(*items[i + 1])))
            m_writer.writeCharacters(QStringLiteral(" "));
    }
}

// Elements with a fixed number of children are matched together with that number, which makes the
// indexing below valid. One with another count, such as an msup of three children, drops to the
// last branch and still shows them all.
void FormulaWriter::node(const Node &n, int script, bool compact)
{
    if (isToken(n)) {
        token(n, {});
    } else if (n.is("mspace")) {
        // The limit lies between the two values spaceWidth gives named spaces: 0.1 shows nothing,
        // 0.25 becomes a space.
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
        // When accented returns false it has written nothing, so the base can still be written
        // here with the mark as an ordinary script.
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
        // Cube and fourth roots have signs of their own; another index, such as n, is raised in
        // front of the plain sign.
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
            // Each child of the table counts as a row and that row's children as cells: the 2 by 2
            // unit matrix reads "1 0; 0 1".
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
        // The children are alternatives to each other, so one is written; row would run them all
        // together.
        if (!n.children.empty())
            node(n.children.front(), script, compact);
    } else if (n.is("mmultiscripts") && !n.children.empty()) {
        multiscripts(n, script, compact);
    } else {
        row(itemsOf(n), script, compact);
    }
}

// The mark joins the text before any element is opened, so it combines with its letter inside the
// same italics. The test for one letter leaves the mark out, or an accented x would count as two
// characters and turn upright.
void FormulaWriter::token(const Node &n, const QString &mark)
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

// Only the first level uses sup and sub. Deeper ones take the characters scriptLetters finds or,
// if it has none, a sign: "^n" for one character, "^(n+1)" for more, so that the reader sees where
// the script ends.
void FormulaWriter::scriptOf(const Node &n, bool above, int script)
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

bool FormulaWriter::accented(const Node &base, const Node &accent, bool over, int script,
                             bool compact)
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
    // Only marks above the base have a combining form here; one below gives an empty mark, and the
    // caller lowers it as a script.
    const QString mark = over ? accentMark(text) : QString();
    if (mark.isEmpty())
        return false;
    const Node &letter = inner(base);
    // On a base of several parts the mark follows the last character written.
    if (isToken(letter)) {
        token(letter, mark);
    } else {
        node(base, script, compact);
        m_writer.writeCharacters(mark);
    }
    return true;
}

void FormulaWriter::fraction(const Node &n, int script)
{
    const QString thickness = n.attribute("linethickness");
    // A bar of no thickness marks a pair such as a binomial, written as two parts with a space
    // between. "0", "0pt" and "0em" match; "0.5pt" does not and keeps its slash.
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

// A denominator of several parts needs parentheses even without an operator: a over bc must read
// "a/(bc)", as "a/bc" could be taken for a/b times c. A numerator needs them only around a spaced
// operator, a fraction or a slash.
bool FormulaWriter::needsParentheses(const Node &part, bool denominator)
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

void FormulaWriter::fenced(const Node &n, int script, bool compact)
{
    // A missing attribute takes the default, while one given as empty stays empty: open="" writes
    // no bracket at all.
    const auto value = [&](const char *key, const char *fallback) {
        return n.attributes.hasAttribute(QLatin1String(key)) ? n.attribute(key)
                                                             : QString::fromUtf8(fallback);
    };
    QString separators = value("separators", ",");
    separators.remove(QLatin1Char(' '));
    m_writer.writeCharacters(value("open", "("));
    for (std::size_t i = 0; i < n.children.size(); ++i) {
        if (i > 0 && !separators.isEmpty()) {
            // The last separator serves for all further gaps: ";," with four children gives
            // a;b,c,d. The check for an empty list keeps the index from falling to -1.
            m_writer.writeCharacters(
                separators.at(std::min<qsizetype>(qsizetype(i) - 1, separators.size() - 1)));
        }
        node(n.children[i], script, compact);
    }
    m_writer.writeCharacters(value("close", ")"));
}

void FormulaWriter::multiscripts(const Node &n, int script, bool compact)
{
    // Without an mprescripts marker this stays at the number of children, so the range for the
    // scripts in front is empty.
    std::size_t pre = n.children.size();
    for (std::size_t i = 1; i < n.children.size(); ++i) {
        if (n.children[i].is("mprescripts")) {
            pre = i;
            break;
        }
    }
    const auto pairs = [&](std::size_t from, std::size_t to) {
        // Scripts come in pairs, lower then upper, counted from the start of their own range. A
        // none element keeps its place in the count.
        for (std::size_t i = from; i < to; ++i)
            scriptOf(n.children[i], (i - from) % 2 == 1, script);
    };
    // The scripts in front go out before the base, though they come last in the tree: C,
    // mprescripts, 6, 14 gives the marker index 1, then a lowered 6, a raised 14 and the C.
    pairs(pre + 1, n.children.size());
    node(n.children.front(), script, compact);
    pairs(1, pre);
}

// The width is in ems; other units and unreadable numbers count as 0.
double FormulaWriter::spaceWidth(const Node &n)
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

} // namespace mathml

void writeMath(QXmlStreamReader &reader, QXmlStreamWriter &writer, const MathLayout &layout)
{
    mathml::Node math;
    math.name = QStringLiteral("math");
    // Taken before readTree moves the reader on, since the attributes belong to the token it
    // stands on.
    math.attributes = reader.attributes();
    mathml::readTree(reader, math);
    if (reader.hasError())
        return;
    mathml::FormulaWriter(writer, layout).formula(math);
}

} // namespace epub
