/*
 * Checks the rules of the tagged readers, running most tests over both a memory block and a device
 * so that the two cannot drift apart. A getter looks for one field index: it decodes the field if
 * it comes next, and otherwise leaves position and value alone. A limit of 0 means no limit, and
 * other limits are absolute end positions that nested blocks must respect. Missing bytes read as
 * zero at level 1, whereas malformed structure throws and leaves level 3 with the message. The
 * last tests cover failing devices and the reusable buffer reader.
 */
#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <memory>
#include <stdexcept>

using namespace taggedtest;
using serialization::DeviceReader;
using serialization::MemoryReader;

namespace {

// The same bytes behind either source, so every reader rule is checked on both.
template<typename R>
struct ReaderOver;

// The reader points into the bytes held here, so data must be declared before it: members are
// initialised in that order, and the reader takes its pointer from data.
template<>
struct ReaderOver<MemoryReader>
{
    explicit ReaderOver(const QByteArray &bytes)
        : data(bytes), reader(data.constData(), static_cast<std::uint32_t>(data.size()))
    { }
    QByteArray data;
    MemoryReader reader;
};

// The device lives on the heap so that its address stays the same for the reader. The reader is
// declared after it and is therefore destroyed first.
template<>
struct ReaderOver<DeviceReader>
{
    explicit ReaderOver(const QByteArray &bytes)
        : device(std::make_unique<QBuffer>()), reader(nullptr)
    {
        // QBuffer ignores setData while it is open, so the bytes go in first, and the reader is
        // attached only once the device can be read.
        device->setData(bytes);
        device->open(QIODevice::ReadOnly);
        reader = DeviceReader(device.get());
    }
    std::unique_ptr<QBuffer> device;
    DeviceReader reader;
};

template<typename R>
class TaggedReader : public ::testing::Test
{ };

using Readers = ::testing::Types<MemoryReader, DeviceReader>;
// Each TYPED_TEST of this suite is built and run once for either reader type.
TYPED_TEST_SUITE(TaggedReader, Readers);

// Index 0 reads nothing, even with no limit set. With position and limit both at 1 the getter also
// returns at once. The start value -1 shows that the output was not touched.
TYPED_TEST(TaggedReader, GetterSkipsIndexZeroAndStopsAtTheLimit)
{
    ReaderOver<TypeParam> over(bytes({0x14, 0x05, 0x00, 0x00, 0x00}));
    auto &reader = over.reader;
    std::int32_t value = -1;
    reader.getField(0, value, 0);
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_EQ(value, -1);

    reader.seek(1);
    reader.getField(1, value, 1);
    EXPECT_EQ(reader.position(), 1u) << "a getter at its limit reads no tag";
    EXPECT_EQ(value, -1);
}

// The getter for field 1 reads the tag 24, sees index 2 and goes back to position 0. Without that
// step back the second getter would start in the middle of the field.
TYPED_TEST(TaggedReader, FieldOfHigherIndexWaitsForItsOwnGetter)
{
    ReaderOver<TypeParam> over(bytes({0x24, 0x07, 0x00, 0x00, 0x00}));
    auto &reader = over.reader;
    std::int32_t first = -1;
    std::int32_t second = -1;
    reader.getField(1, first, 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(reader.position(), 0u);
    reader.getField(2, second, 0);
    EXPECT_EQ(second, 7);
}

// Fields are expected in rising order. When the getter for the name meets index 1 again, it does
// not skip ahead, so the 13 bytes from position 5 on, the name among them, become unknown bytes.
TYPED_TEST(TaggedReader, FieldOfLowerIndexHidesTheRestAsUnknownBytes)
{
    // value 5, then a field of index 1 again, then the name: the name is never reached.
    const QByteArray data = bytes({0x14, 0x05, 0x00, 0x00, 0x00, 0x14, 0x06, 0x00, 0x00, 0x00, 0x2C,
                                   0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x41});
    ReaderOver<TypeParam> over(data);
    Element element;
    serialization::Codec<Element>::read(over.reader, element,
                                        static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(element.value, 5);
    EXPECT_TRUE(element.name.isEmpty());
    EXPECT_EQ(hex(QByteArray(reinterpret_cast<const char *>(element.unknown.data()),
                             static_cast<qsizetype>(element.unknown.size()))),
              hex(data.mid(5)));

    // Written back, the unknown bytes follow the known fields unchanged.
    EXPECT_EQ(hex(writeMemory([&](auto &w) { serialization::Codec<Element>::write(w, element); })),
              hex(data));
}

struct FailureRow
{
    const char *name;
    QByteArray data;
    std::uint32_t limit;
    std::string message;
};

TYPED_TEST(TaggedReader, MalformedRecordsFailWithTheirMessage)
{
    // The third row in numbers: the list has 11 bytes from position 5 and so stops at 16. Its
    // element claims 6 bytes from position 11 and would end at 17. In the last row the id ends at
    // 3, one past its limit of 2.
    const std::vector<FailureRow> rows = {
        {"fixed-width code where a sub-block is required", bytes({0x24, 0x01, 0x00, 0x00, 0x00}), 0,
         "Serialization type (4) does not match actual type (12) at position 1"},
        {"sub-block one byte past the limit",
         bytes({0x2C, 0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x41}), 7,
         "Extracting length (3) at position (5) exceeds the limit (7)"},
        {"list element running past the list",
         bytes({0x3C, 0x0B, 0x00, 0x00, 0x00, 0x01, 0x0C, 0x06, 0x00, 0x00, 0x00, 0x14, 0x01, 0x00,
                0x00, 0x00, 0x00}),
         0, "Reading length 6 from position 11 will go over expected stop at position 16"},
        {"id running past its limit", bytes({0x5F, 0x01, 0x05}), 2,
         "Read caused an overflow. Expected to stop at position 2 but real position is 3"},
    };
    for (const FailureRow &row : rows) {
        SCOPED_TRACE(row.name);
        ReaderOver<TypeParam> over(row.data);
        // Field 2 a string, field 3 a list of elements, field 5 an id.
        Element element;
        std::vector<Element> list;
        crdt::Id id;
        // The getters are chained in index order. Those whose field is absent do nothing, so a row
        // reaches the getter it is meant for, and the exception skips the rest.
        const std::string failure = failureOf([&] {
            over.reader.getField(2, element.name, row.limit)
                .getField(3, list, row.limit)
                .getField(5, id, row.limit);
        });
        EXPECT_EQ(failure, row.message);
        EXPECT_EQ(over.reader.level(), 3);
        EXPECT_EQ(over.reader.errorText(), row.message);
    }
}

// The limit is an end position that may be reached but not passed: five bytes of tag and length
// plus three of content end at 8. With a limit of 7 the same bytes fail in the table above.
TYPED_TEST(TaggedReader, SubBlockEndingExactlyAtTheLimitIsRead)
{
    const QByteArray data = bytes({0x2C, 0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x41});
    ReaderOver<TypeParam> over(data);
    Element element;
    serialization::Codec<Element>::read(over.reader, element, 8);
    EXPECT_EQ(element.name, QStringLiteral("A"));
    EXPECT_EQ(over.reader.level(), 0);
}

// A point is read as two 64-bit floats, 16 bytes, whatever length the block states. The data
// really holds 16 bytes, so it is the comparison with the stated end, 5 + 8 = 13, that fails and
// not the read.
TYPED_TEST(TaggedReader, PointPairShorterThanSixteenBytesOverflows)
{
    QByteArray data = bytes({0x6C, 0x08, 0x00, 0x00, 0x00});
    data.append(QByteArray(16, '\0'));
    ReaderOver<TypeParam> over(data);
    QPointF point;
    EXPECT_EQ(failureOf([&] { over.reader.getField(6, point, 0); }),
              "Read caused an overflow. Expected to stop at position 13 but real position is 21");
}

// The one byte that is present becomes the lowest byte of the value, which gives 1 and not 0. No
// exception is thrown, so a caller has to look at the level to notice the truncation.
TYPED_TEST(TaggedReader, ReadingPastTheEndGivesZerosAndLevelOne)
{
    ReaderOver<TypeParam> over(bytes({0x34, 0x01}));
    auto &reader = over.reader;
    std::uint32_t value = 99;
    // The field's tag is there, its four bytes are not: what is missing reads as 0.
    const std::string failure = failureOf([&] { reader.getField(3, value, 0); });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(reader.level(), 1);
    EXPECT_EQ(reader.getVarUInt64(), 0u);
    EXPECT_EQ(reader.getFixed(4), 0u);

    // At the end every field is absent.
    Sample sample;
    // An absent field keeps the value the object had, here 42.
    sample.number = 42;
    serialization::Codec<Sample>::read(reader, sample, 0);
    EXPECT_EQ(sample.number, 42u);
}

// The counter is held in 48 bits, so 2^48 is the first value that does not fit. The id c starts as
// 5:5 to show that it is replaced by the null id and not just left alone.
TYPED_TEST(TaggedReader, IdsPassTheAuthorConversion)
{
    // 3:9 as field 1, 4:9 as field 2, a counter of 2^48 as field 3.
    const QByteArray data = bytes(
        {0x1F, 0x03, 0x09, 0x2F, 0x04, 0x09, 0x3F, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x40});
    {
        ReaderOver<TypeParam> plain(data);
        crdt::Id a, b, c(5, 5);
        plain.reader.getField(1, a, 0).getField(2, b, 0).getField(3, c, 0);
        EXPECT_EQ(a, crdt::Id(3, 9));
        EXPECT_EQ(b, crdt::Id(4, 9));
        EXPECT_EQ(c, crdt::Id()) << "a counter past 48 bits is the null id";
    }
    ReaderOver<TypeParam> converted(data);
    const std::unordered_map<std::uint16_t, std::uint16_t> authors = {{3, 7}};
    // The conversion has to be added before the ids are read, since it is applied while they are
    // decoded.
    converted.reader.conversions().addConversion(
        serialization::Conversions::idKey(),
        std::function<serialization::AuthorConversion>(
            [authors](std::uint16_t author) -> std::uint16_t {
                const auto it = authors.find(author);
                // An author missing from the table becomes 0, while the counter is kept: 4:9 turns
                // into 0:9.
                return it == authors.end() ? 0 : it->second;
            }));
    crdt::Id a, b;
    converted.reader.getField(1, a, 0).getField(2, b, 0);
    EXPECT_EQ(a, crdt::Id(7, 9));
    EXPECT_EQ(b, crdt::Id(0, 9));
}

// Both entries have the key 1:2. The second holds 2.0 and no timestamp; it is still decoded, so
// that the position moves past it, but its value is dropped.
TYPED_TEST(TaggedReader, MapKeepsTheFirstEntryOfAKey)
{
    taggedtest::Sample sample;
    const QByteArray data = bytes({0x8C, 0x01, 0x13, 0x00, 0x00, 0x00, // registers, 19 bytes
                                   0x02, // two entries
                                   0x01, 0x02, 0x1F, 0x01, 0x01, 0x24, 0x00, 0x00, 0x80,
                                   0x3F, 0x01, 0x02, 0x24, 0x00, 0x00, 0x00, 0x40});
    ReaderOver<TypeParam> over(data);
    over.reader.getField(8, sample.registers, 0);
    ASSERT_EQ(sample.registers.size(), 1u);
    EXPECT_EQ(sample.registers.at(crdt::Id(1, 2)).value, 1.0f);
    EXPECT_EQ(sample.registers.at(crdt::Id(1, 2)).timestamp, crdt::Id(1, 1));
    EXPECT_EQ(over.reader.position(), static_cast<std::uint32_t>(data.size()));
}

// An element normally has the tag 0C. Only the low four bits are compared, so 1C with the same
// code 12 is read in the same way.
TYPED_TEST(TaggedReader, ListElementsAreCheckedByTypeCodeOnly)
{
    // The second element's tag 1C has index 1: accepted.
    const QByteArray data
        = bytes({0x7C, 0x15, 0x00, 0x00, 0x00, 0x02, 0x0C, 0x05, 0x00, 0x00, 0x00, 0x14, 0x01,
                 0x00, 0x00, 0x00, 0x1C, 0x05, 0x00, 0x00, 0x00, 0x14, 0x02, 0x00, 0x00, 0x00});
    ReaderOver<TypeParam> over(data);
    std::vector<Element> elements;
    over.reader.getField(7, elements, 0);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].value, 1);
    EXPECT_EQ(elements[1].value, 2);
}

struct CountRow
{
    const char *name;
    QByteArray data;
    std::string message;
};

// Counts and lengths in the data are checked against the bytes that are there before
// anything is sized or looped over.
TYPED_TEST(TaggedReader, CountsBeyondTheRemainingBytesFail)
{
    // A list element needs at least five bytes for its tag and length, so two cannot fit in the 5
    // bytes left. For maps the check is repeated as entries are used up: after the first of two,
    // the count is down to 1 with 0 bytes left. In the skipped string, 65535 units of two bytes
    // make the length 131070.
    const std::vector<CountRow> rows = {
        {"list count of 2^32 - 1",
         bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x0C, 0x00, 0x00, 0x00, 0x00}),
         "List count 4294967295 at position 5 exceeds the 5 bytes that remain"},
        {"list count one more than the elements", bytes({0x02, 0x0C, 0x00, 0x00, 0x00, 0x00}),
         "List count 2 at position 1 exceeds the 5 bytes that remain"},
        {"map count of 2^64 - 1",
         bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x01, 0x02}),
         "Map count 18446744073709551615 at position 10 exceeds the 2 bytes that remain"},
        {"map entries running out before the count",
         bytes({0x02, 0x01, 0x02, 0x1F, 0x01, 0x01, 0x24, 0x00, 0x00, 0x80, 0x3F}),
         "Map count 1 at position 11 exceeds the 0 bytes that remain"},
        {"string of 2^40 bytes", bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x20, 0x01, 0x41}),
         "String length 1099511627776 at position 7 exceeds the 1 bytes that remain"},
        {"skipped string longer than the data", bytes({0xFF, 0xFF, 0x03, 0x02, 0x41}),
         "String length 131070 at position 4 exceeds the 1 bytes that remain"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CountRow &row = rows[i];
        SCOPED_TRACE(row.name);
        ReaderOver<TypeParam> over(row.data);
        auto &reader = over.reader;
        std::string failure;
        // The row number selects the kind of read: the first two rows are lists, the next two maps
        // and the rest strings. A new row has to be put in its group and these bounds moved with
        // it.
        if (i < 2) {
            std::vector<Element> elements;
            failure = failureOf([&] {
                reader.readList(0, [&](std::uint32_t end) {
                    // The vector grows by one as an element is reached and is never sized from the
                    // count in the data.
                    elements.emplace_back();
                    serialization::Codec<Element>::read(reader, elements.back(), end);
                });
            });
        } else if (i < 4) {
            std::unordered_map<crdt::Id, crdt::LwwRegister<float>> map;
            failure = failureOf([&] {
                reader.readMap(0, [&](crdt::Id key, std::uint32_t limit) {
                    serialization::Codec<crdt::LwwRegister<float>>::read(reader, map[key], limit);
                });
            });
        } else {
            QString text;
            failure = failureOf([&] { reader.getString(text); });
        }
        // Only the last line of the failure text is compared. If there is no line break, rfind
        // returns npos, and adding 1 makes that 0, so the whole text is used.
        EXPECT_EQ(failure.substr(failure.rfind('\n') + 1), row.message);
    }
}

