// Opening a book and reading its files: the zip through the archive layer, an unpacked book
// from its folder without following links, both only below the book's root.

#include "epub/epubcontainer.h"

#include "epub-log.h"
#include "epub/epubpath.h"
#include "epubpictures.h"

#include "archive/zip.h"
#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "filesystem/read-up-to.h"
#include "shared/log.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

namespace {

// A book is a few thousand files at most; its members are small.
archive::Limits bookLimits()
{
    archive::Limits limits;
    limits.maxMembers = EPubContainer::MaxMembers;
    limits.maxMemberBytes = EPubContainer::MaxFileBytes;
    // The qint64 matters: 2 << 30 is 2147483648, one more than a 32-bit int can hold.
    limits.maxTotalBytes = qint64(2) << 30;
    return limits;
}

// The container format packs a book's members stored or deflated, and nothing else; a book
// packed otherwise (bzip2, say) is not one that readers are made to read.
const archive::FileEntry *memberPackedOtherwise(const archive::Directory &folder)
{
    // Depth first: a subfolder is searched to its end before the next entry, and the first
    // offending file ends the whole search. The pointer returned points into the archive's own
    // tree, so it must not be used once the archive is gone.
    for (const QString &name : folder.entries()) {
        const archive::Entry *entry = folder.entry(name);
        if (!entry)
            continue;
        if (entry->isDirectory()) {
            if (const archive::FileEntry *found
                = memberPackedOtherwise(static_cast<const archive::Directory &>(*entry)))
                return found;
            continue;
        }
        if (!entry->isFile())
            continue;
        const auto *file = static_cast<const archive::FileEntry *>(entry);
        if (file->compressionMethod() != 0 && file->compressionMethod() != 8)
            return file;
    }
    return nullptr;
}

std::shared_ptr<QIODevice> bufferDevice(QByteArray data)
{
    auto buffer = std::make_shared<QBuffer>();
    // The data has to be set before the buffer is opened, since QBuffer ignores setData while
    // open. The buffer keeps its own hold on the bytes, so the device outlives the caller's array.
    buffer->setData(std::move(data));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

} // namespace

EPubContainer::EPubContainer() = default;

EPubContainer::~EPubContainer() = default;

bool EPubContainer::open(const QString &path)
{
    // Whatever an earlier book left behind is dropped first, so that a failure below cannot leave
    // the old archive readable under the new path.
    m_archive.reset();
    m_archiveFile.reset();
    m_overLimits = false;
    m_unsupportedPacking = false;
    m_refusedItemIds.clear();
    m_missingChapters = 0;
    m_encryptedChapters = 0;
    m_fixedLayout = false;
    m_bookPath = path;
    FileSystem &fs = FileSystem::instance();
    if (fs.isFile(path)) {
        std::shared_ptr<File> file = fs.openFile(path);
        if (!file || !file->open(File::Read)) {
            LOG_WARNING(lcEpubContainer, "\"Failed to open\" \"{}\"", path);
            return false;
        }
        // From here on a set m_archiveFile means the book is a zip: getFile and hasFile choose
        // between archive and folder by it. Each failure below therefore resets it together with
        // m_archive.
        m_archiveFile = file;
        m_archive = std::make_unique<archive::ZipArchive>(
            std::shared_ptr<QIODevice>(file->device()), bookLimits());
        if (!m_archive->open(QIODevice::ReadOnly)) {
            LOG_WARNING(lcEpubContainer, "\"Failed to open\" \"{}\" {}", path,
                        m_archive->errorString());
            // The reasons for the refusal live in the archive object, so they are copied out
            // before it is destroyed.
            m_overLimits = m_archive->overLimits();
            m_overMemberCount = m_archive->overMemberCount();
            m_archive.reset();
            m_archiveFile.reset();
            return false;
        }
        // The packing of all members is checked once here, before any of them is read.
        if (const archive::FileEntry *member = memberPackedOtherwise(*m_archive->directory())) {
            LOG_WARNING(lcEpubContainer,
                        "\"{}\" refused: its member \"{}\" is packed with method {}, and a book's "
                        "members are only stored or deflated",
                        path, member->path(), member->compressionMethod());
            m_unsupportedPacking = true;
            m_archive.reset();
            m_archiveFile.reset();
            return false;
        }
    } else if (fs.isDir(path)) {
        LOG_DEBUG(lcEpubContainer, "Attempting to read EPub from path, assuming unzipped book.");
    }
    // A path that is neither file nor folder also gets here; it fails because no mimetype file can
    // be found below it.
    if (!checkMimetype())
        return false;
    return parseContainer();
}

std::shared_ptr<QIODevice> EPubContainer::getFile(const QString &path) const
{
    if (path.isEmpty() && m_archiveFile)
        return nullptr;
    // Named files of both kinds of book pass through this check before anything is looked up. An
    // empty path in an unpacked book goes on to getFolderFile, which refuses it, hence the
    // value_or below; in a zip it has already been turned away, so the dereference has a value.
    const std::optional<QString> inside = epub::bookPath(path);
    if (!path.isEmpty() && !inside) {
        LOG_WARNING(lcEpubContainer, "Refusing a path outside the book \"{}\"", path);
        noteRefusedPath();
        return nullptr;
    }
    return m_archiveFile ? getArchiveFile(*inside) : getFolderFile(inside.value_or(QString()));
}

bool EPubContainer::verticalWriting() const
{
    // The plain property and the prefixed forms books write it in for older readers; "tb" is
    // the name of vertical writing in the first drafts of the property.
    static const QRegularExpression vertical(
        QStringLiteral("(?:^|[;{\\s])(?:-epub-|-webkit-)?writing-mode\\s*:\\s*(?:vertical|tb)"),
        QRegularExpression::CaseInsensitiveOption);
    // The sheets are searched as plain text and the first match ends the loop.
    // "-epub-writing-mode: vertical-rl" and "writing-mode:tb-rl" match; "writing-mode:
    // horizontal-tb" does not, because the value has to begin with vertical or tb. A sheet that
    // cannot be read counts as empty.
    for (const QString &sheet : m_stylesheets) {
        if (vertical.match(QString::fromUtf8(readFile(sheet))).hasMatch())
            return true;
    }
    return false;
}

QByteArray EPubContainer::readFile(const QString &path) const
{
    // A file that is missing or refused gives the same empty array as a file with no content; a
    // caller that must tell them apart needs getFile or hasFile.
    const std::shared_ptr<QIODevice> device = getFile(path);
    return device ? pefs::readUpTo(*device, MaxFileBytes) : QByteArray();
}

const archive::FileEntry *EPubContainer::archiveFileEntry(const QString &path, bool optional) const
{
    const archive::Directory *directory = m_archive ? m_archive->directory() : nullptr;
    if (!directory) {
        LOG_WARNING(lcEpubContainer, "Failed to read EPub archive");
        return nullptr;
    }
    // Empty parts are skipped, so "text//ch1.xhtml" finds the same entry as "text/ch1.xhtml".
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Only the folders are walked here. For "guide/text/ch1.xhtml" the loop steps into guide and
    // then text, and leaves ch1.xhtml for the lookup after it; a bare file name skips the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const archive::Entry *entry = directory->entry(parts.at(i));
        if (!entry) {
            if (!optional)
                LOG_WARNING(lcEpubContainer, "Unable to find folder name \"{}\" in \"{}\"",
                            parts.at(i), path);
            return nullptr;
        }
        // This is logged even for an optional file: optional silences only what is absent, not a
        // file standing where a folder should be.
        if (!entry->isDirectory()) {
            LOG_WARNING(lcEpubContainer, "Expected \"{}\" to be a directory in path \"{}\"",
                        parts.at(i), path.left(25));
            return nullptr;
        }
        directory = entry->asDirectory();
    }
    const QString name = parts.isEmpty() ? path : parts.constLast();
    const archive::Entry *entry = directory->entry(name);
    const archive::FileEntry *file = entry ? entry->asFile() : nullptr;
    // A link member would read its target text, never another file; it is no file of the book.
    if (!file || !file->symLinkTarget().isEmpty()) {
        if (!optional)
            LOG_WARNING(lcEpubContainer, "Unable to find file \"{}\" in \"{}\"", name,
                        directory->name());
        return nullptr;
    }
    return file;
}

