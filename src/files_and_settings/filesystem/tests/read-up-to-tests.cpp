// A bounded read gives what QIODevice::read gives, and holds no more room than it read.

#include "filesystem/read-up-to.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A device such as a socket: it gives what has arrived, a few bytes at each read.
class Trickle : public QIODevice
{
public:
    // The constructor has to stay non-explicit, because the test fills its array of trickles from
    // plain braces.
    Trickle(QByteArray bytes, qint64 step) : m_bytes(std::move(bytes)), m_step(step)
    {
        // Without a buffer in QIODevice, each request reaches readData instead of being served
        // from bytes read ahead.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // As a sequential device it has no total size to offer, so the reader cannot reserve the right
    // room beforehand.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The smallest of three wins: what the caller has room for, one step, and what is left. At
        // the end this is 0, not an error.
        const qint64 count = std::min({maxSize, m_step, qint64(m_bytes.size()) - m_at});
        std::copy_n(m_bytes.constData() + m_at, count, data);
        m_at += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_step;
    qint64 m_at = 0;
};

QByteArray pattern(qsizetype size)
{
    // The loop below sets every byte. The letters repeat every 26, so a read from byte 1000 begins
    // with 'm' (1000 % 26 = 12), and one that starts a few bytes off shows.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

TEST(ReadUpTo, GivesWhatAReadGivesWithRoomForItAlone)
{
    constexpr qint64 kBound = qint64(64) << 20;
    struct Row
    {
        const char *name;
        qsizetype size;
        qint64 start;
        qint64 bound;
        qint64 step; // 0: a buffer, which knows its size
    };
    const std::vector<Row> rows {
        {"a small file", 3000, 0, kBound, 0},
        {"the rest of a file", 3000, 1000, kBound, 0},
        {"a file at its end", 3000, 3000, kBound, 0},
        {"an empty file", 0, 0, kBound, 0},
        {"a file above the bound", 5000, 0, 4096, 0},
        {"a file of the bound", 4096, 0, 4096, 0},
        {"a trickle", 300000, 0, kBound, 1000},
        {"a trickle above the bound", 300000, 0, 100000, 7000},
        {"a trickle in one piece", 2000, 0, kBound, 1 << 20},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray bytes = pattern(row.size);
        // Twins: what Qt's read gives of one, the bounded read must give of the other.
        QByteArray copies[2] = {bytes, bytes};
        // A QBuffer works on the array it points to, so the copies are declared first and outlive
        // the buffers.
        QBuffer buffers[2] = {QBuffer(&copies[0]), QBuffer(&copies[1])};
        Trickle trickles[2] = {{bytes, row.step}, {bytes, row.step}};
        QByteArray results[2];
        for (int i = 0; i < 2; ++i) {
            QIODevice &device = row.step == 0 ? static_cast<QIODevice &>(buffers[i]) : trickles[i];
            if (row.step == 0) {
                ASSERT_TRUE(buffers[i].open(QIODevice::ReadOnly));
                ASSERT_TRUE(buffers[i].seek(row.start));
            }
            results[i] = i == 0 ? device.read(row.bound) : pefs::readUpTo(device, row.bound);
        }
        const QByteArray &read = results[1];
        EXPECT_EQ(read, results[0]);
        // Only the buffers are also held to bytes worked out here; for a trickle, Qt's own result
        // is the measure.
        if (row.step == 0) {
            EXPECT_EQ(read,
                      bytes.mid(row.start, std::min<qint64>(row.size - row.start, row.bound)));
        }
        // For 3000 bytes this allows 6000 + 65536 + 1 = 71537, far below the 64 MiB bound, so
        // reserving the whole bound up front fails.
        EXPECT_LE(read.capacity(), 2 * read.size() + (qsizetype(64) << 10) + 1);
    }
}

} // namespace
