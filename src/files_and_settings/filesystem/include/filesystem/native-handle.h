#pragma once

// Owned file descriptors, shared memory mappings and files without a name. Every failure
// is an empty result; nothing here logs, callers report in their own words.

#include <QString>
#include <QtGlobal>

#include <cstddef>

// An owned file descriptor; -1 is empty. Opened descriptors carry close-on-exec, so that
// no child process inherits them.
class NativeHandle
{
public:
    NativeHandle() = default;
    explicit NativeHandle(int descriptor) : m_descriptor(descriptor < 0 ? -1 : descriptor) { }
    ~NativeHandle() { close(); }

    NativeHandle(const NativeHandle &) = delete;
    NativeHandle &operator=(const NativeHandle &) = delete;
    NativeHandle(NativeHandle &&other) noexcept : m_descriptor(other.release()) { }
    NativeHandle &operator=(NativeHandle &&other) noexcept;

    int get() const { return m_descriptor; }
    bool isEmpty() const { return m_descriptor < 0; }
    explicit operator bool() const { return !isEmpty(); }

    // Gives up ownership without closing.
    int release();
    void close();

    // A second descriptor of the same open file (offset and status shared); empty on failure.
    NativeHandle duplicate() const;
    // A new descriptor that the caller owns and closes; -1 for an empty holder or on failure.
    int toFileDescriptor() const;

private:
    int m_descriptor = -1;
};

enum class MapAccess : int {
    ReadOnly = 0,
    ReadWrite = 1,
};

// A mapped view. Destroying it unmaps without flushing.
class MappedRegion
{
public:
    MappedRegion() = default;
    MappedRegion(void *data, std::size_t size) : m_data(data), m_size(size) { }
    ~MappedRegion() { unmap(true); }

    MappedRegion(const MappedRegion &) = delete;
    MappedRegion &operator=(const MappedRegion &) = delete;
    MappedRegion(MappedRegion &&other) noexcept;
    MappedRegion &operator=(MappedRegion &&other) noexcept;

    void *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_data == nullptr; }

    // Writes the view back to its file first unless skipFlush; memory-only mappings have
    // nothing to write back, so their callers skip it.
    void unmap(bool skipFlush);

private:
    void *m_data = nullptr;
    std::size_t m_size = 0;
};

struct FileMapping
{
    // The file's size when the mapping was made.
    qint64 size = 0;
    NativeHandle mapping;
};

struct AnonymousMapping
{
    MappedRegion region;
    // Declared after the region so that it is closed first; the view keeps the memory alive
    // until it is unmapped.
    NativeHandle mapping;
};

// An existing file (not a folder), read-only. Others may still write, move and delete it.
NativeHandle openForReading(const QString &path);

// Zero-filled memory of the given size that can be mapped; it has no name anywhere. Empty
// for a size of 0 or less.
NativeHandle createPageFileMapping(qint64 size);

// A shared view of the mapping. The offset must be a multiple of the page size.
MappedRegion mapRegion(const NativeHandle &mapping, qint64 offset, std::size_t size,
                       MapAccess access);
MappedRegion mapRegion(const NativeHandle &mapping, std::size_t size, MapAccess access);

// A read-write file that exists only through its descriptor: its storage goes when the last
// descriptor closes, and no name of it is left in the temporary folder.
NativeHandle createAnonymousFile();

// A mapping over an open file, to be passed to mapRegion. Size 0 and an empty mapping when
// the file is empty (an empty file can't be mapped); read-write access needs a file open
// for writing, else the mapping is empty (the size is still given).
FileMapping createFileMapping(const NativeHandle &file, MapAccess access);

// createPageFileMapping and a read-write view of all of it; all empty if either fails.
AnonymousMapping createAnonymousMapping(qint64 size);
