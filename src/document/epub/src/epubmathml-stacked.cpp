// A formula set apart: a row of table cells, its fractions stacked over their bars, its sums
// between their limits, its matrices in rows.

#include "epubmathml-parts.h"

namespace epub::mathml {

// Walks the row's items once. Fractions, limits and matrices get cells of their own, and whatever
// lies between them gathers in a run that becomes one cell: "a = b/c + d" makes the cells "a =",
// the fraction and "+ d".
void FormulaWriter::stacked(const Node &math, bool display)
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
    // Must be called before any other cell is started, or the gathered items would land after it.
    // An empty run writes nothing, so two fractions side by side have no blank cell between them.
    const auto flush = [&] {
        if (run.empty())
            return;
        startCell(padding(0, 0.15));
        // Comparing pointers tells whether the run reaches either end of the row. In "a = b/c" the
        // run "a =" stops short of the last item, so its "=" counts as followed by an operand.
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
    // Items after the last stacked part are still waiting in the run.
    flush();
    m_writer.writeEndElement();
    m_writer.writeEndElement();
}

// Appends pointers into the formula's tree, so the tree must stay in place and unchanged while the
// items are used.
void FormulaWriter::stackedItems(const Node &group, Items &items)
{
    const Node *top = &group;
    // Groups that hold just one group are stepped through, so that a formula wrapped in several of
    // them still gives its separate elements and not one item.
    while (top->children.size() == 1 && isGroup(top->children.front()))
        top = &top->children.front();
    for (const Node &item : top->children) {
        // A group is opened only for a table inside it; the others stay whole and are written by
        // row().
        if (isGroup(item) && !fencedMatrix(item) && holdsTable(item))
            stackedItems(item, items);
        else
            items.push_back(&item);
    }
}

// Looks at the group's children, not at the group itself, and goes down through groups alone.
bool FormulaWriter::holdsTable(const Node &group)
{
    return std::any_of(group.children.begin(), group.children.end(), [](const Node &item) {
        return item.is("mtable") || fencedMatrix(item) || (isGroup(item) && holdsTable(item));
    });
}

const Node *FormulaWriter::fencedMatrix(const Node &item)
{
    // The match is exact: a table with a brace on one side only fails it, and its group is then
    // opened by stackedItems(), the brace going into a run.
    if (item.is("mrow") && item.children.size() == 3 && item.children[0].is("mo")
        && item.children[1].is("mtable") && item.children[2].is("mo"))
        return &item.children[1];
    return nullptr;
}

// The child counts tested here are what lets limitsCell() index the children without checks of its
// own. A <munderover> is not tested for accents.
bool FormulaWriter::isLimits(const Node &item)
{
    if (item.is("munder") || item.is("mover"))
        return item.children.size() == 2 && !isAccent(item, item.children[1]);
    return item.is("munderover") && item.children.size() == 3;
}

// An arrow in an <mo> over a letter is an accent and stays in the run, while "n→0" under "lim" is
// a row, not an <mo>, and so a limit unless an attribute says otherwise.
bool FormulaWriter::isAccent(const Node &parent, const Node &script)
{
    const QString text = tokenText(script);
    return isTrue(parent.attribute("accent")) || isTrue(parent.attribute("accentunder"))
        || isTrue(script.attribute("accent"))
        || (script.is("mo") && (!accentMark(text).isEmpty() || isBarAccent(text)));
}

// Leaves the cell open: the caller writes its content and then ends the element.
void FormulaWriter::startCell(const QString &style, const char *align)
{
    m_writer.writeStartElement(QStringLiteral("td"));
    if (align)
        m_writer.writeAttribute(QStringLiteral("align"), QLatin1String(align));
    m_writer.writeAttribute(QStringLiteral("valign"), QStringLiteral("middle"));
    m_writer.writeAttribute(QStringLiteral("style"), style);
}

// Opens two elements, a cell and a table in it, which endInnerTable() closes together; each row
// written in between must be closed by then.
void FormulaWriter::startInnerTable()
{
    startCell(padding(0, 0.1));
    m_writer.writeStartElement(QStringLiteral("table"));
    m_writer.writeAttribute(QStringLiteral("cellspacing"), QStringLiteral("0"));
    m_writer.writeAttribute(QStringLiteral("cellpadding"), QStringLiteral("0"));
}

void FormulaWriter::endInnerTable()
{
    m_writer.writeEndElement();
    m_writer.writeEndElement();
}

void FormulaWriter::fractionCell(const Node &fraction)
{
    const QString thickness = fraction.attribute("linethickness");
    // "0", "0pt" and "0em" take the bar away; "0.5pt" keeps it, as does a missing attribute.
    const bool bar = !(thickness == QLatin1String("0") || thickness.startsWith(QLatin1String("0p"))
                       || thickness.startsWith(QLatin1String("0e")));
    startInnerTable();
    QString style = padding(0, 0.15);
    if (bar) {
        // The bar is the numerator cell's lower border, so it spans the column, as wide as the
        // wider of the two parts. At 16 pixels per em it is 1 pixel thick, at 36 it is 2.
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

void FormulaWriter::limitsCell(const Node &item)
{
    const Node &base = item.children[0];
    // The children of <munderover> come as base, under, over, whereas the rows are written from
    // top to bottom: over, base, under.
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

void FormulaWriter::matrixCell(const Node &table)
{
    const auto list = [](const Node &n, const char *key) {
        return n.attribute(key).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    // The last value serves all further columns: "right left" over three columns gives right,
    // left, left. An empty list gives an empty string.
    const auto at = [](const QStringList &values, std::size_t index) {
        return values.isEmpty()
            ? QString()
            : values.at(std::min<qsizetype>(qsizetype(index), values.size() - 1));
    };
    const QStringList aligns = list(table, "columnalign");
    const QStringList spacings = list(table, "columnspacing");
    // In ems, as books write it; MathML's own 0.8em for what is not.
    const auto spacing = [&](std::size_t gap) {
        // "0.5em" gives 0.5 and "10em" is held to 4; "5px" or a named width falls back to 0.8. A
        // bare "0" needs its own test, since ok stays false for it.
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
            // Opens a lone group in the cell, so that the relation tests below see its first and
            // last elements rather than the group.
            stackedItems(cell, parts);
            // A relation at a cell's edge relates it to the cell beside it, and keeps its
            // room on that side, which the engine takes from the text as a blank at a
            // line's start or end; a sign at a cell's start is a number's own.
            const bool opens = column > 0 && !parts.empty() && isRelation(*parts.front());
            const bool closes = column + 1 < columns && !parts.empty() && isRelation(*parts.back());
            const double relation = 0.28;
            // Each gap is shared by the two cells beside it, 0.8em as 0.4 on either side. With a
            // spacing of 0, "a" gets no padding on its right and "= b" still gets 0.28em on its
            // left.
            double left = column == 0 ? 0.4 : spacing(column - 1) / 2;
            double right = column + 1 == columns ? 0.4 : spacing(column) / 2;
            if (opens)
                left = std::max(left, relation);
            if (closes)
                right = std::max(right, relation);
            // The style names the sides in the order top, right, bottom, left, so right comes
            // before left in the arguments.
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

// The bracket has one larger size for any matrix of two or more rows; beside a single row it keeps
// the text's size.
void FormulaWriter::delimiterCell(const QString &text, std::size_t rows)
{
    startCell(padding(0, 0));
    sized(rows > 1 ? "xx-large" : nullptr, [&] { m_writer.writeCharacters(text); });
    m_writer.writeEndElement();
}

} // namespace epub::mathml
