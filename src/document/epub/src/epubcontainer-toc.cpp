// The table of contents: the NCX of an EPUB 2 book, else the navigation document of an
// EPUB 3 book. Targets are resolved inside the book like every other path it names.

#include "epub/epubcontainer.h"

#include "epub-log.h"
#include "epub/epubpath.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QDomDocument>
#include <QUrl>

#include <utility>

namespace {

QString documentDirectory(const QString &path)
{
    return path.contains(QLatin1Char('/')) ? FileSystem::directoryPath(path) : QString();
}

} // namespace

EPubContainer::TableOfContentsMap EPubContainer::takeTableOfContents()
{
    TableOfContentsMap map;
    if (parseTableOfContents())
        map = m_tableOfContents;
    m_tableOfContents.clear();
    return map;
}

bool EPubContainer::parseTableOfContents()
{
    m_tableOfContents.clear();
    m_itemsByFileName.clear();
    for (const Item &item : std::as_const(m_items))
        m_itemsByFileName[FileSystem::fileName(item.path)].append(item.path);
    // The NCX is the item the spine names, as EPUB 2 readers take it; ids are the book's own
    // choice ("ncxtoc" in DocBook's books). The id "ncx" is the last resort for books that
    // give their NCX another media type.
    QString ncx = m_ncxItemId;
    if (ncx.isEmpty())
        ncx = m_ncxMediaTypeItemId;
    if (ncx.isEmpty() && m_items.contains(QStringLiteral("ncx")))
        ncx = QStringLiteral("ncx");
    bool parsed = false;
    if (!ncx.isEmpty())
        parsed = parseNcx(m_items.value(ncx).path);
    else if (!m_navItemId.isEmpty())
        parsed = parseNavDocument(m_items.value(m_navItemId).path);
    m_itemsByFileName.clear();
    return parsed;
}

std::optional<QString> EPubContainer::findMisplacedTarget(const QString &base,
                                                          const QString &path) const
{
    // Some books' contents name their documents without the folder those stand in
    // ("ch1.xhtml" for "guide/ch1.xhtml"), as if written from inside it. A link that names no
    // item is looked for below the contents file's own folder: the nearest item of that
    // name, when no other stands as near. A book in several languages has one folder per
    // language beside its own, each deeper than the book's.
    const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
    if (m_items.isEmpty() || !decoded.startsWith(base))
        return std::nullopt;
    const QString rest = QLatin1Char('/') + decoded.mid(base.size());
    QString found;
    qsizetype foundDepth = -1;
    bool ambiguous = false;
    for (const QString &candidate : m_itemsByFileName.value(FileSystem::fileName(decoded))) {
        if (candidate == decoded)
            return std::nullopt;
        if (!candidate.startsWith(base) || !candidate.endsWith(rest))
            continue;
        const qsizetype depth = candidate.count(QLatin1Char('/'));
        if (foundDepth < 0 || depth < foundDepth) {
            found = candidate;
            foundDepth = depth;
            ambiguous = false;
        } else if (depth == foundDepth) {
            ambiguous = true;
        }
    }
    if (foundDepth < 0 || ambiguous)
        return std::nullopt;
    // The folder found, then the link's own characters as written.
    return found.left(found.size() - rest.size() + 1) + path.mid(base.size());
}

void EPubContainer::insertTocEntry(const QString &title, const QString &link, int order, int level,
                                   const QString &directory)
{
    const QString base = directory.isEmpty() ? QString() : directory + QLatin1Char('/');
    std::optional<QString> target = epub::resolveBookPath(base, link);
    if (!target) {
        LOG_WARNING(lcEpubContainer, "Refusing a table of contents entry outside the book");
        noteRefusedPath();
        return;
    }
    const qsizetype hash = target->indexOf(QLatin1Char('#'));
    const QString fragment = hash < 0 ? QString() : target->mid(hash);
    if (const std::optional<QString> found = findMisplacedTarget(base, target->left(hash)))
        target = *found + fragment;
    m_tableOfContents.insert(order, TocEntry {title, *target, order, level});
}

