/*
 * Checks the owning wrappers around file descriptors and memory mappings against the operating
 * system itself, with calls such as fcntl, pread and pwrite on the raw descriptors. A handle comes
 * from opening a file, duplicating another handle or creating anonymous storage; a mapping is made
 * from a size or an open file, and a region is a view of that mapping in memory. The tests follow
 * ownership along this path: who closes a descriptor, what a move leaves behind, and which object
 * may go before another. Failures are expected as empty objects.
 */
#include "filesystem/native-handle.h"

#include "testsupport/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The sign has to be tested first: fcntl gives -1 for a bad descriptor, and -1 has all bits set,
// so the flag would seem to be there.
bool closesOnExec(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC);
}

// Descriptor numbers are reused, so after a close the answer means something only if nothing has
// been opened in between.
bool isOpenDescriptor(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) >= 0;
}

// Points the temporary folder at a fresh folder while it lives.
class TemporaryFolderOverride
{
public:
    // The old value is read before it is overwritten. m_dir is declared first and so is created
    // while TMPDIR still has its old value.
    TemporaryFolderOverride() : m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    ~TemporaryFolderOverride()
    {
        // A null value means the variable wasn't set, which differs from set but empty, so it is
        // removed again instead of being set to an empty text. This runs before m_dir deletes its
        // folder, so TMPDIR doesn't point at a folder that is gone.
        if (m_previous.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previous);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

TEST(NativeHandle, OpenForReading)
{
    qztest::TempDir dir;
    EXPECT_TRUE(openForReading(dir.filePath("missing")).isEmpty());
    // A folder is refused like a missing file, although a plain open for reading would succeed on
    // it.
    EXPECT_TRUE(openForReading(dir.path()).isEmpty());

    const QString path = dir.writeFile("f", "abc");
    const NativeHandle handle = openForReading(path);
    ASSERT_FALSE(handle.isEmpty());
    // Others may still write, move and delete the file while it is open.
    EXPECT_TRUE(qztest::writeFile(path, "xyz"));
    EXPECT_TRUE(QFile::rename(path, dir.filePath("moved")));
    EXPECT_TRUE(QFile::remove(dir.filePath("moved")));
    char buffer[3] = {};
    // The name is gone by now, but the file lives on while the handle is open. Reading the new
    // text shows that the handle follows the file and not a copy made when it was opened.
    EXPECT_EQ(::pread(handle.get(), buffer, 3, 0), 3);
    EXPECT_EQ(QByteArray(buffer, 3), "xyz");
    EXPECT_EQ(::write(handle.get(), "q", 1), -1);
}

TEST(NativeHandle, EveryDescriptorClosesOnExec)
{
    qztest::TempDir dir;
    TemporaryFolderOverride temporary;
    const NativeHandle file = openForReading(dir.writeFile("f", "x"));
    // The first row only borrows the descriptor that file owns. The others are released or
    // duplicated, so no object closes them and the loop below has to.
    const struct
    {
        const char *name;
        int descriptor;
    } rows[] = {
        {"openForReading", file.get()},
        {"duplicate", file.duplicate().release()},
        {"toFileDescriptor", file.toFileDescriptor()},
        {"createAnonymousFile", createAnonymousFile().release()},
        {"createPageFileMapping", createPageFileMapping(10).release()},
    };
    for (const auto &row : rows) {
        ASSERT_GE(row.descriptor, 0) << row.name;
        EXPECT_TRUE(closesOnExec(row.descriptor)) << row.name;
        // Closing the borrowed descriptor here would make file close the same number a second time
        // when it is destroyed.
        if (row.descriptor != file.get())
            ::close(row.descriptor);
    }
}

TEST(NativeHandle, MovesEmptyTheSource)
{
    NativeHandle source = createPageFileMapping(16);
    ASSERT_FALSE(source.isEmpty());
    const int descriptor = source.get();
    NativeHandle target(std::move(source));
    EXPECT_TRUE(source.isEmpty());
    EXPECT_EQ(target.get(), descriptor);
    NativeHandle assigned;
    assigned = std::move(target);
    EXPECT_TRUE(target.isEmpty());
    EXPECT_EQ(assigned.get(), descriptor);
    // Closing a handle that was moved from must not touch the descriptor, which now belongs to
    // assigned.
    source.close();
    EXPECT_TRUE(isOpenDescriptor(descriptor));
    assigned.close();
    EXPECT_FALSE(isOpenDescriptor(descriptor));
}

TEST(NativeHandle, FileDescriptorIsTheCallersOwn)
{
    EXPECT_EQ(NativeHandle().toFileDescriptor(), -1);
    EXPECT_TRUE(NativeHandle().duplicate().isEmpty());
    const NativeHandle handle = createPageFileMapping(16);
    const int descriptor = handle.toFileDescriptor();
    ASSERT_GE(descriptor, 0);
    // A different number shows that the descriptor is a duplicate: the caller must close it, and
    // doing so leaves the handle's own one open.
    EXPECT_NE(descriptor, handle.get());
    ::close(descriptor);
    EXPECT_TRUE(isOpenDescriptor(handle.get()));
}

TEST(MappedRegion, PageFileMapping)
{
    EXPECT_TRUE(createPageFileMapping(0).isEmpty());
    EXPECT_TRUE(createPageFileMapping(-1).isEmpty());
    EXPECT_TRUE(mapRegion(NativeHandle(), 4096, MapAccess::ReadWrite).isEmpty());

    // Not a multiple of 4096 on purpose of the size checks: the region must report the 12388 bytes
    // asked for, not a size rounded up to whole pages.
    constexpr std::size_t kSize = 3 * 4096 + 100;
    const NativeHandle mapping = createPageFileMapping(kSize);
    ASSERT_FALSE(mapping.isEmpty());
    MappedRegion writable = mapRegion(mapping, kSize, MapAccess::ReadWrite);
    ASSERT_FALSE(writable.isEmpty());
    ASSERT_EQ(writable.size(), kSize);
    const auto *bytes = static_cast<const unsigned char *>(writable.data());
    EXPECT_TRUE(std::all_of(bytes, bytes + kSize, [](unsigned char b) { return b == 0; }));
    std::memset(writable.data(), 0x5a, kSize);

    // A second view of the same mapping sees the first one's writes.
    const MappedRegion readable = mapRegion(mapping, 4096, kSize - 4096, MapAccess::ReadOnly);
    ASSERT_FALSE(readable.isEmpty());
    // The view starts 4096 bytes in and is 8292 long, so index 8291 is its last byte and byte
    // 12387 of the mapping, the last one written above.
    EXPECT_EQ(static_cast<const unsigned char *>(readable.data())[kSize - 4097], 0x5a);

    writable.unmap(true);
    EXPECT_TRUE(writable.isEmpty());
    EXPECT_EQ(writable.size(), 0u);
    // Unmapping an empty region is allowed and does nothing, whichever flag is passed.
    writable.unmap(false);
}

TEST(MappedRegion, MovesEmptyTheSource)
{
    const NativeHandle mapping = createPageFileMapping(4096);
    MappedRegion source = mapRegion(mapping, 4096, MapAccess::ReadWrite);
    void *data = source.data();
    MappedRegion target(std::move(source));
    EXPECT_TRUE(source.isEmpty());
    EXPECT_EQ(source.size(), 0u);
    // A move hands over the same address without mapping again, so pointers into the region stay
    // valid. The source must end up empty, or both objects would unmap the same memory.
    EXPECT_EQ(target.data(), data);
    MappedRegion assigned;
    assigned = std::move(target);
    EXPECT_TRUE(target.isEmpty());
    EXPECT_EQ(assigned.data(), data);
}

TEST(AnonymousFile, LeavesNoNameAndWorks)
{
    TemporaryFolderOverride temporary;
    const NativeHandle file = createAnonymousFile();
    ASSERT_FALSE(file.isEmpty());
    // Looked at while the file is still open, hidden names included: the file has no name during
    // its use, not just after it is closed.
    EXPECT_TRUE(QDir(temporary.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
    ASSERT_EQ(::pwrite(file.get(), "contents", 8, 0), 8);
    char buffer[8] = {};
    ASSERT_EQ(::pread(file.get(), buffer, 8, 0), 8);
    EXPECT_EQ(QByteArray(buffer, 8), "contents");

    const FileMapping mapping = createFileMapping(file, MapAccess::ReadWrite);
    // The size is that of the file at this moment, so the eight bytes have to be written before
    // the mapping is made.
    EXPECT_EQ(mapping.size, 8);
    const MappedRegion region = mapRegion(mapping.mapping, 8, MapAccess::ReadWrite);
    ASSERT_FALSE(region.isEmpty());
    EXPECT_EQ(QByteArray(static_cast<const char *>(region.data()), 8), "contents");
}

TEST(FileMapping, OverAnOpenFile)
{
    qztest::TempDir dir;
    EXPECT_TRUE(createFileMapping(NativeHandle(), MapAccess::ReadOnly).mapping.isEmpty());

    const NativeHandle empty = openForReading(dir.writeFile("empty", ""));
    const FileMapping ofEmpty = createFileMapping(empty, MapAccess::ReadOnly);
    // An empty file has nothing to map, so the mapping is empty although the file was opened
    // without error.
    EXPECT_EQ(ofEmpty.size, 0);
    EXPECT_TRUE(ofEmpty.mapping.isEmpty());

    const NativeHandle file = openForReading(dir.writeFile("f", "page pixels"));
    const FileMapping readOnly = createFileMapping(file, MapAccess::ReadOnly);
    EXPECT_EQ(readOnly.size, 11);
    const MappedRegion region = mapRegion(readOnly.mapping, 11, MapAccess::ReadOnly);
    ASSERT_FALSE(region.isEmpty());
    EXPECT_EQ(QByteArray(static_cast<const char *>(region.data()), 11), "page pixels");

    // A file opened for reading only can't be mapped for writing; its size is still given.
    const FileMapping readWrite = createFileMapping(file, MapAccess::ReadWrite);
    EXPECT_EQ(readWrite.size, 11);
    EXPECT_TRUE(readWrite.mapping.isEmpty());
}

// A size of zero leaves both parts empty, and a usable size fills both.
TEST(AnonymousMapping, WholeViewOrNothing)
{
    const AnonymousMapping none = createAnonymousMapping(0);
    EXPECT_TRUE(none.region.isEmpty());
    EXPECT_TRUE(none.mapping.isEmpty());

    AnonymousMapping mapping = createAnonymousMapping(8192);
    ASSERT_FALSE(mapping.region.isEmpty());
    ASSERT_FALSE(mapping.mapping.isEmpty());
    EXPECT_EQ(mapping.region.size(), 8192u);
    // The view outlives the mapping handle.
    mapping.mapping.close();
    // Index 8191 is the last byte of the view, so the whole length must still be mapped after the
    // handle is closed.
    static_cast<unsigned char *>(mapping.region.data())[8191] = 7;
    EXPECT_EQ(static_cast<unsigned char *>(mapping.region.data())[8191], 7);
}

} // namespace
