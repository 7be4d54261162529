// A book's style sheet read statement by statement before Qt's rich-text engine sees it: what
// that engine cannot read is taken out whole, and what the book may cost is bounded.
//
// Qt's reader skips an at-rule it does not know up to the next closing brace, so a statement
// at-rule such as "@namespace epub url(...);" took the rule after it along, and at the end of
// a sheet it stopped the whole sheet. Qt also keeps every compound selector of every rule as
// objects of a few hundred bytes each, once for each chapter that links the sheet: forty
// thousand rules of two hundred compounds took two gigabytes.

#include "epubcss.h"

#include <QStringList>

namespace epubcss {

namespace {

bool startsWithAt(const QString &css, qsizetype at, QLatin1String text)
{
    return QStringView(css).mid(at).startsWith(text);
}

// The index after the comment or string that starts at `at`, or `at` when none does. An
// unterminated one runs to the end, as CSS reads it.
qsizetype skipCommentOrString(const QString &css, qsizetype at)
{
    const qsizetype n = css.size();
    if (startsWithAt(css, at, QLatin1String("/*"))) {
        const qsizetype end = css.indexOf(QLatin1String("*/"), at + 2);
        return end < 0 ? n : end + 2;
    }
    const QChar quote = css.at(at);
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        return at;
    for (qsizetype i = at + 1; i < n; ++i) {
        if (css.at(i) == QLatin1Char('\\'))
            ++i;
        else if (css.at(i) == quote || css.at(i) == QLatin1Char('\n'))
            return i + 1;
    }
    return n;
}

// The first of `stops` at the level of `from` (outside strings, comments, parentheses and
// brackets; an unquoted url() may hold ';' and is inside parentheses), or the end.
qsizetype scanTo(const QString &css, qsizetype from, QLatin1String stops)
{
    int nesting = 0;
    qsizetype i = from;
    while (i < css.size()) {
        const qsizetype skipped = skipCommentOrString(css, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = css.at(i);
        if (c == QLatin1Char('(') || c == QLatin1Char('['))
            ++nesting;
        else if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && nesting > 0)
            --nesting;
        else if (nesting == 0 && stops.contains(c))
            return i;
        ++i;
    }
    return i;
}

// The index after the brace that closes the block opened at `open`, or the end.
qsizetype blockEnd(const QString &css, qsizetype open)
{
    int depth = 0;
    qsizetype i = open;
    while (i < css.size()) {
        const qsizetype skipped = skipCommentOrString(css, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (css.at(i) == QLatin1Char('{'))
            ++depth;
        else if (css.at(i) == QLatin1Char('}') && --depth == 0)
            return i + 1;
        ++i;
    }
    return i;
}

// The selectors of a rule's prelude, split at the commas of its own level.
QStringList splitSelectors(const QString &prelude)
{
    QStringList selectors;
    qsizetype start = 0;
    while (start <= prelude.size()) {
        const qsizetype comma = scanTo(prelude, start, QLatin1String(","));
        const QString selector = prelude.mid(start, comma - start).trimmed();
        if (!selector.isEmpty())
            selectors.append(selector);
        start = comma + 1;
    }
    return selectors;
}

class SheetReader
{
public:
    SheetReader(const QString &css, SheetBudget &budget, SheetCuts &cuts)
        : m_css(css), m_budget(budget), m_cuts(cuts)
    { }

    // The statements of css[from, to), the readable ones appended to `out`. Inside an @media
    // block only rules are read: Qt's reader gives up the whole sheet at an at-rule there.
    void read(qsizetype from, qsizetype to, bool nested, QString &out)
    {
        qsizetype i = from;
        while (i < to) {
            const QChar c = m_css.at(i);
            const qsizetype skipped = skipCommentOrString(m_css, i);
            if (c.isSpace() || c == QLatin1Char(';') || c == QLatin1Char('}')) {
                ++i;
            } else if (skipped != i && c == QLatin1Char('/')) {
                i = skipped;
            } else if (startsWithAt(m_css, i, QLatin1String("<!--"))) {
                i += 4;
            } else if (startsWithAt(m_css, i, QLatin1String("-->"))) {
                i += 3;
            } else if (c == QLatin1Char('@')) {
                i = readAtRule(i, to, nested, out);
            } else {
                i = readRule(i, to, out);
            }
        }
    }

private:
    qsizetype readAtRule(qsizetype at, qsizetype to, bool nested, QString &out)
    {
        qsizetype nameEnd = at + 1;
        while (nameEnd < to
               && (m_css.at(nameEnd).isLetterOrNumber() || m_css.at(nameEnd) == QLatin1Char('-')))
            ++nameEnd;
        const QString name = m_css.mid(at + 1, nameEnd - at - 1).toLower();
        const qsizetype stop = std::min(scanTo(m_css, nameEnd, QLatin1String(";{")), to);
        if (stop >= to || m_css.at(stop) == QLatin1Char(';')) {
            // Qt reads @charset and @import only before every rule.
            const bool readable = !nested && !m_ruleSeen
                && (name == QLatin1String("charset") || name == QLatin1String("import"));
            if (readable && fits(1, 0, stop + 1 - at))
                keep(m_css.mid(at, stop + 1 - at), 1, 0, out);
            else
                ++m_cuts.atRules;
            return std::min(stop + 1, to);
        }
        const qsizetype end = std::min(blockEnd(m_css, stop), to);
        m_ruleSeen = true;
        if (!nested && name == QLatin1String("media")) {
            QString inner;
            read(stop + 1, m_css.at(end - 1) == QLatin1Char('}') ? end - 1 : end, true, inner);
            if (!inner.isEmpty())
                out += m_css.mid(at, stop + 1 - at) + inner + QStringLiteral("}\n");
        } else if (!nested
                   && (name == QLatin1String("font-face") || name == QLatin1String("page"))) {
            if (fits(1, 0, end - at))
                keep(m_css.mid(at, end - at), 1, 0, out);
            else
                ++m_cuts.rules;
        } else {
            // @supports, @keyframes and the like: Qt skips them whole.
            ++m_cuts.atRules;
        }
        return end;
    }

    qsizetype readRule(qsizetype at, qsizetype to, QString &out)
    {
        m_ruleSeen = true;
        const qsizetype open = std::min(scanTo(m_css, at, QLatin1String("{")), to);
        if (open >= to) {
            ++m_cuts.rules;
            return to;
        }
        const qsizetype end = std::min(blockEnd(m_css, open), to);
        QStringList kept;
        qint64 compounds = 0;
        for (const QString &selector : splitSelectors(m_css.mid(at, open - at))) {
            const qint64 depth = compoundCount(selector);
            if (depth > MaxSelectorDepth) {
                ++m_cuts.selectors;
                continue;
            }
            kept.append(selector);
            compounds += depth;
        }
        const QString prelude = kept.join(QStringLiteral(", "));
        if (kept.isEmpty() || !fits(1, compounds, prelude.size() + end - open)) {
            ++m_cuts.rules;
            return end;
        }
        keep(prelude + QLatin1Char(' ') + m_css.mid(open, end - open), 1, compounds, out);
        return end;
    }

    bool fits(qint64 rules, qint64 compounds, qint64 characters) const
    {
        return rules <= m_budget.rules && compounds <= m_budget.compounds
            && characters <= m_budget.characters;
    }

    void keep(const QString &statement, qint64 rules, qint64 compounds, QString &out)
    {
        m_budget.rules -= rules;
        m_budget.compounds -= compounds;
        m_budget.characters -= statement.size();
        out += statement;
        out += QLatin1Char('\n');
    }

    const QString &m_css;
    SheetBudget &m_budget;
    SheetCuts &m_cuts;
    bool m_ruleSeen = false;
};

} // namespace

qint64 compoundCount(const QString &selector)
{
    qint64 count = 0;
    bool inCompound = false;
    qsizetype i = 0;
    while (i < selector.size()) {
        const QChar c = selector.at(i);
        if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            // Whatever a pseudo-class's argument or an attribute test holds is of its compound.
            if (!inCompound)
                ++count;
            inCompound = true;
            const qsizetype close = scanTo(
                selector, i + 1, c == QLatin1Char('(') ? QLatin1String(")") : QLatin1String("]"));
            i = close + 1;
            continue;
        }
        if (c.isSpace() || c == QLatin1Char('>') || c == QLatin1Char('+')
            || c == QLatin1Char('~')) {
            inCompound = false;
        } else if (!inCompound) {
            inCompound = true;
            ++count;
        }
        ++i;
    }
    return count;
}

QString readableStyleSheet(const QString &css, SheetBudget &budget, SheetCuts &cuts)
{
    QString out;
    SheetReader(css, budget, cuts).read(0, css.size(), false, out);
    return out;
}

} // namespace epubcss
