// The cover picture of a book as the first thumbnail of its document.

#include "epub/epubcontext.h"

#include "epub-log.h"
#include "epub/epubcontainer.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QBuffer>

#include <fmt/format.h>

#include <exception>

pestd::expected<QString, std::string>
EPubContext::extractAndStoreCoverArtwork(const QString &epubPath, const QString &thumbnailPath,
                                         const std::function<bool()> &hasEnoughSpace)
{
    try {
        FileSystem &fs = FileSystem::instance();
        const QString folder = FileSystem::directoryPath(thumbnailPath);
        if (fs.exists(thumbnailPath)) {
            LOG_DEBUG(lcEpubContext, "Thumbnail already exists at {}, skipping extraction",
                      thumbnailPath);
            return thumbnailPath;
        }
        if (hasEnoughSpace && !hasEnoughSpace())
            return pestd::unexpected(
                fmt::format("not enough space to save thumbnail: {}", thumbnailPath));
        EPubContext context;
        context.paginate = false;
        if (!context.openContainer(epubPath))
            return pestd::unexpected(fmt::format("failed loading epub {}", epubPath));
        const QImage image = context.container()->getImage(context.container()->coverItemId());
        if (image.isNull())
            return pestd::unexpected(fmt::format("got null cover image for {}", epubPath));
        // One level only: the entry's own folder must be there already.
        if (!fs.isDir(folder)
            && (!fs.isDir(FileSystem::directoryPath(folder)) || !fs.mkpath(folder)))
            return pestd::unexpected(
                fmt::format("failed creating thumbnail directory: {}", folder));
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "png"))
            return pestd::unexpected(
                fmt::format("failed saving thumbnail image: {}", thumbnailPath));
        // The cover is made once, when the book comes in: one lost to a power loss after its
        // name was on disk would stay an empty picture, so it is flushed as a document is.
        switch (fs.durableReplace(thumbnailPath, png,
                                  {.leftover = pefs::ReplaceOptions::Leftover::Remove})) {
        case pefs::ReplaceResult::Replaced:
        case pefs::ReplaceResult::FolderFlushFailed:
            break;
        case pefs::ReplaceResult::RenameFailed:
            return pestd::unexpected(fmt::format("failed extracting cover: rename {}.tmp {}",
                                                 thumbnailPath, thumbnailPath));
        default:
            return pestd::unexpected(
                fmt::format("failed saving thumbnail image: {}", thumbnailPath));
        }
        LOG_DEBUG(lcEpubContext, "Extracted thumbnail from {} and saved to {}", epubPath,
                  thumbnailPath);
        return thumbnailPath;
    } catch (const std::exception &error) {
        return pestd::unexpected(fmt::format("failed extracting cover: {}", error.what()));
    }
}