// The length 0x7FFFFFF0 from position 5 still ends within 32 bits, so it is accepted. The byte 7A
// after the value is the only unknown one, and running out of data shows in the level.
TYPED_TEST(TaggedReader, SubBlockLengthPastTheDataReadsOnlyWhatIsThere)
{
    // No enclosing limit: the huge length is taken, but undecoded bytes are only those
    // present.
    const QByteArray data
        = bytes({0x4C, 0xF0, 0xFF, 0xFF, 0x7F, 0x14, 0x01, 0x00, 0x00, 0x00, 0x7A});
    ReaderOver<TypeParam> over(data);
    Element element;
    over.reader.getField(4, element, 0);
    EXPECT_EQ(element.value, 1);
    EXPECT_EQ(element.unknown, std::vector<std::uint8_t>({0x7A}));
    EXPECT_GE(over.reader.level(), 1);

    // A length that would end past 32 bits fails.
    ReaderOver<TypeParam> far(bytes({0x4C, 0xFF, 0xFF, 0xFF, 0xFF, 0x14}));
    // 5 + 0xFFFFFFFF would wrap round to 4 in 32 bits and look like an end before the start. It is
    // refused although no limit was given, and the 0 in the message is that missing limit.
    EXPECT_EQ(failureOf([&] { far.reader.getField(4, element, 0); }),
              "Extracting length (4294967295) at position (5) exceeds the limit (0)");
}

