/*
 * Converts a document's single legacy lines file into one page file per page. convertLegacyLines
 * tries the file, then its .tmp and .backup siblings, through convertLinesFile, which takes a
 * lock, has readLegacyLinesFile write the pages into a work directory, and renames that to the
 * document's directory only when every page has been stored. readLegacyLinesFile recognises two
 * forms by their header and passes each page to readLegacyPage, which fills a Scene through a
 * LegacyReader. A failure at any step leaves the legacy files in place.
 */
#include "worker/page/legacydocument.h"

#include "worker/page/pageio.h"

#include "page-log.h"

#include "scene/model/linebuilder.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/pagefile/legacypage.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

constexpr int kMaxLegacyPages = 5000;
// Both headers are 43 characters long, the second padded with spaces, and are compared over
// exactly 43 bytes, so the terminating zero of the literals takes no part. Changing the padding
// would stop the match.
constexpr char kSelectionsHeader[] = "Corvantine lines with selections and layers";
constexpr char kVersion2Header[] = "Corvantine .lines file, version=2          ";

// Reads little-endian values in sequence. It keeps only a reference, so the File must outlive it.
// Bytes consumed by a short read are not given back, so callers give up on the file after a
// failure.
class LegacyReader
{
public:
    explicit LegacyReader(File &file) : m_file(file) { }

    bool readBytes(void *target, qint64 size)
    {
        return m_file.read(static_cast<char *>(target), size) == size;
    }
    std::optional<quint32> readUInt()
    {
        quint32 value = 0;
        if (!readBytes(&value, sizeof value))
            return std::nullopt;
        return qFromLittleEndian(value);
    }
    std::optional<double> readDouble()
    {
        // Read as an integer so that the byte order can be corrected before the bits become a
        // double; memcpy copies them without breaking the aliasing rules.
        quint64 bits = 0;
        if (!readBytes(&bits, sizeof bits))
            return std::nullopt;
        bits = qFromLittleEndian(bits);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool readFloats(std::vector<float> &values, std::size_t count)
    {
        values.resize(count);
        if (!readBytes(values.data(), static_cast<qint64>(count * sizeof(float))))
            return false;
        for (float &value : values) {
            quint32 bits;
            std::memcpy(&bits, &value, sizeof bits);
            bits = qFromLittleEndian(bits);
            std::memcpy(&value, &bits, sizeof value);
        }
        return true;
    }

private:
    File &m_file;
};

// One page of the legacy file, read into the layers of a scene; false on any invalid
// count or short read.
bool readLegacyPage(LegacyReader &reader, int form, Scene &scene, std::int64_t &points)
{
    // The counts of layers, lines and points are each checked before use, so a damaged file cannot
    // ask for an enormous allocation.
    const std::optional<quint32> layerCount = reader.readUInt();
    if (!layerCount || *layerCount > quint32(scenefile::legacyMaxLayers)) {
        LOG_WARNING(lcLegacyDocument, "Invalid number of layers {}", layerCount.value_or(0));
        return false;
    }
    QList<QList<SceneItemPtr>> layers(static_cast<qsizetype>(*layerCount));
    std::vector<float> values;
    for (auto &layer : layers) {
        const std::optional<quint32> lineCount = reader.readUInt();
        if (!lineCount || *lineCount > quint32(scenefile::legacyMaxLinesPerLayer)) {
            LOG_WARNING(lcLegacyDocument, "Invalid number of lines");
            return false;
        }
        for (quint32 l = 0; l < *lineCount; ++l) {
            const std::optional<quint32> tool = reader.readUInt();
            const std::optional<quint32> color = reader.readUInt();
            const std::optional<double> thickness = reader.readDouble();
            const std::optional<quint32> count = reader.readUInt();
            if (!tool || !color || !thickness || !count)
                return false;
            if (*count > quint32(scenefile::legacyMaxPointsPerLine)) {
                LOG_WARNING(lcLegacyDocument, "Invalid number of points {}", *count);
                return false;
            }
            // The limit is exclusive: with the total 10 points below it, a line of 9 passes and
            // one of 10 fails the page.
            if (points + *count >= scenefile::legacyPointLimit) {
                LOG_WARNING(lcLegacyDocument, "Too many points in total");
                return false;
            }
            LineBuilder builder(static_cast<Line::Tool>(*tool), static_cast<Line::Color>(*color),
                                static_cast<float>(*thickness), 0xff000000u);
            // Form 1 stores five floats a point, pen samples that LineBuilder turns into line
            // points; form 2 stores six, which are the line points themselves. Three points take
            // 15 floats (60 bytes) in the first and 18 floats (72 bytes) in the second. A wrong
            // stride would misplace everything read afterwards.
            if (form == 1) {
                if (!reader.readFloats(values, std::size_t(*count) * 5))
                    return false;
                for (quint32 p = 0; p < *count; ++p) {
                    const float *v = values.data() + p * 5;
                    builder.addPoint(PenSample {v[0], v[1], v[2], v[3], v[4]}, 1.0f, true, true,
                                     0.0f);
                }
            } else {
                if (!reader.readFloats(values, std::size_t(*count) * 6))
                    return false;
                // An empty line adds no item in this form; in form 1 it is still appended.
                if (*count == 0)
                    continue;
                QList<LinePoint> converted;
                converted.reserve(*count);
                for (quint32 p = 0; p < *count; ++p) {
                    const float *v = values.data() + p * 6;
                    LinePoint point;
                    point.x = v[0];
                    point.y = v[1];
                    point.speed = LinePoint::quarterUnits(v[2]);
                    point.dir = LinePoint::directionUnits(v[3]);
                    point.width = LinePoint::quarterUnits(v[4]);
                    point.press = LinePoint::unitFraction(v[5]);
                    converted.append(point);
                }
                builder.setPoints(converted);
            }
            layer.append(std::make_shared<SceneLineItem>(builder.line()));
            points += *count;
        }
    }
    // The scene is touched only now, after all layers have been read, so a short or invalid page
    // leaves it unchanged. With a layer count of 0 only ensureLayer acts.
    scene.ensureLayer();
    for (qsizetype i = 0; i < layers.size(); ++i) {
        crdt::Id layerId = scene.layerIdAt(static_cast<int>(i));
        // A default Id means that the scene has no layer at this position yet.
        if (layerId == crdt::Id())
            layerId = scene.tree().addNode(SceneTree::rootId, QString(), static_cast<int>(i));
        if (const auto node = scene.tree().findNode(layerId))
            node->appendItems(layers.at(i));
    }
    return true;
}

// Leftover .tmp and .backup files count as well as finished pages: a directory with only
// 0.qz.backup still holds content that a conversion must not replace.
bool holdsPageFiles(const QString &directory)
{
    const QStringList names = FileSystem::instance().entryList(
        directory,
        {QStringLiteral("*.qz"), QStringLiteral("*.qz.tmp"), QStringLiteral("*.qz.backup")},
        FileSystem::Files);
    return !names.isEmpty();
}

} // namespace

