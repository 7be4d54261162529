#include "epubhtml.h"

#include <QBuffer>
#include <QString>
#include <QXmlStreamWriter>

#include <gumbo.h>

#include <memory>
#include <vector>

namespace epub {

namespace {

// The names XML takes: ASCII ones by its rules, and any other character, which Qt's reader
// judges itself (an HTML name holds none that it refuses).
bool isXmlName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter
            = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

QString elementName(const GumboElement &element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(element.tag));
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    QString name = QString::fromUtf8(piece.data, qsizetype(piece.length));
    // HTML's names are the same in any case; SVG's and MathML's are not (foreignObject).
    if (element.tag_namespace == GUMBO_NAMESPACE_HTML)
        name = name.toLower();
    return isXmlName(name) ? name : QStringLiteral("span");
}

QString namespaceUri(GumboNamespaceEnum space)
{
    switch (space) {
    case GUMBO_NAMESPACE_SVG:
        return QStringLiteral("http://www.w3.org/2000/svg");
    case GUMBO_NAMESPACE_MATHML:
        return QStringLiteral("http://www.w3.org/1998/Math/MathML");
    default:
        return QStringLiteral("http://www.w3.org/1999/xhtml");
    }
}

// A chapter's own namespace declarations are left out: each element whose namespace differs
// from its parent's declares it, as the HTML parser placed it.
void writeStart(QXmlStreamWriter &writer, const GumboNode &node)
{
    const GumboElement &element = node.v.element;
    writer.writeStartElement(elementName(element));
    const GumboNode *parent = node.parent;
    if (!parent || parent->type != GUMBO_NODE_ELEMENT
        || parent->v.element.tag_namespace != element.tag_namespace)
        writer.writeAttribute(QStringLiteral("xmlns"), namespaceUri(element.tag_namespace));
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
        const QString name = QString::fromUtf8(attribute->name);
        if (isXmlName(name) && name != QLatin1String("xmlns")
            && !name.startsWith(QLatin1String("xmlns:")))
            writer.writeAttribute(name, QString::fromUtf8(attribute->value));
    }
}

struct GumboFree
{
    void operator()(GumboOutput *output) const
    {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};

} // namespace

QByteArray xhtmlFromHtml(const QByteArray &html)
{
    // The parser reads UTF-8 alone; a chapter in UTF-16 holds zero bytes.
    if (html.contains('\0'))
        return {};
    const std::unique_ptr<GumboOutput, GumboFree> parsed(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size())));
    QByteArray out;
    if (!parsed || !parsed->root)
        return out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.writeStartDocument();
    // The tree may be as deep as the chapter nests its elements: walked with a stack of our
    // own instead of the program's.
    struct Step
    {
        const GumboNode *node;
        unsigned next;
    };
    std::vector<Step> path;
    const auto enter = [&](const GumboNode *node) {
        writeStart(writer, *node);
        path.push_back({node, 0});
    };
    enter(parsed->root);
    while (!path.empty()) {
        Step &step = path.back();
        const GumboVector &children = step.node->v.element.children;
        if (step.next >= children.length) {
            writer.writeEndElement();
            path.pop_back();
            continue;
        }
        const auto *child = static_cast<const GumboNode *>(children.data[step.next++]);
        switch (child->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE:
            enter(child);
            break;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            writer.writeCharacters(QString::fromUtf8(child->v.text.text));
            break;
        default:
            break;
        }
    }
    writer.writeEndDocument();
    return out;
}

} // namespace epub
