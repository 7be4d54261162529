#pragma once

// Reading a device up to a bound that is far above what it usually holds (a book's largest
// file, an upload's whole body). QIODevice::read(maxSize) sets aside maxSize bytes before it
// reads, whatever the device holds, and the array it returns keeps them: each file of a few
// kilobytes read under a bound of 64 MiB had 64 MiB reserved, and each piece of an upload that
// arrived reserved what was left of the whole body.

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

namespace pefs {

// What the device gives now, at most maxSize bytes, as QIODevice::read(maxSize) does, with
// room for what was read alone: a device that knows its size is read in one piece, and
// whatever else it gives after that in small ones.
inline QByteArray readUpTo(QIODevice &device, qint64 maxSize)
{
    qint64 first = qint64(64) << 10;
    if (!device.isSequential())
        first = std::max<qint64>(device.size() - device.pos(), 0) + 1;
    first = std::min(std::max(first, device.bytesAvailable()), maxSize);
    QByteArray bytes(qsizetype(std::max<qint64>(first, 0)), Qt::Uninitialized);
    const qint64 count = first > 0 ? device.read(bytes.data(), first) : 0;
    bytes.resize(qsizetype(std::max<qint64>(count, 0)));
    if (count < first)
        return bytes;
    char piece[16384];
    while (bytes.size() < maxSize) {
        const qint64 more
            = device.read(piece, std::min<qint64>(sizeof piece, maxSize - bytes.size()));
        if (more <= 0)
            break;
        bytes.append(piece, qsizetype(more));
    }
    return bytes;
}

} // namespace pefs