bool LegacyDocument::hasLegacyLines() const
{
    return FileSystem::instance().exists(m_files.legacyLinesPath());
}

// True means that nothing is left to do: there is no legacy file, a candidate was converted, or
// the document already has page files. The siblings are tried only when the main file exists but
// could not be converted.
bool LegacyDocument::convertLegacyLines()
{
    if (!hasLegacyLines())
        return true;
    LOG_DEBUG(lcLegacyDocument, "We have the old lines file, attempting to load legacy lines");
    const QString path = m_files.legacyLinesPath();
    if (convertLinesFile(path)) {
        LOG_DEBUG(lcLegacyDocument, "Converted normal legacy line file");
        return true;
    }
    if (convertLinesFile(path + QStringLiteral(".tmp"))) {
        LOG_DEBUG(lcLegacyDocument, "Converted temp legacy line file");
        return true;
    }
    if (convertLinesFile(path + QStringLiteral(".backup"))) {
        LOG_DEBUG(lcLegacyDocument, "Converted backup legacy line file");
        return true;
    }
    LOG_WARNING(lcLegacyDocument, "Unable to load legacy lines");
    return false;
}

bool LegacyDocument::convertLinesFile(const QString &candidate)
{
    FileSystem &fs = FileSystem::instance();
    if (!fs.exists(candidate)) {
        LOG_DEBUG(lcLegacyDocument, "{} does not exist, can't convert", candidate);
        return false;
    }
    FileLocker locker(candidate + QStringLiteral(".lock"));
    bool locked = locker.try_lock_for(std::chrono::milliseconds(10));
    // The first try and up to 100 more, each waiting at most 10 ms, bound the wait for another
    // holder to about a second (101 x 10 ms = 1.01 s).
    for (int attempt = 0; !locked && attempt < 100; ++attempt)
        locked = locker.try_lock_for(std::chrono::milliseconds(10));
    if (!locked) {
        LOG_WARNING(lcLegacyDocument, "Unable to lock line file for loading");
        return false;
    }
    const QString documentPath = m_files.documentPath();
    // Pages written since (by this program, or synced from another device) are the
    // document's current content: an old lines file that turns up again never replaces
    // them. Both stay, and the page files are what the document shows.
    if (holdsPageFiles(documentPath)) {
        LOG_WARNING(lcLegacyDocument,
                    "{} already has page files; its legacy lines are kept beside them",
                    m_files.id().toString());
        return true;
    }
    const QString workDirectory = m_files.documentFilePrefix() + QStringLiteral(".tmp/");
    // Pages of an earlier attempt would be moved along with the new ones: if it stored 0.qz to
    // 9.qz and this candidate has 3 pages, 3.qz to 9.qz would turn up as pages of the document.
    if (fs.exists(workDirectory)) {
        LOG_DEBUG(lcLegacyDocument,
                  "Have already tried to convert lines files, removing earlier attempt");
        if (!fs.remove(workDirectory)) {
            LOG_WARNING(lcLegacyDocument,
                        "Unable to remove earlier attempt at converting lines files");
            return false;
        }
    }
    if (!readLegacyLinesFile(candidate, workDirectory)) {
        LOG_WARNING(lcLegacyDocument, "Failed to read legacy lines");
        return false;
    }
    // Only a directory without page files gets this far. It is removed to make room for the
    // rename, and only after the reading has succeeded, so an unreadable candidate does not cost
    // the document its directory.
    if (fs.exists(documentPath)) {
        LOG_DEBUG(lcLegacyDocument, "Have new lines dir, deleting so we can convert again");
        if (!fs.remove(documentPath)) {
            LOG_WARNING(lcLegacyDocument, "Failed to remove the new lines dir");
            return false;
        }
    }
    if (!fs.rename(workDirectory, documentPath)) {
        LOG_WARNING(lcLegacyDocument,
                    "Failed to move new lines temporary directory to proper path");
        LOG_WARNING(lcLegacyDocument, "{} to {}", workDirectory, documentPath);
        (void)fs.remove(workDirectory);
        return false;
    }
    LOG_DEBUG(lcLegacyDocument, "Moved converted lines to correct path");
    // The legacy files go last, since the rename can still fail. All three are removed, whichever
    // was converted. If they are kept, the next call finds the new page files and returns true
    // without converting again.
    if (removeLegacyFiles) {
        const QString path = m_files.legacyLinesPath();
        (void)fs.remove(path);
        (void)fs.remove(path + QStringLiteral(".tmp"));
        (void)fs.remove(path + QStringLiteral(".backup"));
    }
    return true;
}

