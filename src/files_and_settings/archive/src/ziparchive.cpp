/*
 * Reads and writes zip archives through libzip. Opening for reading walks the members once into a
 * tree of Entry nodes and judges limits and name clashes on that walk, so a refused archive never
 * stays open. Contents come later, by member index: read() collects what stream() inflates piece
 * by piece. Opening for writing only queues sources; libzip takes their bytes and replaces the
 * file in close(), so success is known there and not before. Both directions share one handle in
 * Private, whose mode keeps their calls apart.
 */
#include "archive/zip.h"

#include "archive-log.h"
#include "zipsource.h"

#include "shared/log.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace archive {

// A null zip means closed, and mode and root are put back together with it. Entry pointers handed
// out point into root and die when close() resets it.
struct ZipArchive::Private
{
    zip_t *zip = nullptr;
    QIODevice::OpenMode mode = QIODevice::NotOpen;
    std::unique_ptr<Directory> root;
    qint64 inflatedBytes = 0;
    // In-memory members must outlive the archive until it is written at close().
    std::deque<QByteArray> buffers;
    // One libzip handle is not safe across threads; members are read one at a time.
    mutable std::mutex mutex;
};

namespace {

// Bounds what buildTree() inflates while it still judges the archive: a link that declares 5000
// bytes is refused by read() before anything is inflated.
constexpr qint64 maxLinkTargetBytes = 4096;

QString zipErrorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

QString zipErrorText(zip_t *zip)
{
    return zipErrorText(zip_get_error(zip));
}

QString zipFileErrorText(zip_file_t *file)
{
    return zipErrorText(zip_file_get_error(file));
}

} // namespace

ZipArchive::ZipArchive(QString fileName, Limits limits)
    : m_fileName(std::move(fileName)), m_limits(limits), d(std::make_unique<Private>())
{ }

ZipArchive::ZipArchive(std::shared_ptr<QIODevice> device, Limits limits)
    : m_device(std::move(device)), m_limits(limits), d(std::make_unique<Private>())
{ }

// An archive still being written is completed here too, but the result is lost; call close() to
// learn it.
ZipArchive::~ZipArchive()
{
    if (isOpen())
        close();
}

bool ZipArchive::isOpen() const
{
    return d->zip != nullptr;
}

const Directory *ZipArchive::directory() const
{
    return d->root.get();
}

// close() leaves inflatedBytes as it was, so the presence of the tree decides whether the number
// counts.
qint64 ZipArchive::inflatedSize() const
{
    return d->root ? d->inflatedBytes : 0;
}

// Closes an archive that is still open first, which writes out one opened for writing. The mode
// must match exactly: ReadOnly with another flag added is refused, and so is writing to a device.
bool ZipArchive::open(QIODevice::OpenMode mode)
{
    if (isOpen())
        close();
    m_error.clear();
    m_overLimits = false;
    if (mode == QIODevice::ReadOnly)
        return openForReading();
    if (mode == QIODevice::WriteOnly && !m_device)
        return openForWriting();
    m_error = QStringLiteral("unsupported open mode");
    return false;
}

bool ZipArchive::openForReading()
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = nullptr;
    if (m_device) {
        if (!m_device->isOpen() || !m_device->isReadable()) {
            m_error = QStringLiteral("device is not open for reading");
            zip_error_fini(&error);
            return false;
        }
        source = detail::makeDeviceSource(m_device, &error);
    } else {
        const QByteArray name = QFile::encodeName(m_fileName);
        source = zip_source_file_create(name.constData(), 0, -1, &error);
    }
    // ZIP_CHECKCONS asks libzip for its stricter consistency checks. On success the archive owns
    // the source; on failure it is still ours and is freed below.
    zip_t *zip
        = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!zip) {
        m_error = zipErrorText(&error);
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    // Set before buildTree(), which works on this handle and reads link targets through stream(),
    // which refuses unless the mode is ReadOnly.
    d->zip = zip;
    d->mode = QIODevice::ReadOnly;
    if (auto built = buildTree(); !built) {
        m_error = built.unwrap_error_as();
        LOG_DEBUG(lcArchive, "refused archive {:?}: {}", m_fileName, m_error);
        zip_discard(d->zip);
        d->zip = nullptr;
        d->mode = QIODevice::NotOpen;
        d->root.reset();
        return false;
    }
    return true;
}