// The block ends where it starts, at position 5, so the element finds nothing to read. If the zero
// length were taken as no limit, the element would swallow the bytes of field 5 as its unknown
// tail.
TYPED_TEST(TaggedReader, EmptySubBlockIsReadAsEmptyContents)
{
    // An element stored with length 0 (never written), then field 5 of the enclosing record.
    const QByteArray data = bytes({0x4C, 0x00, 0x00, 0x00, 0x00, 0x5F, 0x01, 0x02});
    ReaderOver<TypeParam> over(data);
    Element element;
    crdt::Id id;
    over.reader.getField(4, element, 8).getField(5, id, 8);
    EXPECT_EQ(element, Element {});
    EXPECT_EQ(id, crdt::Id(1, 2));
}

// The skip must cover exactly three units of two bytes, or the next tag would be read from inside
// the text. The string keeps its old value, and the note does not raise the level.
TYPED_TEST(TaggedReader, UnhandledStringEncodingIsSkippedWithANote)
{
    // Encoding 2, count 3: six bytes skipped, then field 2 of the run.
    const QByteArray data
        = bytes({0x03, 0x02, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00, 0x24, 0x09, 0x00, 0x00, 0x00});
    ReaderOver<TypeParam> over(data);
    QString text = QStringLiteral("kept");
    std::int32_t format = 0;
    over.reader.getString(text, 0);
    over.reader.getField(2, format, 0);
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(format, 9);
    EXPECT_EQ(over.reader.errorText(), "Utf type 2 is not handled. Skip 6 bytes.");
    EXPECT_EQ(over.reader.level(), 0);
}