bool EPubContainer::parseNcx(const QString &path)
{
    const std::optional<QDomDocument> xml = readXml(path, false);
    if (!xml)
        return false;
    const QDomDocument &document = *xml;
    const QDomElement navMap
        = document.documentElement().firstChildElement(QStringLiteral("navMap"));
    if (navMap.isNull()) {
        LOG_WARNING(lcEpubContainer, "Cannot find <navMap> element");
        return false;
    }
    const QDomElement first = navMap.firstChildElement(QStringLiteral("navPoint"));
    if (first.isNull()) {
        LOG_WARNING(lcEpubContainer, "navMap contains no navPoints");
        return false;
    }
    int count = 0;
    parseNavPoint(first, count, 0, documentDirectory(path));
    LOG_DEBUG(lcEpubContainer, "Parsed {} navPoint(s)", count);
    return true;
}

void EPubContainer::parseNavPoint(QDomElement navPoint, int &count, int depth,
                                  const QString &directory)
{
    const QString name = QStringLiteral("navPoint");
    for (; !navPoint.isNull(); navPoint = navPoint.nextSiblingElement(name)) {
        if (depth == MaxTocDepth) {
            LOG_WARNING(lcEpubContainer, "Way too deep now...");
            return;
        }
        const QString title = navPoint.firstChildElement(QStringLiteral("navLabel"))
                                  .firstChildElement(QStringLiteral("text"))
                                  .text();
        const QString link = navPoint.firstChildElement(QStringLiteral("content"))
                                 .attribute(QStringLiteral("src"));
        bool ok = false;
        int order = navPoint.attribute(QStringLiteral("playOrder")).trimmed().toInt(&ok, 10);
        if (!ok) {
            LOG_DEBUG(lcEpubContainer, "unable to interpret playOrder, use index");
            order = count + 1;
        }
        insertTocEntry(title, link, order, depth, directory);
        ++count;
        parseNavPoint(navPoint.firstChildElement(name), count, depth + 1, directory);
    }
}

bool EPubContainer::parseNavDocument(const QString &path)
{
    const std::optional<QDomDocument> xml = readXml(path, false);
    if (!xml)
        return false;
    const QDomDocument &document = *xml;
    const QDomNodeList navs = document.elementsByTagName(QStringLiteral("nav"));
    const QString directory = documentDirectory(path);
    for (int i = 0; i < navs.size(); ++i)
        parseNavElement(navs.at(i).toElement(), directory);
    return true;
}

void EPubContainer::parseNavElement(const QDomElement &nav, const QString &directory)
{
    if (nav.attribute(QStringLiteral("epub:type")) != QLatin1String("toc")) {
        LOG_WARNING(lcEpubContainer, "Nav element is missing epub:type=toc");
        return;
    }
    int count = 0;
    parseNavList(nav.firstChildElement(QStringLiteral("ol")), count, 0, directory);
    LOG_DEBUG(lcEpubContainer, "Parsed {} link(s)", count);
}

namespace {

// An entry's name is its text; an entry that is only a picture is named by the picture's
// alt text, as a reader that cannot see the picture hears it.
QString navEntryTitle(const QDomElement &link)
{
    const QString text = link.text();
    if (!text.trimmed().isEmpty())
        return text;
    const QDomNodeList pictures = link.elementsByTagName(QStringLiteral("img"));
    for (int i = 0; i < pictures.size(); ++i) {
        const QString alt = pictures.at(i).toElement().attribute(QStringLiteral("alt"));
        if (!alt.trimmed().isEmpty())
            return alt;
    }
    return text;
}

} // namespace

void EPubContainer::parseNavList(const QDomElement &list, int &count, int depth,
                                 const QString &directory)
{
    if (list.isNull())
        return;
    if (depth == MaxTocDepth) {
        LOG_WARNING(lcEpubContainer, "Way too deep now...");
        return;
    }
    for (QDomElement li = list.firstChildElement(QStringLiteral("li")); !li.isNull();
         li = li.nextSiblingElement(QStringLiteral("li"))) {
        for (QDomElement child = li.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            if (child.tagName() == QLatin1String("a")) {
                ++count;
                insertTocEntry(navEntryTitle(child), child.attribute(QStringLiteral("href")), count,
                               depth, directory);
            } else if (child.tagName() == QLatin1String("ol")) {
                parseNavList(child, count, depth + 1, directory);
            } else {
                LOG_DEBUG(lcEpubContainer, "Unhandled item: \"{}\"", child.tagName());
            }
        }
    }
}
