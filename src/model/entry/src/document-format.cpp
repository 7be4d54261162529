// Content format versions, and the two repairs of page files that a load makes: page files
// named by page number move to page ids, and page files that the page list lacks come back
// into it.

#include "entry/document.h"

#include "document/document-parts.h"
#include "entry/locker.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

#include <QUuid>

#include <map>

bool Document::setFormatVersion(int version)
{
    if (version > CurrentFormatVersion) {
        LOG_WARNING(lcEntry, "Unsupported format version: {}", version);
        return false;
    }
    if (version == m_formatVersion)
        return true;
    if (version == 2 && m_formatVersion == 1) {
        LOG_WARNING(lcEntry, "Updating format version to: {}", version);
        ensurePageMap();
        m_formatVersion = 2;
        m_storeContent = true;
        return true;
    }
    LOG_WARNING(lcEntry, "Unsupported format change: {}->{}", m_formatVersion, version);
    return false;
}

bool Document::setCurrentFormatVersion()
{
    return setFormatVersion(CurrentFormatVersion);
}

void Document::verifyFormatVersion(bool initialLoad)
{
    const std::optional<int> recorded = m_localMetadata.contentFormatVersion();
    const bool downgrade = recorded && *recorded == 2 && m_formatVersion == 1;
    const bool record = !recorded || *recorded != m_formatVersion;
    const bool report = initialLoad && downgrade;
    if (!record && !report)
        return;
    // The files written here sit beside those another process may be writing.
    const ScopedLockLevel<Entry> level(*this);
    if (record) {
        LOG_DEBUG(lcEntry, "Updating local metadata for document {}, format version from {} to {}",
                  id(), recorded ? QString::number(*recorded) : QStringLiteral("none"),
                  m_formatVersion);
        m_localMetadata.setContentFormatVersion(m_formatVersion);
        if (level.isLocked())
            m_localMetadata.store();
    }
    if (!report)
        return;
    LOG_WARNING(lcEntry, "Detected downgrade of format version from document:{}", id());
    FileSystem &fileSystem = FileSystem::instance();
    // UTF-8, as the status text reads it back.
    if (level.isLocked() && !fileSystem.exists(files().failurePath()))
        fileSystem.writeFile(files().failurePath(), tr("Downgrade of content detected").toUtf8());
    setSyncError(true);
    m_downgradeDetected = true;
}

std::vector<QString> listPageFiles(const QString &directory)
{
    std::vector<QString> names;
    for (const QString &name : FileSystem::instance().entryList(directory, {}, FileSystem::Files)) {
        if (name.endsWith(QLatin1String(".qz")))
            names.push_back(name);
    }
    return names;
}

std::vector<int> pageFileNumbers(const QString &directory, const std::vector<QString> &fileNames)
{
    const std::vector<QString> names = fileNames.empty() ? listPageFiles(directory) : fileNames;
    std::vector<int> numbers;
    for (const QString &name : names) {
        if (!name.endsWith(QLatin1String(".qz")))
            continue;
        const QStringView stem = QStringView(name).chopped(3);
        if (!std::all_of(stem.begin(), stem.end(),
                         [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }))
            continue;
        bool ok = false;
        const int number = stem.toInt(&ok, 10);
        if (ok && number >= 0)
            numbers.push_back(number);
    }
    return numbers;
}

void Document::renamePageFiles(const QString &fromStem, const QString &toStem)
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString pages = files().documentPath() + QLatin1Char('/');
    const QString thumbnails = files().thumbnailsDirectoryPath() + QLatin1Char('/');
    const QString highlights = files().highlightsDirectoryPath() + QLatin1Char('/');
    // A missing companion is passed over.
    fileSystem.replace(thumbnails + fromStem + QLatin1String(".png"),
                       thumbnails + toStem + QLatin1String(".png"));
    fileSystem.replace(pages + fromStem + QLatin1String("-metadata.json"),
                       pages + toStem + QLatin1String("-metadata.json"));
    fileSystem.replace(highlights + fromStem + QLatin1String(".json"),
                       highlights + toStem + QLatin1String(".json"));
}

