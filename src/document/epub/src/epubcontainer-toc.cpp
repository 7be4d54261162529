// The table of contents: the NCX of an EPUB 2 book, else the navigation document of an
// EPUB 3 book. Targets are resolved inside the book like every other path it names.

#include "epub/epubcontainer.h"

#include "epub-log.h"
#include "epub/epubpath.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QDomDocument>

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
    const auto ncx = m_items.constFind(QStringLiteral("ncx"));
    if (ncx != m_items.constEnd())
        return parseNcx(ncx->path);
    if (!m_navItemId.isEmpty())
        return parseNavDocument(m_items.value(m_navItemId).path);
    return false;
}

void EPubContainer::insertTocEntry(const QString &title, const QString &link, int order, int level,
                                   const QString &directory)
{
    const QString base = directory.isEmpty() ? QString() : directory + QLatin1Char('/');
    const std::optional<QString> target = epub::resolveBookPath(base, link);
    if (!target) {
        LOG_WARNING(lcEpubContainer, "Refusing a table of contents entry outside the book");
        noteRefusedPath();
        return;
    }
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
                insertTocEntry(child.text(), child.attribute(QStringLiteral("href")), count, depth,
                               directory);
            } else if (child.tagName() == QLatin1String("ol")) {
                parseNavList(child, count, depth + 1, directory);
            } else {
                LOG_DEBUG(lcEpubContainer, "Unhandled item: \"{}\"", child.tagName());
            }
        }
    }
}
