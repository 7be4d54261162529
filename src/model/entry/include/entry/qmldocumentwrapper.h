#pragma once

// QML's view of a document: the entry wrapper with the document's pages, layout, zoom,
// metadata and tags as read-only properties. Everything is read from the document when
// asked. GUI thread only.

#include "entry/document.h"
#include "entry/qmlentrywrapper.h"

#include <QJSValue>
#include <QJsonArray>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <memory>

class QmlDocumentWrapper : public QmlEntryWrapper
{
    Q_OBJECT
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    Q_PROPERTY(Document::FileType fileType READ fileType CONSTANT)
    // From the file type's row: the text that names the kind on the document's card, and
    // whether the program lays the document's text out into pages (a book).
    Q_PROPERTY(QString kindBadge READ kindBadge CONSTANT)
    Q_PROPERTY(bool kindReflows READ kindReflows CONSTANT)
    Q_PROPERTY(int lastOpenedPage READ lastOpenedPage NOTIFY lastOpenedPageChanged)
    Q_PROPERTY(qlonglong lastOpened READ lastOpened NOTIFY lastOpenedChanged)
    Q_PROPERTY(double textScale READ textScale NOTIFY layoutPropertiesChanged)
    Q_PROPERTY(double lineHeight READ lineHeight NOTIFY layoutPropertiesChanged)
    Q_PROPERTY(double margins READ margins NOTIFY layoutPropertiesChanged)
    Q_PROPERTY(QString fontName READ fontName NOTIFY layoutPropertiesChanged)
    Q_PROPERTY(Qt::Alignment textAlignment READ textAlignment NOTIFY layoutPropertiesChanged)
    Q_PROPERTY(double layoutProgress READ layoutProgress NOTIFY layoutProgressChanged)
    Q_PROPERTY(bool lockedByPassword READ lockedByPassword NOTIFY lockedByPasswordChanged)
    Q_PROPERTY(int coverPageNumber READ coverPageNumber NOTIFY coverPageNumberChanged)
    Q_PROPERTY(Qt::Orientation orientation READ orientation NOTIFY orientationChanged)
    Q_PROPERTY(Document::ZoomMode zoomMode READ zoomMode NOTIFY zoomModeChanged)
    Q_PROPERTY(double customZoomScale READ customZoomScale NOTIFY customZoomChanged)
    Q_PROPERTY(QPointF customZoomCenter READ customZoomCenter NOTIFY customZoomChanged)
    Q_PROPERTY(QSizeF customZoomPageSize READ customZoomPageSize NOTIFY customZoomChanged)
    Q_PROPERTY(
        Qt::Orientation customZoomOrientation READ customZoomOrientation NOTIFY customZoomChanged)
    Q_PROPERTY(QStringList authors READ authors NOTIFY documentMetadataChanged)
    Q_PROPERTY(QString publisher READ publisher NOTIFY documentMetadataChanged)
    Q_PROPERTY(QString publicationDate READ publicationDate NOTIFY documentMetadataChanged)
    Q_PROPERTY(QString language READ language NOTIFY documentMetadataChanged)
    Q_PROPERTY(bool loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(bool archived READ archived NOTIFY archiveChanged)
    Q_PROPERTY(DocumentIO::LoadErrorType loadErrorType READ loadErrorType NOTIFY loadErrorChanged)
    Q_PROPERTY(QString loadErrorDescription READ loadErrorDescription NOTIFY loadErrorChanged)
    Q_PROPERTY(qlonglong sizeInBytes READ sizeInBytes NOTIFY sizeInBytesChanged)
    Q_PROPERTY(
        QList<int> redirectionPageMap READ redirectionPageMap NOTIFY redirectionPageMapChanged)
    Q_PROPERTY(QJsonArray pageTags READ getPageTags NOTIFY pageTagsChanged)
    Q_PROPERTY(QString authorId READ authorId CONSTANT)
    Q_PROPERTY(
        QString viewBackgroundFilter READ viewBackgroundFilter NOTIFY viewBackgroundFilterChanged)
    Q_PROPERTY(bool isImported READ isImported CONSTANT)

public:
    // A null document is a programming error.
    explicit QmlDocumentWrapper(std::shared_ptr<Document> document);
    ~QmlDocumentWrapper() override;

    const std::shared_ptr<Document> &document() const { return m_document; }

    int pageCount() const { return m_document->pageCount(); }
    Document::FileType fileType() const { return m_document->fileType(); }
    QString kindBadge() const;
    bool kindReflows() const;
    int lastOpenedPage() const { return m_document->lastOpenedPage(); }
    qlonglong lastOpened() const { return m_document->lastOpened(); }
    double textScale() const { return m_document->epubLayout().textScale; }
    double lineHeight() const { return m_document->epubLayout().lineHeight; }
    double margins() const { return m_document->margins(); }
    QString fontName() const { return m_document->epubLayout().fontName; }
    Qt::Alignment textAlignment() const;
    double layoutProgress() const { return m_document->layoutProgress(); }
    bool lockedByPassword() const { return m_document->lockedByPassword(); }
    // As stored: -1 when no cover was chosen.
    int coverPageNumber() const { return m_document->coverPageNumberSetting(); }
    Qt::Orientation orientation() const;
    Document::ZoomMode zoomMode() const { return m_document->zoomMode(); }
    double customZoomScale() const { return m_document->customZoomScale(); }
    QPointF customZoomCenter() const { return m_document->customZoomCenter(); }
    QSizeF customZoomPageSize() const { return m_document->customZoomPageSize(); }
    Qt::Orientation customZoomOrientation() const;
    QStringList authors() const;
    QString publisher() const;
    QString publicationDate() const;
    QString language() const;
    bool loadError() const { return m_document->loadError() != DocumentIO::LoadErrorType::None; }
    bool archived() const { return m_document->archived(); }
    DocumentIO::LoadErrorType loadErrorType() const { return m_document->loadError(); }
    QString loadErrorDescription() const { return m_document->loadErrorDescription(); }
    qlonglong sizeInBytes() const { return m_document->sizeInBytes(); }
    QList<int> redirectionPageMap() const { return m_document->redirectionPageMap(); }
    QString viewBackgroundFilter() const { return m_document->viewBackgroundFilter(); }
    bool isImported() const { return m_document->isImported(); }

    Q_INVOKABLE void updateLastOpened();
    Q_INVOKABLE void markOpened();
    Q_INVOKABLE bool isNotepage(int pageNumber) const;
    Q_INVOKABLE QJsonArray getPageTags() const;
    Q_INVOKABLE QStringList tagLabels(bool includeDocumentTags, const QStringList &selection) const;
    Q_INVOKABLE int pageNumberFromId(const QString &pageId) const;
    Q_INVOKABLE bool hasPageTags(int pageNumber) const;
    Q_INVOKABLE QStringList tagsForPage(int pageNumber) const;
    // The first 8 characters of the document's author UUID.
    Q_INVOKABLE QString authorId() const;
    // A number, or undefined for a page without a stored scroll.
    Q_INVOKABLE QJSValue scrollPosition(int pageNumber) const;
    Q_INVOKABLE bool hasContentsOnAnyPage() const;
    Q_INVOKABLE QString templateForPage(int page);
    Q_INVOKABLE bool hasContentsOnPage(int pageNumber) const;
    Q_INVOKABLE QString idForPage(int page) const;
    Q_INVOKABLE int pageForId(const QString &id) const;
    Q_INVOKABLE void setKeyboardUsedDuringSession();
    Q_INVOKABLE bool isJotleaf() const;
    // Names the page's thumbnail file as it is now, for the image's address: the same while
    // the file is unchanged, another one once it is rewritten or another page takes the
    // index, and never the same twice while the page has no thumbnail. Qt Quick's image
    // cache outlives the views' items and the library's entries (a move, a new login): an
    // address that only counted the notices of one item would find an older picture there.
    // Digits and dots only.
    Q_INVOKABLE QString thumbnailKey(int page) const;

Q_SIGNALS:
    void pageCountChanged(int newPageCount, int oldPageCount);
    void fileTypeChanged();
    void lastOpenedChanged();
    void lastOpenedPageChanged(int page);
    void layoutPropertiesChanged();
    void layoutProgressChanged();
    void orientationChanged();
    void zoomModeChanged();
    void customZoomChanged();
    void templatesChanged();
    void thumbnailUpdated(int page);
    void tableOfContentsUpdated(QList<DocumentChapter> results);
    void tocRunningChanged();
    void pageMoved(int from, int to);
    void pageUpdated(int pageIndex);
    void pageAdded(int pageIndex);
    void pagesAdded(QList<int> pageIndexes);
    void pagesMoved();
    void pagesRemoved();
    void pageMapChanged();
    void coverPageNumberChanged(int page);
    void documentMetadataChanged();
    void passwordChanged(QString password);
    void lockedByPasswordChanged(bool lockedByPassword);
    void invalidPassword();
    void loadingSucceeded();
    void loadErrorChanged();
    void archiveChanged();
    void sizeInBytesChanged();
    void redirectionPageMapChanged();
    void pageTagsChanged();
    void viewBackgroundFilterChanged();

private:
    std::shared_ptr<Document> m_document;
};