pestd::expected<void, QString> ZipArchive::buildTree()
{
    const zip_int64_t count = zip_get_num_entries(d->zip, 0);
    // Judged before the first member is looked at. Of the limits, only this one sets
    // m_overMemberCount.
    if (count < 0 || count > m_limits.maxMembers) {
        m_overLimits = count > m_limits.maxMembers;
        m_overMemberCount = m_overLimits;
        return pestd::make_unexpected(QStringLiteral("the archive holds %1 members, more than %2")
                                          .arg(count)
                                          .arg(m_limits.maxMembers));
    }
    d->root.reset(new Directory(QStringLiteral("/"), {}, 0, {}));
    // The bytes actually there, not what the members say they take: members may share
    // their compressed data.
    const qint64 storedBytes
        = std::max<qint64>(1, m_device ? m_device->size() : QFileInfo(m_fileName).size());
    qint64 total = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        if (zip_stat_index(d->zip, zip_uint64_t(index), 0, &stat) != 0
            || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) {
            return pestd::make_unexpected(QStringLiteral("member %1 cannot be read: %2")
                                              .arg(index)
                                              .arg(zipErrorText(d->zip)));
        }
        const QString name = QString::fromUtf8(stat.name);
        // The declared size is unsigned and could turn negative as qint64, passing the limit.
        // Anything above the limit becomes the limit plus one, which countInflated() still
        // refuses.
        const qint64 size = stat.size > zip_uint64_t(m_limits.maxMemberBytes)
            ? m_limits.maxMemberBytes + 1
            : qint64(stat.size);
        if (auto counted = countInflated(index, size, total, storedBytes); !counted)
            return counted;

        // If the call below fails, these zeros stand and the member counts as having no Unix mode.
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(d->zip, zip_uint64_t(index), 0, &system, &attributes);
        // Unix hosts keep the file mode in the upper half: 0x81A40000 gives 0x81A4, which is
        // 0100644, a regular file with permissions 0644.
        const quint32 unixMode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
        const bool isLink = (unixMode & S_IFMT) == S_IFLNK;
        const bool isFolder = name.endsWith(u'/') || (unixMode & S_IFMT) == S_IFDIR;
        const QDateTime date = (stat.valid & ZIP_STAT_MTIME)
            ? QDateTime::fromSecsSinceEpoch(qint64(stat.mtime))
            : QDateTime();
        QString linkTarget;
        // A non-empty target is the tree's only mark of a link, so an empty, overlong or
        // unreadable one is replaced by "?".
        if (isLink) {
            auto target = read(index, size, maxLinkTargetBytes);
            // A link stays a link even when its target cannot be read.
            linkTarget = target && !target.unwrap_as().isEmpty()
                ? QString::fromUtf8(target.unwrap_as())
                : QStringLiteral("?");
        }

        // Empty parts vanish, so "/a//b" becomes a and b, while FileEntry keeps the stored path
        // with its leading slash. A ".." stays as a name.
        const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        auto found = memberFolder(parts, index, date);
        if (!found)
            return pestd::make_unexpected(found.unwrap_error_as());
        Directory *folder = found.unwrap_as();
        const QString &last = parts.last();
        Entry *existing = folder->child(last);
        const quint32 permissions = unixMode & 07777;
        if (isFolder && !isLink) {
            if (!existing) {
                folder->add(std::unique_ptr<Directory>(new Directory(last, {}, permissions, date)));
            } else if (existing->isDirectory()) {
                // memberFolder() may have made this folder already: when "a/b.txt" comes before
                // "a/", a has permissions 0 and the date of b.txt until its own member fills them
                // in.
                existing->m_permissions = permissions;
                existing->m_date = date;
            } else {
                return pestd::make_unexpected(
                    QStringLiteral("member %1 is both a file and a folder").arg(index));
            }
            continue;
        }
        // Only folders may be named twice. A second file or link would leave two entries for one
        // name.
        if (existing) {
            return pestd::make_unexpected(
                QStringLiteral("member %1 repeats the name of another member").arg(index));
        }
        if (isFolder) {
            folder->add(
                std::unique_ptr<Directory>(new Directory(last, linkTarget, permissions, date)));
        } else {
            folder->add(std::unique_ptr<FileEntry>(
                new FileEntry(this, index, last, name, linkTarget, permissions, date, size,
                              (stat.valid & ZIP_STAT_COMP_METHOD) ? quint16(stat.comp_method)
                                                                  : quint16(ZIP_CM_STORE))));
        }
    }
    d->inflatedBytes = total;
    return {};
}