std::shared_ptr<QIODevice> EPubContainer::getArchiveFile(const QString &path) const
{
    const archive::FileEntry *file = archiveFileEntry(path);
    if (!file)
        return nullptr;
    // The member is unpacked whole into memory, with MaxFileBytes as the limit, so the device
    // handed out no longer depends on the archive.
    pestd::expected<QByteArray, QString> data = file->data(MaxFileBytes);
    if (!data) {
        LOG_WARNING(lcEpubContainer, "Unable to read file \"{}\": {}", path,
                    data.unwrap_error_as());
        return nullptr;
    }
    return bufferDevice(std::move(data).unwrap_as());
}

bool EPubContainer::hasFile(const QString &path, bool optional) const
{
    if (m_archiveFile)
        return archiveFileEntry(path, optional) != nullptr;
    // getFolderFile warns about a missing file, so an optional one is first looked for quietly.
    if (optional && !FileSystem::instance().isFile(m_bookPath + QLatin1Char('/') + path))
        return false;
    // The answer comes from really opening the file, so one that is linked or too large counts as
    // absent. For a zip only the entry is looked up, and its size plays no part.
    return getFolderFile(path) != nullptr;
}

std::shared_ptr<QIODevice> EPubContainer::getFolderFile(const QString &path) const
{
    FileSystem &fs = FileSystem::instance();
    const QString fullPath = m_bookPath + QLatin1Char('/') + path;
    if (path.isEmpty() || !fs.isFile(fullPath)) {
        LOG_WARNING(lcEpubContainer, "Unable to open file \"{}\"", path);
        return nullptr;
    }
    // A link inside an unpacked book may point anywhere: no component of the path may be one.
    QString walked = m_bookPath;
    // For "text/ch1.xhtml" this tests the book's folder plus text, then plus text/ch1.xhtml. The
    // book's folder itself is not tested, so it may be reached through a link.
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += QLatin1Char('/') + part;
        if (fs.isSymLink(walked)) {
            LOG_WARNING(lcEpubContainer, "Refusing a linked file in the book \"{}\"", path);
            return nullptr;
        }
    }
    if (fs.size(fullPath) > MaxFileBytes) {
        LOG_WARNING(lcEpubContainer, "File too large \"{}\"", path);
        return nullptr;
    }
    std::unique_ptr<File> file = fs.openFile(fullPath);
    if (!file || !file->open(File::Read))
        return nullptr;
    return file->device();
}

