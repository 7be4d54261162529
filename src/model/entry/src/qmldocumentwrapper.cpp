#include "entry/qmldocumentwrapper.h"

#include "pestd/assert.h"

#include "filesystem/file-system.h"

#include <QHash>

namespace {

// The keys of pages without a thumbnail, one of their own each time they are asked for
// (GUI thread only).
quint64 lastMissingThumbnailKey = 0;

std::shared_ptr<Document> checked(std::shared_ptr<Document> document)
{
    PESTD_ASSERT(document, "Document can't be nullptr");
    return document;
}

} // namespace

QmlDocumentWrapper::QmlDocumentWrapper(std::shared_ptr<Document> document)
    : QmlEntryWrapper(checked(document)), m_document(std::move(document))
{
    Document *d = m_document.get();
    connect(d, &Document::pageCountChanged, this, &QmlDocumentWrapper::pageCountChanged);
    connect(d, &Document::fileTypeChanged, this, &QmlDocumentWrapper::fileTypeChanged);
    connect(d, &Document::lastOpenedChanged, this, &QmlDocumentWrapper::lastOpenedChanged);
    connect(d, &Document::lastOpenedPageChanged, this, &QmlDocumentWrapper::lastOpenedPageChanged);
    connect(d, &Document::epubLayoutChanged, this, &QmlDocumentWrapper::layoutPropertiesChanged);
    connect(d, &Document::layoutProgressChanged, this, &QmlDocumentWrapper::layoutProgressChanged);
    connect(d, &Document::thumbnailUpdated, this, &QmlDocumentWrapper::thumbnailUpdated);
    connect(d, &Document::tableOfContentsUpdated, this,
            &QmlDocumentWrapper::tableOfContentsUpdated);
    // Queued: QML sees a page list change only once the code that made it has returned.
    connect(d, &Document::pageMoved, this, &QmlDocumentWrapper::pageMoved, Qt::QueuedConnection);
    connect(d, &Document::pageUpdated, this, &QmlDocumentWrapper::pageUpdated,
            Qt::QueuedConnection);
    connect(d, &Document::pageAdded, this, &QmlDocumentWrapper::pageAdded, Qt::QueuedConnection);
    connect(d, &Document::pagesMoved, this, &QmlDocumentWrapper::pagesMoved, Qt::QueuedConnection);
    connect(d, &Document::pagesRemoved, this, &QmlDocumentWrapper::pagesRemoved,
            Qt::QueuedConnection);
    connect(d, &Document::pageMapChanged, this, &QmlDocumentWrapper::pageMapChanged);
    connect(d, &Document::coverPageNumberChanged, this,
            &QmlDocumentWrapper::coverPageNumberChanged);
    connect(d, &Document::orientationChanged, this, &QmlDocumentWrapper::orientationChanged);
    connect(d, &Document::zoomModeChanged, this, &QmlDocumentWrapper::zoomModeChanged);
    connect(d, &Document::customZoomChanged, this, &QmlDocumentWrapper::customZoomChanged);
    connect(d, &Document::documentMetadataChanged, this,
            &QmlDocumentWrapper::documentMetadataChanged);
    connect(d, &Document::pagesAdded, this,
            [this](const QList<int> &pages) { Q_EMIT pagesAdded(pages); });
    connect(d, &Document::invalidPassword, this, &QmlDocumentWrapper::invalidPassword);
    connect(d, &Document::loadingSucceeded, this, &QmlDocumentWrapper::loadingSucceeded);
    connect(d, &Document::lockedByPasswordChanged, this,
            &QmlDocumentWrapper::lockedByPasswordChanged);
    connect(d, &Entry::statusChanged, this, &QmlDocumentWrapper::archiveChanged);
    connect(d, &Document::loadErrorChanged, this, &QmlDocumentWrapper::loadErrorChanged);
    connect(d, &Document::sizeInBytesChanged, this, &QmlDocumentWrapper::sizeInBytesChanged);
    connect(d, &Document::pageTagsChanged, this, &QmlDocumentWrapper::pageTagsChanged);
    connect(d, &Document::viewBackgroundFilterChanged, this,
            &QmlDocumentWrapper::viewBackgroundFilterChanged);
}

QmlDocumentWrapper::~QmlDocumentWrapper() = default;

