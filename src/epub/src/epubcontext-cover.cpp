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
        const QString temporary = thumbnailPath + QStringLiteral(".tmp");
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "png")
            || !fs.writeFile(temporary, png))
            return pestd::unexpected(
                fmt::format("failed saving thumbnail image: {}", thumbnailPath));
        if (!fs.replace(temporary, thumbnailPath)) {
            (void)fs.remove(temporary);
            return pestd::unexpected(
                fmt::format("failed extracting cover: rename {} {}", temporary, thumbnailPath));
        }
        LOG_DEBUG(lcEpubContext, "Extracted thumbnail from {} and saved to {}", epubPath,
                  thumbnailPath);
        return thumbnailPath;
    } catch (const std::exception &error) {
        return pestd::unexpected(fmt::format("failed extracting cover: {}", error.what()));
    }
}