// On failure the work directory may already hold some pages; nothing here removes it, and
// convertLinesFile clears it before it reads another candidate.
bool LegacyDocument::readLegacyLinesFile(const QString &candidate, const QString &workDirectory)
{
    FileSystem &fs = FileSystem::instance();
    if (!fs.mkpath(workDirectory)) {
        LOG_WARNING(lcLegacyDocument, "Failed to create output folder path");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    if (!fs.exists(candidate)) {
        LOG_DEBUG(lcLegacyDocument, "No lines for document");
        return false;
    }
    const std::unique_ptr<File> file = fs.openFile(candidate);
    if (!file->open(File::Read | File::Binary)) {
        LOG_WARNING(lcLegacyDocument, "Unable to open {} for reading", candidate);
        return false;
    }
    char header[43];
    LegacyReader reader(*file);
    if (!reader.readBytes(header, sizeof header)) {
        LOG_WARNING(lcLegacyDocument, "Invalid header in line file {}", candidate);
        return false;
    }
    int form = 0;
    if (std::memcmp(header, kSelectionsHeader, sizeof header) == 0)
        form = 1;
    else if (std::memcmp(header, kVersion2Header, sizeof header) == 0)
        form = 2;
    if (form == 0) {
        LOG_WARNING(lcLegacyDocument, "Invalid header in line file {}", candidate);
        return false;
    }
    const std::optional<quint32> pageCount = reader.readUInt();
    if (!pageCount || *pageCount > quint32(kMaxLegacyPages)) {
        LOG_WARNING(lcLegacyDocument, "Invalid file, too many pages");
        return false;
    }
    std::int64_t points = 0;
    for (quint32 index = 0; index < *pageCount; ++index) {
        Page page;
        // Page::scene() asserts that this thread holds the page. The page lives on the stack, so
        // the shared pointer gets a deleter that does nothing, and the lock, declared after the
        // page, is released before the page is destroyed.
        const LockedPage held(std::shared_ptr<Page>(&page, [](Page *) {}));
        const QString pageId = QString::number(index);
        page.ensureScene(m_files, pageId);
        // The point limit applies to each page by itself, so the count starts again.
        points = 0;
        if (!readLegacyPage(reader, form, page.scene(), points))
            return false;
        page.setStatus({Page::StatusCode::Ready, {}});
        const QString path = QStringLiteral("%1/%2.qz").arg(workDirectory, pageId);
        if (PageIO::storeLines(page, path, 5) != LinesWriteResult::Written) {
            LOG_WARNING(lcLegacyDocument, "Failed to store new lines file");
            return false;
        }
        LOG_DEBUG(lcLegacyDocument, "Stored new lines to {}", path);
    }
    LOG_DEBUG(lcLegacyDocument, "Lines read from fast binary in {} ms", timer.elapsed());
    LOG_DEBUG(lcLegacyDocument, "Read {} points", points);
    return true;
}
