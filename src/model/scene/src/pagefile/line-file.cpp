/*
 * Converts a single line to and from the bytes of a stroke file, and saves or loads those bytes
 * through FileSystem. encode and decode share one stream setup and must keep the same field order,
 * because the format has no field tags. decode checks the header and the point count first, reads
 * into local variables, and changes the caller's line only when everything has been read.
 */
#include "pagefile/line-file.h"

#include "items/scene-log.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QDataStream>

#include <algorithm>

namespace {

constexpr qint32 kLineFileVersion = 1;
// Written and compared as a format check only; a point in the file takes kStoredPointSize bytes,
// not this many.
constexpr qint8 kLinePointRecordSize = 14;

// The stream form of the string "LINE": its byte count, then big-endian UTF-16.
constexpr char kLineFileMagic[] = {0, 0, 0, 8, 0, 'L', 0, 'I', 0, 'N', 0, 'E'};

// Version, byte order and precision all affect the bytes, so a change here makes existing files
// unreadable.
void setUpLineFileStream(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_6_0);
    stream.setByteOrder(QDataStream::BigEndian);
    // Every floating value takes four bytes, the double thickness scale included.
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
}

} // namespace

namespace linefile {

QByteArray encode(const Line &line)
{
    const qsizetype count = std::min<qsizetype>(line.points.size(), kMaxPoints);
    QByteArray data;
    data.reserve(kHeaderSize + count * kStoredPointSize);
    QDataStream out(&data, QIODevice::WriteOnly);
    setUpLineFileStream(out);
    out << QStringLiteral("LINE") << kLineFileVersion << kLinePointRecordSize
        << static_cast<qint32>(line.tool()) << static_cast<qint32>(line.color)
        << line.thicknessScale() << line.startingLength << static_cast<qint32>(count);
    for (qsizetype i = 0; i < count; ++i)
        out << line.points[i];
    return data;
}

bool decode(const QByteArray &data, Line &line, QStringView source)
{
    if (data.size() < kHeaderSize
        || !data.startsWith(QByteArrayView(kLineFileMagic, sizeof(kLineFileMagic))))
        return false;
    QDataStream in(data);
    setUpLineFileStream(in);
    // The magic was compared as raw bytes above, so the stream only has to step over it.
    in.skipRawData(sizeof(kLineFileMagic));
    qint32 version = 0;
    qint8 recordSize = 0;
    in >> version >> recordSize;
    if (version != kLineFileVersion || recordSize != kLinePointRecordSize)
        return false;

    qint32 tool = 0;
    qint32 color = 0;
    float thicknessScale = 0;
    float startingLength = 0;
    qint32 count = 0;
    in >> tool >> color >> thicknessScale >> startingLength >> count;
    // The count is the only length the format has: check it against what follows before
    // reserving anything for it.
    const qint64 fits
        = std::min<qint64>((data.size() - kHeaderSize) / kStoredPointSize, kMaxPoints);
    // With 90 bytes of data, 53 follow the header and room is left for 2 points: a count of 3 is
    // refused, while a count of 2 passes and the 5 spare bytes are ignored.
    if (count < 0 || count > fits) {
        LOG_WARNING(lcScene, "Damaged line file {}: {} points, but room for at most {}", source,
                    count, fits);
        return false;
    }

    QList<LinePoint> points;
    points.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        LinePoint point;
        in >> point;
        points.append(point);
    }
    // A stream that runs out keeps its error status, so one test after the loop covers all the
    // reads above.
    if (in.status() != QDataStream::Ok)
        return false;

    line.setTool(static_cast<Line::Tool>(tool));
    line.color = static_cast<Line::Color>(color);
    line.setThicknessScale(thicknessScale);
    line.startingLength = startingLength;
    line.points = std::move(points);
    line.invalidateBoundingRect();
    return true;
}

// A line that is too long is cut, with a warning, and still counts as saved: true means only that
// the file was replaced.
bool saveToFile(const Line &line, const QString &path)
{
    if (line.points.size() > kMaxPoints)
        LOG_WARNING(lcScene, "Line of {} points saved to {} with its first {} only",
                    line.points.size(), path, kMaxPoints);
    return FileSystem::instance().durableReplace(path, encode(line), {})
        == pefs::ReplaceResult::Replaced;
}

bool loadFromFile(Line &line, const QString &path)
{
    // An empty result needs no test of its own, since decode refuses anything shorter than the
    // header.
    const QByteArray data = FileSystem::instance().readFile(path, FileSystem::MaxReadSize);
    return decode(data, line, path);
}

} // namespace linefile
