// The formula's tree as read, and what its elements are.

#include "epubmathml-parts.h"

#include <QXmlStreamReader>

namespace epub::mathml {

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

namespace {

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

} // namespace

void readTree(QXmlStreamReader &reader, Node &math)
{
    TreeReader(reader).read(math, 0);
}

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

} // namespace epub::mathml