Qt::Alignment QmlDocumentWrapper::textAlignment() const
{
    return Qt::Alignment(m_document->epubLayout().textAlignment);
}

Qt::Orientation QmlDocumentWrapper::orientation() const
{
    return static_cast<Qt::Orientation>(m_document->orientation());
}

Qt::Orientation QmlDocumentWrapper::customZoomOrientation() const
{
    return static_cast<Qt::Orientation>(m_document->customZoomOrientation());
}

QStringList QmlDocumentWrapper::authors() const
{
    return m_document->documentMetadata().value(QStringLiteral("authors")).toStringList();
}

QString QmlDocumentWrapper::publisher() const
{
    return m_document->documentMetadata().value(QStringLiteral("publisher")).toString();
}

QString QmlDocumentWrapper::publicationDate() const
{
    return m_document->documentMetadata().value(QStringLiteral("publicationDate")).toString();
}

QString QmlDocumentWrapper::language() const
{
    return m_document->documentMetadata().value(QStringLiteral("language")).toString();
}

void QmlDocumentWrapper::updateLastOpened()
{
    m_document->updateLastOpened();
}

void QmlDocumentWrapper::markOpened()
{
    m_document->setNew(false);
}

bool QmlDocumentWrapper::isNotepage(int pageNumber) const
{
    return m_document->isNotepage(pageNumber);
}

QJsonArray QmlDocumentWrapper::getPageTags() const
{
    return m_document->pageTagsAsJson();
}

QStringList QmlDocumentWrapper::tagLabels(bool includeDocumentTags,
                                          const QStringList &selection) const
{
    return m_document->tagLabels(includeDocumentTags, selection);
}

int QmlDocumentWrapper::pageNumberFromId(const QString &pageId) const
{
    return m_document->pageNumberFromId(pageId);
}

bool QmlDocumentWrapper::hasPageTags(int pageNumber) const
{
    return m_document->hasPageTags(pageNumber);
}

QStringList QmlDocumentWrapper::tagsForPage(int pageNumber) const
{
    return m_document->tagsForPage(pageNumber);
}

QString QmlDocumentWrapper::authorId() const
{
    return QString::fromLatin1(m_document->authorId().toString().left(8));
}

QJSValue QmlDocumentWrapper::scrollPosition(int pageNumber) const
{
    const std::optional<double> position = m_document->scrollPosition(pageNumber);
    return position ? QJSValue(*position) : QJSValue(QJSValue::UndefinedValue);
}

bool QmlDocumentWrapper::hasContentsOnAnyPage() const
{
    return m_document->hasContentsOnAnyPage();
}

QString QmlDocumentWrapper::templateForPage(int page)
{
    return m_document->templateForPage(page);
}

bool QmlDocumentWrapper::hasContentsOnPage(int pageNumber) const
{
    return m_document->hasContentsOnPage(pageNumber);
}

QString QmlDocumentWrapper::idForPage(int page) const
{
    return m_document->pageIdAt(page);
}

int QmlDocumentWrapper::pageForId(const QString &id) const
{
    return m_document->pageNumberFromId(id);
}

void QmlDocumentWrapper::setKeyboardUsedDuringSession()
{
    m_document->setKeyboardUsedDuringSession();
}

bool QmlDocumentWrapper::isJotleaf() const
{
    return m_document->isJotleaf();
}

QString QmlDocumentWrapper::thumbnailKey(int page) const
{
    const std::optional<QString> path = m_document->existingThumbnailForPage(page);
    const FileSystem::FileInfo info
        = path ? FileSystem::instance().fileInfo(*path) : FileSystem::FileInfo {};
    // Two parts: never one of a file's three.
    if (!info.exists)
        return QStringLiteral("0.%1").arg(++lastMissingThumbnailKey);
    return QStringLiteral("%1.%2.%3")
        .arg(qHash(*path))
        .arg(info.lastModified.toMSecsSinceEpoch())
        .arg(info.size);
}

QString QmlDocumentWrapper::kindBadge() const
{
    return entry::kinds::qs(entry::kinds::fileKind(m_document->fileType()).badge.value).toString();
}

bool QmlDocumentWrapper::kindReflows() const
{
    return entry::kinds::fileKind(m_document->fileType()).reflows.value;
}
