#include "ui/thumbnailimageprovider.h"

#include "thumbnail-log.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// The answer to one request. Qt deletes it on the loading thread when it is done or
// cancelled, possibly while its lookup or read is still under way elsewhere: those reach it
// only through the slot below, which its destructor empties.
class ThumbnailImageResponse : public QQuickImageResponse
{
public:
    struct Slot
    {
        QMutex mutex;
        ThumbnailImageResponse *response = nullptr;
    };

    ThumbnailImageResponse() : m_slot(std::make_shared<Slot>()) { m_slot->response = this; }
    ~ThumbnailImageResponse() override
    {
        QMutexLocker lock(&m_slot->mutex);
        m_slot->response = nullptr;
    }

    std::shared_ptr<Slot> slot() const { return m_slot; }

    static void deliver(const std::shared_ptr<Slot> &slot, QImage image)
    {
        QMutexLocker lock(&slot->mutex);
        if (!slot->response)
            return;
        slot->response->m_image = std::move(image);
        Q_EMIT slot->response->finished();
    }

    // The engine cancels what it no longer wants (every response still loading when it
    // goes), yet lets a response and the provider go only once it has said finished().
    void cancel() override
    {
        {
            QMutexLocker lock(&m_slot->mutex);
            if (!m_slot->response)
                return;
            m_slot->response = nullptr;
        }
        Q_EMIT finished();
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

private:
    std::shared_ptr<Slot> m_slot;
    QImage m_image;
};

void readOnThreadPool(const std::shared_ptr<ThumbnailImageResponse::Slot> &slot, QString file,
                      QSize requestedSize, bool mono)
{
    QThreadPool::globalInstance()->start([slot, file = std::move(file), requestedSize, mono] {
        QImage image;
        if (!file.isEmpty())
            image = ThumbnailImageProvider::fitThumbnail(FileSystem::instance().readImage(file),
                                                         requestedSize, mono);
        ThumbnailImageResponse::deliver(slot, std::move(image));
    });
}

} // namespace

ThumbnailImageProvider::ThumbnailImageProvider() = default;

ThumbnailImageProvider::ThumbnailImageProvider(QObject *lookupContext, PageLookup lookup)
    : m_lookupContext(lookupContext), m_lookup(std::move(lookup))
{ }

QImage ThumbnailImageProvider::fitThumbnail(QImage image, const QSize &requestedSize, bool mono)
{
    if (!image.isNull() && requestedSize.width() >= 1 && requestedSize.height() >= 1) {
        // A portrait page shows its top part in a wider slot.
        if (image.height() > image.width()) {
            const QSize cut
                = requestedSize.scaled(image.size(), Qt::KeepAspectRatio).boundedTo(image.size());
            if (cut != image.size())
                image = image.copy(QRect(QPoint(0, 0), cut));
        }
        if (mono) {
            if (image.width() != requestedSize.width())
                image = image.scaledToWidth(requestedSize.width(), Qt::SmoothTransformation);
        } else if (image.width() > requestedSize.width()
                   || image.height() > requestedSize.height()) {
            image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    if (mono && !image.isNull())
        image = image.convertToFormat(QImage::Format_Mono, Qt::MonoOnly);
    return image;
}

QImage ThumbnailImageProvider::imageForFileId(const QString &id, const QSize &requestedSize)
{
    QElapsedTimer timer;
    timer.start();
    const QJsonDocument json
        = QJsonDocument::fromJson(QUrl::fromPercentEncoding(id.toUtf8()).toUtf8());
    if (!json.isObject()) {
        LOG_WARNING(lcThumbnailProvider, "invalid id {}", id);
        return {};
    }
    const QJsonObject object = json.object();
    const bool mono = object.value(QStringLiteral("mono")).toBool();
    const QString file = object.value(QStringLiteral("file")).toString();
    QImage image = FileSystem::instance().readImage(file);
    LOG_DEBUG(lcThumbnailProvider, " -> loaded image [{} x {}] in {} ms", image.width(),
              image.height(), timer.restart());
    image = fitThumbnail(std::move(image), requestedSize, mono);
    LOG_DEBUG(lcThumbnailProvider, " -> fitted image [{} x {}] in {} ms", image.width(),
              image.height(), timer.restart());
    return image;
}

std::optional<ThumbnailImageProvider::PageId> ThumbnailImageProvider::parsePageId(const QString &id)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() < 2 || parts.size() > 4 || parts[0].isEmpty())
        return std::nullopt;
    bool ok = false;
    PageId parsed {parts[0], parts[1].toInt(&ok), false};
    if (!ok || parsed.page < 0)
        return std::nullopt;
    qsizetype next = 2;
    if (next < parts.size() && parts[next] == QLatin1String("mono")) {
        parsed.mono = true;
        ++next;
    }
    // The stamp only makes the URL new (the views put the file's key and their own count
    // of its rewrites there): digits, dots and dashes will do.
    if (next < parts.size()) {
        const QString &stamp = parts[next];
        const bool plain = !stamp.isEmpty() && stamp.size() <= 96
            && std::all_of(stamp.cbegin(), stamp.cend(), [](QChar c) {
                   return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
                       || c == QLatin1Char('-');
               });
        if (!plain)
            return std::nullopt;
        ++next;
    }
    if (next != parts.size())
        return std::nullopt;
    return parsed;
}

QQuickImageResponse *ThumbnailImageProvider::requestImageResponse(const QString &id,
                                                                  const QSize &requestedSize)
{
    auto *response = new ThumbnailImageResponse;
    const std::shared_ptr<ThumbnailImageResponse::Slot> slot = response->slot();
    const std::optional<PageId> page = parsePageId(id);
    std::function<void()> work;
    if (!page) {
        work = [slot, id, requestedSize] {
            QThreadPool::globalInstance()->start([slot, id, requestedSize] {
                ThumbnailImageResponse::deliver(slot, imageForFileId(id, requestedSize));
            });
        };
    } else if (QObject *context = m_lookupContext.data(); context && m_lookup) {
        work = [slot, context = QPointer<QObject>(context), lookup = m_lookup, page = *page,
                requestedSize] {
            // The library is read on its own thread; an answer that never comes (the
            // context is gone) leaves a response that nobody waits for any more.
            QMetaObject::invokeMethod(
                context.data(),
                [slot, lookup, page, requestedSize] {
                    const std::optional<QString> file = lookup(page.documentId, page.page);
                    if (!file)
                        LOG_DEBUG(lcThumbnailProvider, "no thumbnail of page {} of {}", page.page,
                                  page.documentId);
                    readOnThreadPool(slot, file.value_or(QString()), requestedSize, page.mono);
                },
                Qt::QueuedConnection);
        };
    } else {
        LOG_WARNING(lcThumbnailProvider, "no page lookup for {}", id);
        work = [slot, requestedSize] { readOnThreadPool(slot, QString(), requestedSize, false); };
    }
    // The work starts from the loading thread's next pass, once Qt has connected to the
    // response: a response that finishes before that is never taken.
    QMetaObject::invokeMethod(response, std::move(work), Qt::QueuedConnection);
    return response;
}
