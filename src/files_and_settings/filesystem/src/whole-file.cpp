// Whole-file reading and writing through the service's own virtual operations.

#include "filesystem/file-system.h"

#include "filesystem-log.h"

namespace {

// Pseudo-files report a size of 0 (or a made-up one), so they are read until they end.
bool isPseudoFile(const QString &path)
{
    return path.startsWith(QLatin1String("/proc/")) || path.startsWith(QLatin1String("/sys/"));
}

constexpr qint64 kPseudoFileChunk = 2048;

} // namespace

QByteArray FileSystem::readFile(const QString &path, qint64 maxSize)
{
    const std::unique_ptr<File> file = openFile(path);
    if (!file->open(File::Read | File::Unbuffered)) {
        LOG_WARNING(lcFileSystem, "file '{}' could not be opened", path);
        return {};
    }
    if (isPseudoFile(path)) {
        QByteArray buffer;
        for (;;) {
            const qsizetype held = buffer.size();
            buffer.resize(held + kPseudoFileChunk);
            const qint64 count = file->read(buffer.data() + held, kPseudoFileChunk);
            if (count < 0) {
                LOG_WARNING(lcFileSystem, "error reading content from '{}'", path);
                return {};
            }
            buffer.resize(held + count);
            if (buffer.size() >= maxSize) {
                LOG_WARNING(lcFileSystem, "file '{}' is too large, at least {} bytes, (max={})",
                            path, buffer.size(), maxSize);
                return {};
            }
            if (count == 0)
                return buffer;
        }
    }
    // The open file's own size, which its opening found: no second lookup of the path, and
    // the size of the very file read even when the path was replaced meanwhile.
    const qint64 fileSize = file->device()->size();
    if (fileSize > maxSize) {
        LOG_WARNING(lcFileSystem, "file '{}' is too large, {} bytes, (max={})", path, fileSize,
                    maxSize);
        return {};
    }
    QByteArray buffer(fileSize, Qt::Uninitialized);
    if (file->read(buffer.data(), fileSize) != fileSize) {
        LOG_WARNING(lcFileSystem, "failed to read all content from '{}'", path);
        return {};
    }
    return buffer;
}

bool FileSystem::writeFile(const QString &path, const QByteArray &data)
{
    const std::unique_ptr<File> file = openFile(path);
    if (!file->open(File::Write)) {
        LOG_WARNING(lcFileSystem, "file '{}' could not be opened", path);
        return false;
    }
    const qint64 written
        = file->write(std::span<const char>(data.constData(), static_cast<size_t>(data.size())));
    // Closing flushes too, but loses the result: a full disk would pass for success.
    const bool flushed = file->flush();
    if (!file->close()) {
        LOG_WARNING(lcFileSystem, "failed to close file '{}'", path);
        return false;
    }
    if (!flushed) {
        LOG_WARNING(lcFileSystem, "failed to flush file '{}'", path);
        return false;
    }
    LOG_DEBUG(lcFileSystem, "wrote {}/{} bytes to file '{}'", written, data.size(), path);
    return written == data.size();
}

bool FileSystem::writeFileWithTemp(const QString &path, const QByteArray &data, int verify)
{
    return durableReplace(path, data, {.readBack = verify == 1}) == pefs::ReplaceResult::Replaced;
}

bool FileSystem::setFileTime(const QString &path, const QDateTime &time, QFileDevice::FileTime kind)
{
    const std::unique_ptr<File> file = openFile(path);
    if (!file)
        return false;
    if (!exists(path)) {
        LOG_WARNING(lcFileSystem, "file '{}' does not exist", path);
        return false;
    }
    if (!file->open(File::Read | File::Write)) {
        LOG_WARNING(lcFileSystem, "file '{}' could not be opened.", path);
        return false;
    }
    return file->setFileTime(time, kind);
}