bool EPubContainer::checkMimetype()
{
    const std::shared_ptr<QIODevice> device = getFile(QStringLiteral("mimetype"));
    if (!device)
        return false;
    const QByteArray content = device->read(4096);
    // Only a missing mimetype file stops the book from opening. The comparison is exact, so even a
    // trailing newline brings the warning, but the book is still accepted.
    if (content != "application/epub+zip")
        LOG_WARNING(lcEpubContainer, "Unexpected mimetype {}", QString::fromUtf8(content));
    return true;
}

QImage EPubContainer::getImage(const QString &id) const
{
    const auto it = m_items.constFind(id);
    if (it == m_items.constEnd()) {
        LOG_WARNING(lcEpubContainer, "Asked for unknown item \"{}\"", id);
        return {};
    }
    if (!epub::isReadablePictureType(it->mediaType)) {
        LOG_WARNING(lcEpubContainer, "Asked for unsupported type \"{}\"",
                    QString::fromUtf8(it->mediaType));
        return {};
    }
    const QByteArray data = readFile(it->path);
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A cover is shown as a thumbnail: a picture that claims more pixels than a large poster
    // is not decoded.
    const QSize size = reader.size();
    // The product is taken in 64 bits: 50000 x 50000 is 2.5 billion, too much for an int. A format
    // that cannot tell its size before decoding gives an invalid size and goes on to be read.
    if (size.isValid() && qint64(size.width()) * size.height() > MaxImagePixels) {
        LOG_WARNING(lcEpubContainer, "Image too large \"{}\" {}x{}", id, size.width(),
                    size.height());
        return {};
    }
    // A picture that fails to decode comes back as a null image, like each refusal above, so
    // callers such as extractAndStoreCoverArtwork need only test isNull.
    return reader.read();
}

QString EPubContainer::standardPage(StandardPage page) const
{
    return m_standardPages.value(page).href;
}

EPubContainer::StandardPage EPubContainer::standardPageForType(const QString &type)
{
    static const QHash<QString, StandardPage> types {
        {QStringLiteral("cover"), CoverPage},
        {QStringLiteral("title-page"), TitlePage},
        {QStringLiteral("toc"), TableOfContents},
        {QStringLiteral("index"), Index},
        {QStringLiteral("glossary"), Glossary},
        {QStringLiteral("acknowledgements"), Acknowledgements},
        {QStringLiteral("bibliography"), Bibliography},
        {QStringLiteral("colophon"), Colophon},
        {QStringLiteral("copyright-page"), CopyrightPage},
        {QStringLiteral("dedication"), Dedication},
        {QStringLiteral("epigraph"), Epigraph},
        {QStringLiteral("foreword"), Foreword},
        {QStringLiteral("loi"), ListOfIllustrations},
        {QStringLiteral("lot"), ListOfTables},
        {QStringLiteral("notes"), Notes},
        {QStringLiteral("preface"), Preface},
        {QStringLiteral("text"), Text},
    };
    // The match is exact and case-sensitive: "cover" gives CoverPage, while "Cover" or a type not
    // in the table gives Other.
    return types.value(type, Other);
}
