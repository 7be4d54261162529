#include "epubhtml.h"

#include <QBuffer>
#include <QString>
#include <QXmlStreamWriter>

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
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

// Gumbo frees its tree by recursing through it, as deep as a chapter nests its elements,
// which a book may make deep enough to overflow the stack. Every piece it allocates is kept
// here instead, and all of them go at once with the arena; what it frees early stays until
// then.
class GumboArena
{
public:
    GumboOptions options()
    {
        GumboOptions options = kGumboDefaultOptions;
        options.allocator = &GumboArena::allocate;
        options.deallocator = &GumboArena::release;
        options.userdata = this;
        // The errors are not read: none is recorded, however faulty the chapter.
        options.max_errors = 0;
        return options;
    }

private:
    static void *allocate(void *userdata, size_t size)
    {
        auto *arena = static_cast<GumboArena *>(userdata);
        arena->m_pieces.push_back(std::make_unique<std::max_align_t[]>(
            (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)));
        return arena->m_pieces.back().get();
    }
    static void release(void *, void *) { }

    std::vector<std::unique_ptr<std::max_align_t[]>> m_pieces;
};

bool isVoidElement(QByteArrayView name)
{
    static const char *const names[] {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
    return std::any_of(std::begin(names), std::end(names), [&](const char *known) {
        return name.compare(known, Qt::CaseInsensitive) == 0;
    });
}

// Whether the chapter's elements, each closed by the end tag of its name or of one it stands
// in, reach deeper than the depth. The parser looks down its open elements at every tag, which
// took minutes for a chapter of a hundred thousand nested divisions; browsers stop building
// a tree at a few hundred levels.
bool nestsDeeperThan(const QByteArray &html, qsizetype depth)
{
    std::vector<QByteArrayView> open;
    const qsizetype size = html.size();
    const auto nameAt = [&](qsizetype from) {
        qsizetype end = from;
        while (end < size && (std::isalnum(static_cast<unsigned char>(html.at(end)))))
            ++end;
        return QByteArrayView(html).sliced(from, end - from);
    };
    for (qsizetype i = html.indexOf('<'); i >= 0 && i + 1 < size; i = html.indexOf('<', i + 1)) {
        if (QByteArrayView(html).sliced(i).startsWith("<!--")) {
            i = html.indexOf("-->", i);
            if (i < 0)
                break;
            continue;
        }
        const bool closing = html.at(i + 1) == '/';
        const QByteArrayView name = nameAt(i + (closing ? 2 : 1));
        if (name.isEmpty() || !std::isalpha(static_cast<unsigned char>(name.front())))
            continue;
        if (closing) {
            const auto match = std::find_if(open.rbegin(), open.rend(), [&](QByteArrayView known) {
                return known.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (match != open.rend())
                open.erase(std::prev(match.base()), open.end());
            continue;
        }
        const qsizetype close = html.indexOf('>', i);
        const bool selfClosing = close > 0 && html.at(close - 1) == '/';
        if (selfClosing || isVoidElement(name))
            continue;
        open.push_back(name);
        if (qsizetype(open.size()) > depth)
            return true;
    }
    return false;
}

} // namespace

QByteArray xhtmlFromHtml(const QByteArray &html)
{
    // The parser reads UTF-8 alone; a chapter in UTF-16 holds zero bytes.
    if (html.contains('\0') || nestsDeeperThan(html, MaxHtmlDepth))
        return {};
    GumboArena arena;
    const GumboOptions options = arena.options();
    const GumboOutput *parsed
        = gumbo_parse_with_options(&options, html.constData(), size_t(html.size()));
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
