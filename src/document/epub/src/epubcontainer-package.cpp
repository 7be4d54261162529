// "META-INF/container.xml" and the package document: metadata, manifest, spine and guide.

#include "epub/epubcontainer.h"

#include "epub-log.h"
#include "epub/epubpath.h"

#include "shared/log.h"

#include "epubpictures.h"
#include <QCoreApplication>
#include <QDomDocument>

#include <QUrl>

namespace {

// Every descendant element with that local name, in document order (the package is parsed
// with namespaces, so "opf:item" and "item" are alike).
QList<QDomElement> descendantsNamed(const QDomNode &root, const QString &localName)
{
    // An explicit stack takes the place of recursion, so deeply nested markup uses heap memory and
    // not the call stack.
    QList<QDomElement> found;
    QList<QDomNode> stack;
    // Children are pushed last to first because takeLast() pops from the end: for children a and b
    // the stack holds b, a, so a and its whole subtree come before b. The root itself is not
    // tested.
    for (QDomNode child = root.lastChild(); !child.isNull(); child = child.previousSibling())
        stack.append(child);
    while (!stack.isEmpty()) {
        const QDomNode node = stack.takeLast();
        if (!node.isElement())
            continue;
        const QDomElement element = node.toElement();
        // A match does not stop the descent, so an element nested in another of the same name is
        // listed too, after the outer one.
        if (element.localName() == localName)
            found.append(element);
        for (QDomNode child = node.lastChild(); !child.isNull(); child = child.previousSibling())
            stack.append(child);
    }
    return found;
}

// An attribute by its local name, whatever prefix it is written with ("opf:event").
QString attribute(const QDomElement &element, const QString &name)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomNode node = attributes.item(i);
        // The local name is empty for an attribute parsed without namespace processing, and the
        // name as written is compared instead.
        const QString local = node.localName().isEmpty() ? node.nodeName() : node.localName();
        if (local == name)
            return node.nodeValue();
    }
    return {};
}

bool isContentDocument(const QByteArray &mediaType)
{
    return mediaType == "text/x-oeb1-document" || mediaType == "application/x-dtbook+xml"
        || mediaType == "application/xhtml+xml";
}

} // namespace

std::optional<QDomDocument> EPubContainer::readXml(const QString &path, bool namespaces) const
{
    // An empty file gives nothing, just as an absent one does. Malformed XML still gives a
    // document, which may hold few elements or none, so callers must cope with missing elements.
    const QByteArray data = readFile(path);
    if (data.isEmpty())
        return std::nullopt;
    QDomDocument document;
    document.setContent(data, namespaces);
    return document;
}

bool EPubContainer::parseContainer()
{
    const std::optional<QDomDocument> xml
        = readXml(QStringLiteral("META-INF/container.xml"), false);
    if (!xml) {
        LOG_WARNING(lcEpubContainer, "no container file");
        return false;
    }
    const QDomDocument &document = *xml;
    const QDomNodeList rootfiles = document.elementsByTagName(QStringLiteral("rootfile"));
    for (int i = 0; i < rootfiles.size(); ++i) {
        const QString fullPath = rootfiles.at(i).toElement().attribute(QStringLiteral("full-path"));
        if (fullPath.isEmpty()) {
            LOG_WARNING(lcEpubContainer, "Invalid root file entry: \"{}\"", fullPath);
            continue;
        }
        // parsePackage() fails only when it gets no bytes for the path, so the first root file
        // with content becomes the book and later ones are not read.
        if (parsePackage(fullPath))
            return true;
    }
    LOG_WARNING(lcEpubContainer, "Unable to find and use any content files");
    return false;
}

