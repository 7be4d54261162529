/*
 * Keeps an image URL for one page of a document and changes it whenever the thumbnail behind it
 * may have changed, so that whoever shows the URL loads the image anew. Document signals and
 * property changes lead to updateSource(), which rebuilds the URL and signals only a real
 * difference. While the object is being created, rebuilding is put off until componentComplete().
 */
#include "ui/thumbnailprovider.h"

#include "thumbnail-log.h"
#include "ui/thumbnaildocument.h"

#include "filesystem/file-system.h"

#include <QJsonDocument>
#include <QJsonObject>

Q_LOGGING_CATEGORY(lcThumbnailProvider, "qz.thumbnailprovider", QtInfoMsg)

ThumbnailProvider::ThumbnailProvider(QObject *parent) : QObject(parent) { }

// The image provider reads only file and mono from this text; the other fields just make the URL
// differ when the file does.
QString ThumbnailProvider::thumbnailId(const QString &file, qint64 lastModifiedMs, qint64 size,
                                       quint64 revision, bool mono)
{
    QJsonObject object;
    object.insert(QStringLiteral("file"), file);
    object.insert(QStringLiteral("lastModified"), lastModifiedMs);
    object.insert(QStringLiteral("mono"), mono);
    // QJsonValue has no unsigned 64-bit form, hence the cast.
    object.insert(QStringLiteral("revision"), qint64(revision));
    object.insert(QStringLiteral("size"), size);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

void ThumbnailProvider::setDocument(ThumbnailDocument *document)
{
    if (document == m_document)
        return;
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    // The source is rebuilt before documentChanged, so a listener already finds the new document's
    // URL.
    updateSource();
    if (m_document) {
        connect(m_document, &ThumbnailDocument::thumbnailUpdated, this,
                &ThumbnailProvider::handleThumbnailUpdated);
        connect(m_document, &ThumbnailDocument::pageMapChanged, this,
                &ThumbnailProvider::updateSource);
        connect(m_document, &ThumbnailDocument::orientationChanged, this,
                &ThumbnailProvider::updateSource);
    }
    Q_EMIT documentChanged();
}

void ThumbnailProvider::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
    updateSource();
}

void ThumbnailProvider::setMonochrome(bool monochrome)
{
    if (monochrome == m_monochrome)
        return;
    m_monochrome = monochrome;
    Q_EMIT monochromeChanged();
}

void ThumbnailProvider::classBegin()
{
    m_beingCreated = true;
}

void ThumbnailProvider::componentComplete()
{
    // Cleared first, or updateSource() would only mark itself pending again.
    m_beingCreated = false;
    if (m_updatePending) {
        m_updatePending = false;
        updateSource();
    }
}

void ThumbnailProvider::handleThumbnailUpdated(int pageNumber)
{
    if (pageNumber != m_page)
        return;
    // Gives a new URL even if the rewritten file has the same size and time: revision 4 becomes 5.
    // Updates of other pages are ignored.
    ++m_revision;
    updateSource();
}

void ThumbnailProvider::updateSource()
{
    if (m_beingCreated) {
        m_updatePending = true;
        return;
    }
    // Stays empty without a document, a path or an existing file, which clears the source.
    QString candidate;
    if (m_document) {
        const QString path = m_document->thumbnailPathForPage(m_page);
        FileSystem &fileSystem = FileSystem::instance();
        if (!path.isEmpty() && fileSystem.exists(path)) {
            candidate = QStringLiteral("image://Thumbnail/")
                + thumbnailId(path, fileSystem.lastModified(path).toMSecsSinceEpoch(),
                              fileSystem.size(path), m_revision, m_monochrome);
        }
    }
    if (candidate == m_source)
        return;
    m_source = candidate;
    Q_EMIT sourceChanged();
}