pestd::expected<void, QString> ZipArchive::countInflated(qint64 index, qint64 size, qint64 &total,
                                                         qint64 storedBytes)
{
    if (size > m_limits.maxMemberBytes) {
        m_overLimits = true;
        return pestd::make_unexpected(QStringLiteral("member %1 inflates to more than %2 bytes")
                                          .arg(index)
                                          .arg(m_limits.maxMemberBytes));
    }
    // Each size is at most maxMemberBytes here and the sum is checked at once, so total passes
    // maxTotalBytes by no more than one member before the walk ends.
    total += size;
    if (total > m_limits.maxTotalBytes) {
        m_overLimits = true;
        return pestd::make_unexpected(QStringLiteral("the archive inflates to more than %1 bytes")
                                          .arg(m_limits.maxTotalBytes));
    }
    // The division drops the remainder: with maxRatio 100, a 10 MiB archive that inflates to 1005
    // MiB gives 100 and passes, while 1010 MiB gives 101 and is refused. storedBytes is at least
    // 1, so an empty or missing file cannot divide by zero.
    if (total > m_limits.ratioFreeBytes && total / storedBytes > m_limits.maxRatio) {
        m_overLimits = true;
        return pestd::make_unexpected(
            QStringLiteral("the archive inflates to %1 times its %2 bytes, more than %3")
                .arg(total / storedBytes)
                .arg(storedBytes)
                .arg(m_limits.maxRatio));
    }
    return {};
}

// Walks all parts but the last: "a/b/c.txt" yields b, making a and b where needed, and a single
// part yields the root. Folders made here get permissions 0 and the date of the member that needed
// them.
pestd::expected<Directory *, QString> ZipArchive::memberFolder(const QStringList &parts,
                                                               qint64 index, const QDateTime &date)
{
    Directory *folder = d->root.get();
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        Entry *existing = folder->child(parts[i]);
        if (!existing) {
            auto created = std::unique_ptr<Directory>(new Directory(parts[i], {}, 0, date));
            Directory *next = created.get();
            folder->add(std::move(created));
            folder = next;
        } else if (existing->isDirectory()) {
            folder = static_cast<Directory *>(existing);
        } else {
            return pestd::make_unexpected(QStringLiteral("member %1 lies below a file").arg(index));
        }
    }
    return folder;
}

pestd::expected<void, QString>
ZipArchive::stream(qint64 index, qint64 size,
                   const std::function<bool(const char *, qint64)> &sink) const
{
    // Held for the whole member, sink calls included, so a sink that reads from the same archive
    // would deadlock.
    std::lock_guard lock(d->mutex);
    if (!d->zip || d->mode != QIODevice::ReadOnly)
        return pestd::make_unexpected(QStringLiteral("the archive is not open for reading"));
    zip_file_t *file = zip_fopen_index(d->zip, zip_uint64_t(index), 0);
    if (!file)
        return pestd::make_unexpected(zipErrorText(d->zip));
    char chunk[64 * 1024];
    qint64 done = 0;
    QString failure;
    for (;;) {
        // One byte beyond the declared size tells a member that inflates to more.
        const qint64 want = std::min<qint64>(qint64(sizeof(chunk)), size - done + 1);
        // For a declared size of 100000 the requests are 65536, then 34465, of which 34464 arrive,
        // then 1, which returns 0 at the end. That last request is what exposes a longer member.
        const zip_int64_t got = zip_fread(file, chunk, zip_uint64_t(want));
        if (got < 0) {
            // The error belongs to the file handle, so its text is taken before zip_fclose() frees
            // it.
            failure = zipFileErrorText(file);
            break;
        }
        if (got == 0)
            break;
        done += got;
        // Stops before the sink sees a byte beyond the declared size, so read() never outgrows
        // what it reserved.
        if (done > size) {
            failure
                = QStringLiteral("member inflates to more than the %1 bytes it declares").arg(size);
            break;
        }
        if (!sink(chunk, got)) {
            failure = QStringLiteral("stopped");
            break;
        }
    }
    zip_fclose(file);
    if (failure.isEmpty() && done != size)
        failure = QStringLiteral("member inflates to %1 bytes, not the %2 it declares")
                      .arg(done)
                      .arg(size);
    if (!failure.isEmpty())
        return pestd::make_unexpected(failure);
    return {};
}

