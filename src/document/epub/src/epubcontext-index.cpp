// The fragment index file: the page size and layout a book was laid out with, its table of
// contents with pages and its fragments, so that the book is not laid out again for the same
// page size and layout.

#include "epub/epubcontext.h"

#include "epub-log.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "shared/log.h"

#include <QDataStream>
#include <QElapsedTimer>

#include <cmath>

namespace {

const QString &indexMagic()
{
    static const QString magic = QStringLiteral("qZ epub index");
    return magic;
}

// 3: chapters that are not XML are read to their end and wide lines wrap, so the pages of
// an index made before hold less than the same layout gives now; such a book is laid out anew.
// 4: a line before a picture on a line of its own is as tall as its letters, and a picture
// as tall as the page no longer leaves the page before it empty, and a chapter's blank end
// takes no page, so pages hold more than in an index made before.
constexpr qint32 kIndexVersion = 4;

// Qt's fuzzy comparison, with the absolute bound it leaves to callers when a value is 0.
bool sameLength(double a, double b)
{
    if (a == 0 || b == 0)
        return std::abs(a - b) <= 1e-12;
    return qFuzzyCompare(a, b);
}

// The fragments of a file on disk: counts that are not negative, each fragment beginning
// where the one before it ends, and no more pages than a book can have.
bool consistentFragments(const QList<EPubContext::FragmentEntry> &fragments)
{
    constexpr qint64 kMaxPages = 1'000'000;
    qint64 block = 0;
    qint64 page = 0;
    for (const EPubContext::FragmentEntry &entry : fragments) {
        if (entry.blockCount < 0 || entry.pageCount < 0 || entry.firstBlock != block
            || entry.firstPage != page)
            return false;
        block += entry.blockCount;
        page += entry.pageCount;
        if (page > kMaxPages)
            return false;
    }
    return true;
}

} // namespace

bool EPubContext::writeIndex(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<File> file = FileSystem::instance().openFile(path);
    if (!file || !file->open(File::Write)) {
        LOG_WARNING(lcEpubContext, "Failed to open '{}' for writing", path);
        return false;
    }
    QDataStream stream(file->device().get());
    stream << indexMagic() << kIndexVersion << m_pageSize.width() << m_pageSize.height()
           << m_layout.textScale << m_layout.margins << m_layout.lineHeight
           << qint32(m_layout.textAlignment) << m_layout.fontName;
    stream << qint32(m_toc.size());
    for (const TocEntry &entry : std::as_const(m_toc))
        stream << entry.title << entry.target << qint32(entry.page) << qint32(entry.level);
    stream << qint32(m_fragments.size());
    for (const FragmentEntry &entry : std::as_const(m_fragments))
        stream << entry.path << qint32(entry.firstBlock) << qint32(entry.blockCount)
               << qint32(entry.firstPage) << qint32(entry.pageCount);
    const bool written = stream.status() == QDataStream::Ok && file->flush() && file->close();
    if (!written)
        LOG_WARNING(lcEpubContext, "Failed to write index '{}'", path);
    else
        LOG_DEBUG(lcEpubContext, "Index '{}' written in {:.3f}ms", path,
                  timer.nsecsElapsed() / 1e6);
    return written;
}

bool EPubContext::loadIndex(const QString &path)
{
    m_anchorPages.clear();
    QElapsedTimer timer;
    timer.start();
    FileSystem &fs = FileSystem::instance();
    std::unique_ptr<File> file = fs.openFile(path);
    if (!file || !file->open(File::Read)) {
        if (fs.exists(path))
            LOG_WARNING(lcEpubContext, "Failed to open '{}' for reading", path);
        return false;
    }
    QDataStream stream(file->device().get());
    QString magic;
    qint32 version = 0;
    stream >> magic >> version;
    if (magic != indexMagic()) {
        LOG_WARNING(lcEpubContext, "Invalid epub index file '{}'", path);
        return false;
    }
    if (version != kIndexVersion) {
        LOG_WARNING(lcEpubContext, "Invalid version={} in index '{}'", version, path);
        return false;
    }
    double width = 0;
    double height = 0;
    stream >> width >> height;
    if (!sameLength(width, m_pageSize.width()) || !sameLength(height, m_pageSize.height())) {
        LOG_DEBUG(lcEpubContext,
                  "Page size mismatch in index '{}': stored={:.0f}x{:.0f} "
                  "current={:.0f}x{:.0f}. Invalidating index for re-pagination.",
                  path, width, height, m_pageSize.width(), m_pageSize.height());
        return false;
    }
    qint32 alignment = 0;
    stream >> m_layout.textScale >> m_layout.margins >> m_layout.lineHeight >> alignment
        >> m_layout.fontName;
    m_layout.textAlignment = alignment;
    qint32 tocCount = 0;
    stream >> tocCount;
    // A record cut short reads as a premature end too, not as a record of zeros.
    for (qint32 i = 0; i < tocCount; ++i) {
        if (stream.atEnd() || stream.status() != QDataStream::Ok) {
            LOG_WARNING(lcEpubContext, "Premature end in epub index '{}' (in toc)", path);
            return false;
        }
        TocEntry entry;
        qint32 page = 0;
        qint32 level = 0;
        stream >> entry.title >> entry.target >> page >> level;
        if (stream.status() != QDataStream::Ok) {
            LOG_WARNING(lcEpubContext, "Premature end in epub index '{}' (in toc)", path);
            return false;
        }
        entry.page = page;
        entry.level = level;
        m_toc.append(entry);
    }
    qint32 fragmentCount = 0;
    stream >> fragmentCount;
    QList<FragmentEntry> fragments;
    for (qint32 i = 0; i < fragmentCount; ++i) {
        if (stream.atEnd()) {
            LOG_WARNING(lcEpubContext, "Premature end in epub index '{}' (in fragments)", path);
            return false;
        }
        FragmentEntry entry;
        qint32 values[4] = {};
        stream >> entry.path >> values[0] >> values[1] >> values[2] >> values[3];
        if (stream.status() != QDataStream::Ok) {
            LOG_WARNING(lcEpubContext, "Premature end in epub index '{}' (in fragments)", path);
            return false;
        }
        entry.firstBlock = values[0];
        entry.blockCount = values[1];
        entry.firstPage = values[2];
        entry.pageCount = values[3];
        fragments.append(entry);
    }
    if (!consistentFragments(fragments)) {
        LOG_WARNING(lcEpubContext, "Inconsistent fragments in epub index '{}'", path);
        return false;
    }
    m_fragments = fragments;
    LOG_DEBUG(lcEpubContext, "Index '{}' read in {:.3f}ms, {} fragments", path,
              timer.nsecsElapsed() / 1e6, m_fragments.size());
    return true;
}