// The character's three bytes lie at offsets 8191 to 8193. Decoding the text in separate pieces of
// 8192 bytes would split it and damage the result.
TYPED_TEST(TaggedReader, LongUtf8StringIsDecodedWhole)
{
    // 8191 ASCII bytes, then a three-byte character across the 8192-byte boundary.
    const QString text = QString(8191, QLatin1Char('x')) + QChar(0x20AC) + QStringLiteral("end");
    const QByteArray data = writeMemory([&](auto &w) { w.putString(text); });
    ReaderOver<TypeParam> over(data);
    QString read;
    over.reader.getString(read, 0);
    EXPECT_EQ(read, text);
    EXPECT_EQ(over.reader.position(), static_cast<std::uint32_t>(data.size()));
}

// A device that fails on demand.
class FaultyDevice : public QBuffer
{
public:
    bool failRead = false;
    bool failPosition = false;
    bool failSeek = false;

    qint64 pos() const override { return failPosition ? -1 : QBuffer::pos(); }
    bool seek(qint64 position) override { return failSeek ? false : QBuffer::seek(position); }
    // While reads fail, the device must not claim to be at its end, or the failure could pass for
    // the normal end of the data.
    bool atEnd() const override { return failRead ? false : QBuffer::atEnd(); }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        return failRead ? -1 : QBuffer::readData(data, size);
    }
};

