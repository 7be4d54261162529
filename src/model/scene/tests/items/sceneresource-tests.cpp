/*
 * Runs the scene resource manager against an in-memory storage: which names it accepts, how it
 * loads, decodes and stores images, and how it keeps and merges their descriptions. A typical test
 * puts encoded bytes under a name, ties a UUID to that name with addImage and loads through a
 * CachedImage slot, which keeps the decoded image. Storage counters then show whether a call got
 * as far as the storage, and captured log messages show how a failure was reported. The merge
 * tests create managers of their own and pass a map of author UUIDs, which decides between equal
 * counters.
 */
#include "scene/items/sceneresourcemanager.h"

#include "items/sceneresource-test-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImageWriter>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

namespace {

using qztest::MemoryResourceIO;

const char *const resourceCategory = "qz.scene.resourcemanager";

QString pngName(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces) + QStringLiteral(".png");
}

// The default stamp is for tests in which the age of the name plays no part; tests that compare
// timestamps pass their own.
ImageDesc descNamed(const QString &name, crdt::Id stamp = crdt::Id(1, 11))
{
    ImageDesc desc;
    desc.name = {name, stamp};
    return desc;
}

class SceneResourceTest : public testing::Test
{
protected:
    SceneResourceTest()
    {
        auto io = std::make_unique<MemoryResourceIO>();
        // Taken before the move, because the manager owns the storage afterwards. The pointer is
        // good for as long as m_manager lives.
        m_io = io.get();
        // The page name is part of the warning about a refused resource name, so
        // RefusedNamesNeverReachTheStorage relies on this exact text.
        m_io->page = QStringLiteral("notebook/page-3");
        m_manager = std::make_unique<SceneResourceManager>(std::move(io));
    }

    MemoryResourceIO *m_io;
    std::unique_ptr<SceneResourceManager> m_manager;
};

TEST(SceneResourceNameTest, OnlyUuidWithAKnownImageSuffixIsAccepted)
{
    struct Row
    {
        const char *name;
        bool valid;
    };
    // Case does not matter, and a pair of braces around the UUID is accepted. Several refused rows
    // are one character away from a good name: a slash in place of the last digit, a g that is not
    // hexadecimal, a 0 where the first dash belongs, or one brace without its partner.
    const std::vector<Row> rows = {
        {"5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f.png", true},
        {"5F2B0D1E-8C3A-4B7E-9D10-2A3B4C5D6E7F.JPG", true},
        {"{5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f}.jpeg", true},
        {"5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f.svg", false},
        {"5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f", false},
        {"5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f.", false},
        {"5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f.png.exe", false},
        {"../x", false},
        {"../5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f.png", false},
        {"sub/5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f.png", false},
        {"5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7/.png", false},
        {"5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7g.png", false},
        {"5f2b0d1e08c3a-4b7e-9d10-2a3b4c5d6e7f.png", false},
        {"{5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f.png", false},
        {"5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f}.png", false},
        {".png", false},
        {"", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scene::isValidImageResourceName(QString::fromUtf8(row.name)), row.valid);
    }
}

TEST_F(SceneResourceTest, LoadImageReadsAndDecodesOncePerSlot)
{
    const QUuid id = QUuid::createUuid();
    const QString name = pngName(QUuid::createUuid());
    m_io->resources.insert(name, qztest::encodedImage(QSize(7, 5), Qt::red, "png"));
    m_manager->addImage(id, descNamed(name));

    CachedImage slot;
    const QImage first = m_manager->loadImage(id, slot);
    const QImage second = m_manager->loadImage(id, slot);

    // The second load is answered from the slot, so two calls cost one read.
    EXPECT_EQ(m_io->loads, 1);
    EXPECT_TRUE(slot.loaded.load());
    EXPECT_EQ(first.size(), QSize(7, 5));
    EXPECT_EQ(QColor(first.pixel(3, 3)), QColor(Qt::red));
    EXPECT_EQ(second, first);

    // Every slot decodes for itself; the name form reads the same resource.
    CachedImage other;
    EXPECT_EQ(m_manager->loadImage(name, other), first);
    EXPECT_EQ(m_io->loads, 2);
}

