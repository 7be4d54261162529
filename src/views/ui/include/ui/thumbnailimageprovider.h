#pragma once

// The "Thumbnail" image provider. It answers two forms of id:
//  - the JSON of ThumbnailProvider::thumbnailId, which names the thumbnail file itself;
//  - "<documentId>/<page>[/mono][/<stamp>]", the page of a document, whose file the
//    page lookup finds on the thread of its context object (the library lives on the GUI
//    thread; the provider is asked on Qt Quick's image-loading thread).
// Files are read and fitted on Qt's global thread pool; the loading thread never waits for
// the GUI thread, which itself waits for the loading thread when the engine goes.

#include <QPointer>
#include <QQuickAsyncImageProvider>

#include <functional>
#include <optional>

class ThumbnailImageProvider : public QQuickAsyncImageProvider
{
public:
    // The thumbnail file of a page of a document, or nothing when there is none (yet).
    using PageLookup = std::function<std::optional<QString>(const QString &documentId, int page)>;

    ThumbnailImageProvider();
    ThumbnailImageProvider(QObject *lookupContext, PageLookup lookup);

    QQuickImageResponse *requestImageResponse(const QString &id,
                                              const QSize &requestedSize) override;

    // The image of a file id (the JSON form), read and fitted on the calling thread.
    static QImage imageForFileId(const QString &id, const QSize &requestedSize);

    struct PageId
    {
        QString documentId;
        int page = 0;
        bool mono = false;
    };
    // The parts of a page id; nothing for any other text.
    static std::optional<PageId> parsePageId(const QString &id);

    // The cut and scale of a loaded thumbnail, apart from reading it.
    static QImage fitThumbnail(QImage image, const QSize &requestedSize, bool mono);

private:
    QPointer<QObject> m_lookupContext;
    PageLookup m_lookup;
};