bool Document::moveIndexedLinesToUuid(const std::vector<int> &pageNumbers)
{
    if (hasPageMap() || pageNumbers.empty())
        return false;
    const ScopedLockLevel<Entry> level(*this);
    if (!level.isLocked()) {
        LOG_WARNING(lcEntry, "Cannot lock {} to rename its page files; a later load tries again",
                    id());
        return false;
    }
    FileSystem &fileSystem = FileSystem::instance();
    std::map<int, QString> newIds;
    for (const int number : pageNumbers) {
        const QString stem = QString::number(number);
        const QString source = files().pageLinesPath(stem);
        QString target = m_pages->listedIdAt(number);
        if (target.isEmpty() || fileSystem.exists(files().pageLinesPath(target)))
            target.clear();
        const bool fresh = target.isEmpty();
        if (fresh)
            target = entry::createUuidString();
        const QString destination = files().pageLinesPath(target);
        if (!fileSystem.rename(source, destination)) {
            LOG_WARNING(lcEntry, "Failed to move page from {} oto {}", source, destination);
            continue;
        }
        renamePageFiles(stem, target);
        if (fresh)
            newIds.emplace(number, target);
    }
    m_pages->appendListedIds(newIds);
    int count = m_pages->listedCount();
    if (isImported())
        count = std::max(count, pageCount());
    setPageCount(count);
    storeContentMetadataFile();
    return true;
}

bool Document::recoverUnmappedPages(const std::vector<QString> &fileNames)
{
    const std::vector<QString> names
        = fileNames.empty() ? listPageFiles(files().documentPath()) : fileNames;
    FileSystem &fileSystem = FileSystem::instance();
    std::optional<ScopedLockLevel<Entry>> level;
    bool recovered = false;
    // Read once, not once a page file, and again only after a page was restored: a document
    // of hundreds of pages would otherwise copy its page list hundreds of times.
    QList<QString> deletedIds = m_pages->pageMap().deletedPageIds();
    QList<QString> mappedIds = m_pages->pageMap().pageIds();
    for (const QString &name : names) {
        const QString stem = name.chopped(3);
        const QUuid uuid = QUuid::fromString(stem);
        if (uuid.isNull())
            continue;
        const QString pageId = uuid.toString(QUuid::WithoutBraces);
        if (stem != pageId) {
            // A page file named in braces or capitals is read under its page id: the file
            // and its companions take that name, or the page would open empty.
            if (!level)
                level.emplace(*this);
            const QString destination = files().pageLinesPath(pageId);
            if (!level->isLocked()
                || !fileSystem.rename(files().documentPath() + QLatin1Char('/') + name,
                                      destination)) {
                LOG_WARNING(lcEntry, "Failed to move page from {} oto {}", name, destination);
                continue;
            }
            renamePageFiles(stem, pageId);
            const QString resources = files().documentPath() + QLatin1Char('/') + stem;
            if (fileSystem.isDir(resources))
                fileSystem.rename(resources, files().resourceDirectoryPath(pageId));
        }
        if (deletedIds.contains(pageId)) {
            const bool restored = m_pages->restorePage(pageId);
            LOG_WARNING(lcEntry, "Found deleted unmapped page file: {} recovered: {}", name,
                        restored);
            recovered = recovered || restored;
            deletedIds = m_pages->pageMap().deletedPageIds();
            mappedIds = m_pages->pageMap().pageIds();
        } else if (!isImported() && !m_pages->listsId(pageId) && !mappedIds.contains(pageId)) {
            LOG_WARNING(lcEntry, "Found unmapped page file {} for doc={}", name, id());
            m_pages->appendListedId(pageId);
            recovered = true;
        }
    }
    if (recovered) {
        LOG_WARNING(lcEntry, "format version: {}", m_formatVersion);
        if (m_formatVersion == 1)
            setPageCount(m_pages->listedCount());
        else if (m_formatVersion == 2)
            setPageCount(m_pages->pageMap().pageCount());
    }
    return recovered;
}