TEST_F(SceneResourceTest, DanglingReferenceWarnsAndLoadsOnceDescribed)
{
    // The bytes are in the storage from the start. What is missing is the description that leads
    // from the id to the name, so the load ends before any read.
    const QUuid id = QUuid::createUuid();
    const QString name = pngName(QUuid::createUuid());
    m_io->resources.insert(name, qztest::encodedImage(QSize(2, 2), Qt::blue, "png"));
    CachedImage slot;
    {
        qztest::CategoryLogCapture log(resourceCategory);
        EXPECT_TRUE(m_manager->loadImage(id, slot).isNull());
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].type, QtWarningMsg);
        // The message shows the UUID with braces, as toString() gives it by default, unlike the
        // resource names made by pngName.
        EXPECT_EQ(log.records()[0].message,
                  QStringLiteral("Dangling image reference: QUuid(\"%1\")").arg(id.toString()));
    }
    // A failed load must leave the slot unloaded; otherwise the same slot could not deliver the
    // image once addImage has supplied the description.
    EXPECT_FALSE(slot.loaded.load());
    EXPECT_EQ(m_io->loads, 0);

    m_manager->addImage(id, descNamed(name));
    EXPECT_EQ(m_manager->loadImage(id, slot).size(), QSize(2, 2));
    EXPECT_EQ(m_io->loads, 1);
}

