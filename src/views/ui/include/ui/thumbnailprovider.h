#pragma once

// Turns a document, a page index and a monochrome wish into an image URL of the "Thumbnail"
// image provider. The URL changes whenever the thumbnail does, so Qt Quick's image cache
// never shows a stale picture.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>

#include <memory>

#include "ui/thumbnaildocument.h"

class ThumbnailProvider : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ThumbnailDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool monochrome READ monochrome WRITE setMonochrome NOTIFY monochromeChanged)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)

public:
    explicit ThumbnailProvider(QObject *parent = nullptr);

    // The id part of a thumbnail URL: the indented JSON of the file, its modification time in
    // milliseconds, its size, the provider's revision of the page and the monochrome wish.
    static QString thumbnailId(const QString &file, qint64 lastModifiedMs, qint64 size,
                               quint64 revision, bool mono);

    ThumbnailDocument *document() const { return m_document; }
    void setDocument(ThumbnailDocument *document);
    int page() const { return m_page; }
    void setPage(int page);
    bool monochrome() const { return m_monochrome; }
    // Takes effect at the next rebuild of the source.
    void setMonochrome(bool monochrome);
    QString source() const { return m_source; }

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void documentChanged();
    void pageChanged();
    void monochromeChanged();
    void sourceChanged();

private:
    void updateSource();
    void handleThumbnailUpdated(int pageNumber);

    QPointer<ThumbnailDocument> m_document;
    int m_page = 0;
    QString m_source;
    bool m_updatePending = false;
    bool m_beingCreated = false;
    bool m_monochrome = false;
    // Counts the document's thumbnailUpdated notices for the page: a thumbnail rewritten
    // within one tick of the file system's clock still gets a new URL.
    quint64 m_revision = 0;
};