TEST(TaggedDeviceReader, DeviceFailuresFail)
{
    struct Row
    {
        const char *name;
        void (*arm)(FaultyDevice &);
        std::string message;
    };
    // Asking for field 1 when the data holds field 2 makes the reader go back to the tag at
    // position 1, which is where the third row lets the seek fail.
    const std::vector<Row> rows = {
        {"byte read fails", [](FaultyDevice &d) { d.failRead = true; },
         "Unable to get extra character at position 1"},
        {"position unknown", [](FaultyDevice &d) { d.failPosition = true; },
         "Fatal error in position"},
        {"seek back to an absent field fails", [](FaultyDevice &d) { d.failSeek = true; },
         "Failed to seek to position 1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FaultyDevice device;
        device.setData(bytes({0x00, 0x24, 0x01, 0x00, 0x00, 0x00}));
        device.open(QIODevice::ReadOnly);
        // Takes the leading 00 so that the reader starts at position 1 and the messages show a
        // position other than 0.
        device.getChar(nullptr);
        DeviceReader reader(&device);
        // The fault is switched on only after the reader has been created, so that it strikes
        // during the getter.
        row.arm(device);
        std::int32_t value = 0;
        EXPECT_EQ(failureOf([&] { reader.getField(1, value, 0); }), row.message);
        EXPECT_EQ(reader.level(), 3);
    }
}

// The reader owns a buffer that is reused between payloads. prepare sets how much of it counts as
// data and returns where to put the bytes, and the read then starts from the beginning.
TEST(TaggedBufferReader, PreparingAPayloadSizesTheReadableRangeAndResetsTheBuffer)
{
    serialization::BufferReader reader(4);
    EXPECT_EQ(reader.bufferCapacity(), 4u);

    char *payload = reader.prepare(2);
    payload[0] = 0x11;
    payload[1] = 0x07;
    std::uint8_t value = 0;
    // The tag 11 is field 1 with code 1, a single byte, and the limit of 2 is the payload size.
    reader.getField(1, value, 2);
    EXPECT_EQ(value, 7);
    // Past the payload there is nothing, although the buffer is larger.
    EXPECT_EQ(reader.peekExtra(), 0);
    EXPECT_EQ(reader.level(), 1);

    // A read from beyond the end marks level 2, which a grown buffer clears.
    reader.seek(5);
    char scratch[1];
    EXPECT_EQ(reader.read(scratch, 1), -1);
    EXPECT_EQ(reader.level(), 2);
    // Asking for more than the capacity gives a new buffer, so the pointer returned here must
    // replace the old one. Position and level start again from 0.
    payload = reader.prepare(8);
    EXPECT_EQ(reader.bufferCapacity(), 8u);
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_EQ(reader.level(), 0);
    EXPECT_EQ(std::count(payload, payload + 8, '\0'), 8) << "a new buffer is zeroed";
}

} // namespace