TEST_F(SceneResourceTest, FailedLoadsWarnWithTheirCodeAndAreTriedAgain)
{
    struct Row
    {
        std::string name;
        int ioCode;
        QByteArray data;
        int expectedCode;
    };
    // A code from the storage is passed on unchanged, so 7 stays 7. Bytes that were read but
    // cannot be decoded give 1.
    const std::vector<Row> rows = {
        {"storage refuses", 7, {}, 7},
        {"bytes are not an image", 0, "not an image", 1},
        // The decoder is the one the suffix names, whatever the bytes claim to be.
        {"another format under a png name", 0, qztest::encodedImage(QSize(4, 4), Qt::green, "jpg"),
         1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QUuid id = QUuid::createUuid();
        const QString name = pngName(QUuid::createUuid());
        m_io->resources.insert(name, row.data);
        // For the rows with code 0 this entry has no effect, since the storage treats 0 as
        // success.
        m_io->failures.insert(name, row.ioCode);
        m_manager->addImage(id, descNamed(name));
        CachedImage slot;
        {
            // The capture ends with this block, so the one expected message belongs to loadImage
            // and not to the loadImageFile call further down.
            qztest::CategoryLogCapture log(resourceCategory);
            EXPECT_TRUE(m_manager->loadImage(id, slot).isNull());
            ASSERT_EQ(log.messages().size(), 1u);
            // The field labelled id holds the resource name here, not the UUID the image was asked
            // for by.
            EXPECT_EQ(log.messages()[0],
                      QStringLiteral("Failed to load image (id= \"%1\" ,err= %2 )")
                          .arg(name)
                          .arg(row.expectedCode));
        }
        EXPECT_FALSE(slot.loaded.load());
        QImage direct;
        EXPECT_EQ(m_manager->loadImageFile(name, &direct), row.expectedCode);
        EXPECT_TRUE(direct.isNull());

        // Needed for the first row: with its code still set, the storage would go on answering 7
        // although good bytes are now in place.
        m_io->failures.remove(name);
        m_io->resources.insert(name, qztest::encodedImage(QSize(3, 3), Qt::black, "png"));
        // The same slot is used again on purpose, to show that an earlier failure is not
        // remembered in it.
        EXPECT_EQ(m_manager->loadImage(id, slot).size(), QSize(3, 3));
        EXPECT_TRUE(slot.loaded.load());
    }
}

TEST_F(SceneResourceTest, RefusedNamesNeverReachTheStorage)
{
    // The names fail for different reasons: no UUID at all, a good file name behind a path, and a
    // suffix that is not accepted.
    const std::vector<QString> names = {
        QStringLiteral("../x"),
        QStringLiteral("../../secrets/5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f.png"),
        QStringLiteral("5f2b0d1e-8c3a-4b7e-9d10-2a3b4c5d6e7f.svg"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QUuid id = QUuid::createUuid();
        // Valid png bytes do exist under the refused name, so a load that got past the name check
        // would read them and raise the counter.
        m_io->resources.insert(name, qztest::encodedImage(QSize(2, 2), Qt::red, "png"));
        m_manager->addImage(id, descNamed(name));
        qztest::CategoryLogCapture log(resourceCategory);

        CachedImage slot;
        EXPECT_TRUE(m_manager->loadImage(id, slot).isNull());
        QImage direct;
        EXPECT_EQ(m_manager->loadImageFile(name, &direct), 1);
        // The image is not null, because a null image also gives 1 and would hide whether the name
        // was the reason.
        EXPECT_EQ(m_manager->storeImage(name, QImage(2, 2, QImage::Format_RGB32)), 1);

        // The storage is shared by all rows and its counters are not reset, so zero here covers
        // the earlier rows as well.
        EXPECT_EQ(m_io->loads, 0);
        EXPECT_EQ(m_io->persists, 0);
        const QString refusal = QStringLiteral("Refused image resource name \"%1\" of page "
                                               "\"notebook/page-3\"")
                                    .arg(name);
        // The load also reports its failure, as any failed load does.
        const QString failure
            = QStringLiteral("Failed to load image (id= \"%1\" ,err= 1 )").arg(name);
        // Three calls make four messages: loadImage logs the refusal and then the failure, while
        // loadImageFile and storeImage log the refusal alone.
        EXPECT_EQ(log.messages(), std::vector<QString>({refusal, failure, refusal, refusal}));
    }
}

TEST_F(SceneResourceTest, StoreImageEncodesInTheSuffixFormat)
{
    const QImage image = qztest::solidImage(QSize(6, 4), Qt::magenta);
    const QString name = pngName(QUuid::createUuid());
    EXPECT_EQ(m_manager->storeImage(name, image), 0);
    ASSERT_EQ(m_io->persists, 1);
    ASSERT_TRUE(m_io->resources.contains(name));
    // These are the first four bytes of the PNG signature. P is not a hexadecimal digit, so the
    // escape ends after 89.
    EXPECT_TRUE(m_io->resources.value(name).startsWith("\x89PNG"));
    // Storing writes bytes only. It adds no description, so the manager still has no table.
    EXPECT_FALSE(m_manager->snapshot().has_value());

    QImage decoded;
    EXPECT_EQ(m_manager->loadImageFile(name, &decoded), 0);
    EXPECT_EQ(decoded.size(), QSize(6, 4));
    EXPECT_EQ(QColor(decoded.pixel(1, 1)), QColor(Qt::magenta));

    // A null image is turned down before the storage is asked, so persists stays at 1. The refused
    // write below does reach the storage and brings it to 2.
    EXPECT_EQ(m_manager->storeImage(pngName(QUuid::createUuid()), QImage()), 1);
    m_io->persistCode = 9;
    EXPECT_EQ(m_manager->storeImage(pngName(QUuid::createUuid()), image), 9);
    EXPECT_EQ(m_io->persists, 2);
}

TEST_F(SceneResourceTest, AddImageReplacesTheWholeDescription)
{
    EXPECT_FALSE(m_manager->snapshot().has_value());
    const QUuid id = QUuid::createUuid();
    ImageDesc first = descNamed(pngName(QUuid::createUuid()), crdt::Id(1, 20));
    first.rect = {QRect(1, 2, 3, 4), crdt::Id(1, 21)};
    first.trailingBytes = {1, 2};
    m_manager->addImage(id, first);
    // This stamp is older than the first one, counter 12 against 20, so a merge would keep the
    // first name. addImage does not compare timestamps: the later call wins, and the first rect
    // and trailing bytes go with the old description.
    const ImageDesc second = descNamed(pngName(QUuid::createUuid()), crdt::Id(1, 12));
    m_manager->addImage(id, second);

    EXPECT_EQ(m_manager->descriptor(id), second);
    EXPECT_FALSE(m_manager->descriptor(QUuid::createUuid()).has_value());
    ASSERT_TRUE(m_manager->snapshot().has_value());
    EXPECT_EQ(m_manager->snapshot()->images.size(), 1);
}

TEST(SceneResourceMergeTest, RegistersMergeFieldByFieldUnderTheTimestampRule)
{
    crdt::UuidIndexMap authors;
    // An Id holds the author's index in this map and a counter. The names low and high refer to
    // the order of the UUIDs, which settles equal counters.
    const std::uint16_t low = authors.indexOf(QUuid("{10000000-0000-0000-0000-000000000000}"));
    const std::uint16_t high = authors.indexOf(QUuid("{20000000-0000-0000-0000-000000000000}"));
    const QUuid shared = QUuid::createUuid();
    const QUuid storedOnly = QUuid::createUuid();
    const QUuid incomingOnly = QUuid::createUuid();

    struct Row
    {
        std::string name;
        crdt::Id storedStamp;
        crdt::Id incomingStamp;
        bool incomingWins;
    };
    // The counter decides first, so 9 beats 6 whoever the author is. With equal counters the
    // smaller UUID wins on either side: low replaces a stored high, and a stored low withstands an
    // incoming high.
    const std::vector<Row> rows = {
        {"higher counter wins", crdt::Id(low, 5), crdt::Id(high, 6), true},
        {"lower counter loses", crdt::Id(low, 9), crdt::Id(high, 6), false},
        {"equal counters: the smaller author UUID wins", crdt::Id(high, 6), crdt::Id(low, 6), true},
        {"equal counters: the larger author UUID loses", crdt::Id(low, 6), crdt::Id(high, 6),
         false},
        {"equal timestamps, different values: incoming", crdt::Id(low, 6), crdt::Id(low, 6), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new manager for each row, so that no register from an earlier row takes part in the
        // merge.
        SceneResourceManager manager(std::make_unique<MemoryResourceIO>());
        // One description under the shared id, one of its own; the rect always carries the
        // stored name's timestamp, so it is decided apart from the name.
        const auto table = [&](const char *name, crdt::Id stamp, QRect rect, std::uint8_t tail,
                               const QUuid &own, const char *ownName) {
            scene::ImageDescMap map;
            // Gives the table a byte of its own, apart from the description's: 0x01 becomes 0xA1
            // and 0x02 becomes 0xA2. The sum is an int, and the braces would not accept it without
            // the cast.
            map.trailingBytes = {static_cast<std::uint8_t>(tail + 0xA0)};
            ImageDesc desc = descNamed(QString::fromUtf8(name), stamp);
            desc.rect = {rect, row.storedStamp};
            desc.trailingBytes = {tail};
            map.images.insert(shared, desc);
            map.images.insert(own, descNamed(QString::fromUtf8(ownName)));
            return map;
        };
        // The manager has no table yet, so this first merge only sets up the stored side.
        manager.merge(table("stored", row.storedStamp, QRect(0, 0, 1, 1), 0x01, storedOnly, "kept"),
                      authors);
        manager.merge(
            table("incoming", row.incomingStamp, QRect(5, 5, 2, 2), 0x02, incomingOnly, "added"),
            authors);

        const scene::ImageDescMap result = manager.snapshot().value();
        // The table keeps its stored trailing bytes; the incoming 0xA2 is dropped.
        EXPECT_EQ(result.trailingBytes, std::vector<std::uint8_t>({0xA1}));
        // The shared id counts once, and each side adds one id of its own.
        ASSERT_EQ(result.images.size(), 3);
        const ImageDesc merged = result.images.value(shared);
        EXPECT_EQ(merged.name.value, row.incomingWins ? "incoming" : "stored");
        // The timestamp travels with the value that won, so a later merge compares against the
        // right one.
        EXPECT_EQ(merged.name.timestamp, row.incomingWins ? row.incomingStamp : row.storedStamp);
        // Same timestamp, different value: the incoming rect.
        EXPECT_EQ(merged.rect.value, QRect(5, 5, 2, 2));
        // Trailing bytes are not a register: the stored ones stay even in rows where both the name
        // and the rect come from the incoming side.
        EXPECT_EQ(merged.trailingBytes, std::vector<std::uint8_t>({0x01}));
        EXPECT_EQ(result.images.value(storedOnly).name.value, "kept");
        EXPECT_EQ(result.images.value(incomingOnly).name.value, "added");
    }
}

TEST(SceneResourceMergeTest, AnAbsentOrEmptyTableBecomesACopyOfTheIncomingOne)
{
    crdt::UuidIndexMap authors;
    scene::ImageDescMap incoming;
    incoming.trailingBytes = {7, 8};
    incoming.images.insert(QUuid::createUuid(), descNamed(QStringLiteral("a")));

    SceneResourceManager absent(std::make_unique<MemoryResourceIO>());
    absent.merge(incoming, authors);
    EXPECT_EQ(absent.snapshot(), incoming);

    SceneResourceManager empty(std::make_unique<MemoryResourceIO>());
    scene::ImageDescMap nothing;
    // A table with trailing bytes but no images still counts as empty. The next merge therefore
    // replaces it whole and leaves {7, 8}, whereas a table with images would have kept its own
    // bytes.
    nothing.trailingBytes = {1};
    empty.merge(nothing, authors);
    empty.merge(incoming, authors);
    EXPECT_EQ(empty.snapshot(), incoming);
}

TEST_F(SceneResourceTest, ConcurrentLoadsOfOneSlotReadOnce)
{
    const QUuid id = QUuid::createUuid();
    const QString name = pngName(QUuid::createUuid());
    m_io->resources.insert(name, qztest::encodedImage(QSize(16, 16), Qt::red, "png"));
    m_manager->addImage(id, descNamed(name));

    constexpr int threadCount = 8;
    CachedImage slot;
    // Holds the threads until all eight have started, so that their loads meet on a slot that is
    // still empty.
    std::barrier start(threadCount);
    // Sized in advance, so each thread writes to its own element and the vector never reallocates
    // under them.
    std::vector<QSize> sizes(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        // The index is copied because the loop goes on changing i. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            sizes[i] = m_manager->loadImage(id, slot).size();
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    // One thread reads and the other seven share its result. The sizes below show that none of
    // them came back early with a null image.
    EXPECT_EQ(m_io->loads, 1);
    for (const QSize &size : sizes)
        EXPECT_EQ(size, QSize(16, 16));
}

} // namespace