pestd::expected<QByteArray, QString> ZipArchive::read(qint64 index, qint64 size,
                                                      qint64 maxBytes) const
{
    // Comes before reserve(), so a declared size alone cannot claim memory beyond the limits.
    if (size > maxBytes || size > m_limits.maxMemberBytes) {
        return pestd::make_unexpected(
            QStringLiteral("member declares %1 bytes, more than %2").arg(size).arg(maxBytes));
    }
    QByteArray content;
    content.reserve(size);
    auto streamed = stream(index, size, [&content](const char *data, qint64 length) {
        content.append(data, length);
        return true;
    });
    if (!streamed)
        return pestd::make_unexpected(streamed.unwrap_error_as());
    return content;
}

bool ZipArchive::openForWriting()
{
    const QFileInfo target(m_fileName);
    const QFileInfo folder(target.absolutePath());
    // libzip writes nothing until zip_close(), so without these checks a bad target would show
    // only after all members were queued.
    if (m_fileName.isEmpty() || target.isDir() || !folder.isDir() || !folder.isWritable()) {
        m_error = QStringLiteral("cannot write in %1").arg(target.absolutePath());
        return false;
    }
    int code = 0;
    const QByteArray name = QFile::encodeName(m_fileName);
    zip_t *zip = zip_open(name.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_error = zipErrorText(&error);
        zip_error_fini(&error);
        return false;
    }
    d->zip = zip;
    d->mode = QIODevice::WriteOnly;
    return true;
}

// Takes charge of source in every case: libzip owns it once zip_file_add() succeeds, and it is
// freed here when that fails. A null source is reported with the archive's error, so callers pass
// theirs on unchecked. A name already in the archive fails, as no overwrite flag is given.
bool ZipArchive::addMember(zip_source_t *source, const QString &name, quint32 mode,
                           const QDateTime &modified)
{
    if (!source) {
        m_error = zipErrorText(d->zip);
        return false;
    }
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = zip_file_add(d->zip, utf8.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        m_error = zipErrorText(d->zip);
        zip_source_free(source);
        return false;
    }
    zip_file_set_external_attributes(d->zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    if (modified.isValid())
        zip_file_set_mtime(d->zip, zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0);
    return true;
}

bool ZipArchive::writeFile(const QString &name, const QByteArray &data, quint32 permissions)
{
    if (!d->zip || d->mode != QIODevice::WriteOnly) {
        m_error = QStringLiteral("the archive is not open for writing");
        return false;
    }
    // The source only points at these bytes and, with 0 as its last argument, does not free them.
    // The kept copy shares its data with the caller's array, which detaches when the caller
    // changes it, so the queued bytes stay as they were.
    const QByteArray &kept = d->buffers.emplace_back(data);
    zip_source_t *source
        = zip_source_buffer(d->zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    return addMember(source, name, permissions, {});
}

bool ZipArchive::addLocalFile(const QString &fileName, const QString &name)
{
    if (!d->zip || d->mode != QIODevice::WriteOnly) {
        m_error = QStringLiteral("the archive is not open for writing");
        return false;
    }
    struct stat info;
    const QByteArray local = QFile::encodeName(fileName);
    // stat() follows links, so a link to a file is stored as that file's content; folders and
    // devices are refused.
    if (::stat(local.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = QStringLiteral("%1 is not a file").arg(fileName);
        return false;
    }
    // The content is read in close(), so the file must stay in place until then.
    zip_source_t *source = zip_source_file(d->zip, local.constData(), 0, -1);
    return addMember(source, name, quint32(info.st_mode) & (S_IFMT | 07777),
                     QDateTime::fromSecsSinceEpoch(qint64(info.st_mtime)));
}

bool ZipArchive::close()
{
    if (!d->zip)
        return false;
    bool written = true;
    if (d->mode == QIODevice::WriteOnly) {
        // A failed zip_close() leaves the handle allocated, so its error can still be read, and
        // zip_discard() must then free it.
        if (zip_close(d->zip) != 0) {
            m_error = zipErrorText(d->zip);
            LOG_WARNING(lcArchive, "could not write archive {:?}: {}", m_fileName, m_error);
            zip_discard(d->zip);
            written = false;
        }
    } else {
        zip_discard(d->zip);
    }
    d->zip = nullptr;
    d->mode = QIODevice::NotOpen;
    d->root.reset();
    // Only now has libzip finished with the bytes that the queued sources point at.
    d->buffers.clear();
    return written;
}

} // namespace archive
