/*
 * Manages file descriptors and memory mappings as move-only owners, and builds them from files,
 * memory or unnamed temporary files. A mapping starts from a handle, which mapRegion turns into a
 * region of shared memory; the region stays valid after the handle is closed. Failures give an
 * empty handle or region rather than an exception, and the functions that take one check for it,
 * so calls can be chained and the end result tested.
 */
#include "filesystem/native-handle.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

NativeHandle &NativeHandle::operator=(NativeHandle &&other) noexcept
{
    // Without this check, assigning an object to itself would close the descriptor it is to keep.
    if (this != &other) {
        close();
        m_descriptor = other.release();
    }
    return *this;
}

int NativeHandle::release()
{
    return std::exchange(m_descriptor, -1);
}

void NativeHandle::close()
{
    // Linux releases the descriptor even when close reports EINTR: retrying could close a
    // descriptor that another thread has been given meanwhile.
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

NativeHandle NativeHandle::duplicate() const
{
    if (isEmpty())
        return {};
    // The copy has its own descriptor but shares the file offset and status flags with the
    // original. A failed fcntl gives -1, hence an empty handle.
    return NativeHandle(::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0));
}

int NativeHandle::toFileDescriptor() const
{
    // The caller owns the returned descriptor and must close it; this handle keeps its own. An
    // empty handle gives -1.
    return duplicate().release();
}

MappedRegion::MappedRegion(MappedRegion &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{ }

MappedRegion &MappedRegion::operator=(MappedRegion &&other) noexcept
{
    if (this != &other) {
        // The old region is dropped without waiting for the disk. Changes to a shared file mapping
        // are still written back by the kernel later.
        unmap(true);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void MappedRegion::unmap(bool skipFlush)
{
    if (m_data == nullptr)
        return;
    if (!skipFlush)
        ::msync(m_data, m_size, MS_SYNC);
    ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

NativeHandle openForReading(const QString &path)
{
    NativeHandle handle(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    // Opening a folder read-only succeeds on Linux, so folders have to be turned away by their
    // mode.
    struct stat status = {};
    if (handle && (::fstat(handle.get(), &status) != 0 || S_ISDIR(status.st_mode)))
        handle.close();
    return handle;
}

NativeHandle createPageFileMapping(qint64 size)
{
    if (size <= 0)
        return {};
    NativeHandle handle(::memfd_create("qz-mapping", MFD_CLOEXEC));
    // A new memory file is empty; growing it gives the mapping its size, filled with zeros.
    if (handle && ::ftruncate(handle.get(), static_cast<off_t>(size)) != 0)
        handle.close();
    return handle;
}

// The offset must be a multiple of the page size, otherwise mmap fails and the region is empty.
// ReadWrite also needs a descriptor opened for both.
MappedRegion mapRegion(const NativeHandle &mapping, qint64 offset, std::size_t size,
                       MapAccess access)
{
    if (mapping.isEmpty() || size == 0)
        return {};
    const int protection = access == MapAccess::ReadWrite ? PROT_READ | PROT_WRITE : PROT_READ;
    void *data
        = ::mmap(nullptr, size, protection, MAP_SHARED, mapping.get(), static_cast<off_t>(offset));
    if (data == MAP_FAILED)
        return {};
    return MappedRegion(data, size);
}

MappedRegion mapRegion(const NativeHandle &mapping, std::size_t size, MapAccess access)
{
    return mapRegion(mapping, 0, size, access);
}

// The file never has a name, so its storage is freed with the last descriptor or mapping that uses
// it.
NativeHandle createAnonymousFile()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    NativeHandle handle(::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    // File systems without unnamed files (some network and overlay ones) refuse the flag;
    // memory-backed storage has no name either.
    if (!handle && (errno == EOPNOTSUPP || errno == EISDIR))
        handle = NativeHandle(::memfd_create("qz-anonymous", MFD_CLOEXEC));
    return handle;
}

FileMapping createFileMapping(const NativeHandle &file, MapAccess access)
{
    struct stat status = {};
    if (file.isEmpty() || ::fstat(file.get(), &status) != 0 || status.st_size == 0)
        return {};
    FileMapping result;
    result.size = static_cast<qint64>(status.st_size);
    // The descriptor's open mode is checked now rather than left to fail in mmap. A read-only file
    // asked for ReadWrite gives its size with an empty mapping; a write-only one suits neither
    // access, as a shared mapping needs read permission.
    const int mode = ::fcntl(file.get(), F_GETFL);
    const int accessMode = mode < 0 ? -1 : (mode & O_ACCMODE);
    const bool usable = access == MapAccess::ReadWrite
        ? accessMode == O_RDWR
        : accessMode == O_RDONLY || accessMode == O_RDWR;
    if (usable)
        result.mapping = file.duplicate();
    return result;
}

AnonymousMapping createAnonymousMapping(qint64 size)
{
    AnonymousMapping result;
    // For a size of zero or less this is empty, and mapRegion then returns before it uses the
    // size, which a negative value would have turned into a huge one.
    NativeHandle mapping = createPageFileMapping(size);
    MappedRegion region
        = mapRegion(mapping, 0, static_cast<std::size_t>(size), MapAccess::ReadWrite);
    if (region.isEmpty())
        return result;
    result.region = std::move(region);
    result.mapping = std::move(mapping);
    return result;
}