// The order of the passes matters: the spine looks its ids up in m_items, so the manifest must be
// read first, and the chapter count needs both complete.
bool EPubContainer::parsePackage(const QString &path)
{
    const std::optional<QDomDocument> xml = readXml(path, true);
    if (!xml)
        return false;
    const QDomDocument &document = *xml;
    for (const QDomElement &metadata : descendantsNamed(document, QStringLiteral("metadata"))) {
        for (QDomNode node = metadata.firstChild(); !node.isNull(); node = node.nextSibling())
            parseMetadataNode(node);
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The folder that manifest hrefs are relative to, with its trailing slash: "OEBPS/content.opf"
    // gives "OEBPS/", and "content.opf" at the root gives an empty string.
    const QString basePath = slash > 0 ? path.left(slash + 1) : QString();
    for (const QDomElement &manifest : descendantsNamed(document, QStringLiteral("manifest"))) {
        for (const QDomElement &item : descendantsNamed(manifest, QStringLiteral("item")))
            parseManifestItem(item, basePath);
    }
    for (const QDomElement &spine : descendantsNamed(document, QStringLiteral("spine"))) {
        const QString toc = attribute(spine, QStringLiteral("toc"));
        if (!toc.isEmpty() && m_items.contains(toc)) {
            // The href field holds a manifest id here, whereas parseGuideItem() stores the guide's
            // href. The guide is read later, so a reference it has for the same page replaces this
            // entry.
            m_standardPages.insert(
                TableOfContents,
                {toc, QCoreApplication::translate("EPubContainer", "Table of contents")});
            m_ncxItemId = toc;
        }
        for (const QDomElement &itemref : descendantsNamed(spine, QStringLiteral("itemref")))
            parseSpineItem(itemref);
    }
    for (const QDomElement &guide : descendantsNamed(document, QStringLiteral("guide"))) {
        for (const QDomElement &reference : descendantsNamed(guide, QStringLiteral("reference")))
            parseGuideItem(reference);
    }
    countUnshownChapters();
    readFontKeys(document);
    return true;
}

QList<std::pair<QString, QString>> EPubContainer::encryptedFiles() const
{
    const QString listPath = QStringLiteral("META-INF/encryption.xml");
    if (!hasFile(listPath, true))
        return {};
    const std::optional<QDomDocument> xml = readXml(listPath, true);
    if (!xml)
        return {};
    // The references are relative to the book's root, percent-encoded as URIs are; the
    // algorithm is that of the data around the reference, empty where none is named.
    QList<std::pair<QString, QString>> files;
    for (const QDomElement &reference : descendantsNamed(*xml, QStringLiteral("CipherReference"))) {
        QString algorithm;
        // Climbs from the reference through its ancestors and stops at the nearest EncryptedData
        // that names an algorithm.
        for (QDomNode up = reference.parentNode(); !up.isNull() && algorithm.isEmpty();
             up = up.parentNode()) {
            if (up.localName() != QLatin1String("EncryptedData"))
                continue;
            // Only a direct child counts: an encrypted key nested in the same EncryptedData can
            // carry an EncryptionMethod of its own, which describes the key and not the file.
            for (const QDomElement &method :
                 descendantsNamed(up, QStringLiteral("EncryptionMethod")))
                if (method.parentNode() == up)
                    algorithm = attribute(method, QStringLiteral("Algorithm"));
        }
        const QString uri = attribute(reference, QStringLiteral("URI"));
        // Cleaning the path as the manifest's paths are cleaned lets the two be compared as
        // strings: "OEBPS/a%20b.otf" becomes "OEBPS/a b.otf". A reference that leaves the book is
        // dropped without being counted.
        if (const std::optional<QString> path
            = epub::bookPath(QUrl::fromPercentEncoding(uri.toUtf8())))
            files.append({*path, algorithm});
    }
    return files;
}

QSet<QString> EPubContainer::encryptedPaths() const
{
    QSet<QString> paths;
    for (const auto &file : encryptedFiles())
        paths.insert(file.first);
    return paths;
}

void EPubContainer::countUnshownChapters()
{
    // Only counted, for the window to tell: the spine stays as it is read, so that a book's
    // pages, and the notes kept on them, stay where they were. An encrypted chapter's bytes
    // read as noise and show as a blank page; one without its file shows nothing.
    const QSet<QString> encrypted = encryptedPaths();
    // The files of all spine items, gathered beforehand so that a section can find its chapter
    // even when the chapter comes later in the spine.
    QSet<QString> chapterFiles;
    for (const QString &id : std::as_const(m_spine))
        chapterFiles.insert(m_items.value(id).path);
    for (const QString &id : std::as_const(m_spine)) {
        // The reference is bound to a member of a temporary Item, which keeps that Item alive
        // until the end of the loop body.
        const QString &path = m_items.value(id).path;
        // Tested first and left with continue, so a chapter adds to one of the two counts at most,
        // even if its file is absent too.
        if (encrypted.contains(path)) {
            LOG_WARNING(lcEpubContainer, "Chapter \"{}\" is encrypted", id);
            ++m_encryptedChapters;
            continue;
        }
        // Some books name each section of a chapter as an item of its own, "ch.xhtml#s2":
        // the chapter itself shows them.
        const qsizetype hash = path.indexOf(QLatin1Char('#'));
        // For "ch.xhtml#s2" the hash is at 8 and the first 8 characters are "ch.xhtml"; if that
        // file is in the spine, the section is not looked up. Otherwise the whole path must name a
        // file.
        if (hash > 0 && chapterFiles.contains(path.left(hash)))
            continue;
        if (!hasFile(path)) {
            LOG_WARNING(lcEpubContainer, "Chapter \"{}\" is not in the book", id);
            ++m_missingChapters;
        }
    }
}

void EPubContainer::parseMetadataNode(const QDomNode &node)
{
    if (node.isComment())
        return;
    const QDomElement element = node.toElement();
    const QString tag = element.isNull() ? QString() : element.localName();
    QString key;
    QString value;
    // Two forms share this tag: name and content attributes give a key and value to store, while a
    // property with its value as text leaves the key empty, so nothing of it is stored beyond the
    // layout flag.
    if (tag == QLatin1String("meta")) {
        key = attribute(element, QStringLiteral("name"));
        value = attribute(element, QStringLiteral("content"));
        if (attribute(element, QStringLiteral("property")) == QLatin1String("rendition:layout")
            && element.text().trimmed() == QLatin1String("pre-paginated"))
            m_fixedLayout = true;
    } else if (tag == QLatin1String("link")) {
        LOG_DEBUG(lcEpubContainer, "Ignoring link in metadata: \"{}\"",
                  attribute(element, QStringLiteral("href")));
        return;
    } else if (element.prefix() != QLatin1String("dc")) {
        LOG_WARNING(lcEpubContainer, "Unsupported metadata tag \"{}\"", tag);
        return;
    } else if (tag == QLatin1String("date")) {
        const QString event = attribute(element, QStringLiteral("event"));
        if (event.isEmpty()) {
            // A date without an event never replaces one already stored, while a "publication"
            // date does, so the publication date wins whichever comes first. Other events are
            // stored under their own name, "modification" for example.
            if (m_metadata.contains(QStringLiteral("date"))) {
                LOG_WARNING(lcEpubContainer, "Date already exists, ignore date with event: \"{}\"",
                            event);
                return;
            }
            key = QStringLiteral("date");
        } else {
            key = event == QLatin1String("publication") ? QStringLiteral("date") : event;
            LOG_DEBUG(lcEpubContainer, "Storing date \"{}\" as key: \"{}\"", event, key);
        }
        value = element.text();
    } else if (tag == QLatin1String("title")) {
        const QString id = attribute(element, QStringLiteral("id"));
        // The first title is kept, and a later one replaces it only when its id marks it as the
        // full title.
        if (m_metadata.contains(QStringLiteral("title")) && id != QLatin1String("full-title")
            && id != QLatin1String("fulltitle"))
            return;
        key = QStringLiteral("title");
        value = element.text();
    } else {
        key = tag;
        value = element.text();
    }
    // The metadata map holds one value per key, so with several creators it ends up with the last
    // non-empty one; this list keeps them all in document order.
    if (key == QLatin1String("creator"))
        m_creators.append(value);
    if (!key.isEmpty() && !value.isEmpty())
        m_metadata.insert(key, value);
}

void EPubContainer::parseManifestItem(const QDomElement &element, const QString &basePath)
{
    const QString id = attribute(element, QStringLiteral("id"));
    // Decoded before the path is checked, so that "%2E%2E/" is judged as the "../" it stands for.
    const QString href
        = QUrl::fromPercentEncoding(attribute(element, QStringLiteral("href")).toUtf8());
    const QByteArray mediaType = attribute(element, QStringLiteral("media-type")).toUtf8();
    const QString properties = attribute(element, QStringLiteral("properties"));
    if (id.isEmpty() || href.isEmpty()) {
        LOG_WARNING(lcEpubContainer, "Invalid item at line {}", element.lineNumber());
        return;
    }
    // With the base "OEBPS/", the href "../img/a.png" becomes "img/a.png", while "../../a.png"
    // climbs above the root and is refused.
    const std::optional<QString> path = epub::bookPath(basePath + href);
    if (!path) {
        LOG_WARNING(lcEpubContainer, "Refusing item outside the book at line {}",
                    element.lineNumber());
        noteRefusedPath();
        m_refusedItemIds.insert(id);
        return;
    }
    const QString fallback = attribute(element, QStringLiteral("fallback"));
    const bool scripted = properties.split(QLatin1Char(' '), Qt::SkipEmptyParts)
                              .contains(QLatin1String("scripted"));
    // A repeated id replaces the earlier item.
    m_items.insert(id, Item {*path, mediaType, fallback, scripted});
    if (properties == QLatin1String("nav"))
        m_navItemId = id;
    // The first NCX of the manifest stands in for a spine that names none.
    if (mediaType == "application/x-dtbncx+xml" && m_ncxMediaTypeItemId.isEmpty())
        m_ncxMediaTypeItemId = id;
    if (properties == QLatin1String("cover-image") || id == QLatin1String("cover"))
        m_coverItemId = id;
    if (mediaType == "text/css")
        m_stylesheets.append(*path);
    // Every content document starts as an orphan, and parseSpineItem() takes out those the spine
    // names. What remains are documents outside the reading order.
    if (isContentDocument(mediaType))
        m_orphanDocuments.insert(id);
}

QString EPubContainer::shownItemId(const QString &id) const
{
    const auto shows = [](const Item &item) {
        // A page that runs scripts is shown as it stands unless the book offers another.
        if (item.scripted && !item.fallback.isEmpty())
            return false;
        return isContentDocument(item.mediaType) || item.mediaType == "image/svg+xml"
            || epub::isReadablePictureType(item.mediaType);
    };
    // The ids already visited end a circular chain: where a falls back to b and b to a, neither of
    // them showable, the walk stops at b and returns a.
    QSet<QString> seen;
    QString current = id;
    // Step 0 tests the item itself, so up to MaxFallbacks fallbacks are tested after it. A
    // fallback that names no manifest item ends the walk as well.
    for (int step = 0; step <= MaxFallbacks; ++step) {
        const auto item = m_items.constFind(current);
        if (item == m_items.constEnd())
            break;
        if (shows(*item))
            return current;
        seen.insert(current);
        if (item->fallback.isEmpty() || seen.contains(item->fallback))
            break;
        current = item->fallback;
    }
    return id;
}

void EPubContainer::parseSpineItem(const QDomElement &element)
{
    const QString idref = attribute(element, QStringLiteral("idref"));
    if (idref.isEmpty()) {
        LOG_WARNING(lcEpubContainer, "Invalid spine item at line {}", element.lineNumber());
        return;
    }
    if (!m_items.contains(idref)) {
        LOG_WARNING(lcEpubContainer, "Unable to find \"{}\" in items", idref);
        // One refused for lying outside the book is told as such.
        if (!m_refusedItemIds.contains(idref))
            ++m_missingChapters;
        return;
    }
    // Reached only for ids found in the manifest, so each id put in the spine has an item. An id
    // named twice is appended twice, and the second removal does nothing.
    m_orphanDocuments.remove(idref);
    m_spine.append(idref);
}

void EPubContainer::parseGuideItem(const QDomElement &element)
{
    const QString href = attribute(element, QStringLiteral("href"));
    const QString title = attribute(element, QStringLiteral("title"));
    const QString type = attribute(element, QStringLiteral("type"));
    if (href.isEmpty() || title.isEmpty() || type.isEmpty()) {
        LOG_WARNING(lcEpubContainer, "Invalid guide item \"{}\" \"{}\" \"{}\"", href, title, type);
        return;
    }
    // The href is stored as the guide writes it, neither percent-decoded nor joined to the
    // package's folder. Types without a standard page are keyed by their own name, and a later
    // reference of the same type replaces the earlier one.
    const StandardPage page = standardPageForType(type);
    if (page == Other)
        m_otherPages.insert(type, {href, title});
    else
        m_standardPages.insert(page, {href, title});
}
