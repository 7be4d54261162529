#pragma once

// Zip archives as a tree of folders and files: what document bundles, EPUB books and zipped
// templates are made of. Everything an archive says about itself is outside input, so the
// reader refuses members beyond the limits before it inflates anything, never follows or
// creates symbolic links when it unpacks, and keeps every file it writes below the folder it
// was asked to unpack into.

#include "pestd/expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct zip_source;

namespace archive {

// What one archive may hold before it is refused as a whole. The defaults fit the largest
// notebook bundle or book that is still reasonable; readers that expect less pass less.
struct Limits
{
    int maxMembers = 50'000;
    qint64 maxTotalBytes = qint64(4) << 30; // inflated, all members together
    qint64 maxMemberBytes = qint64(2) << 30; // inflated, one member
    // Inflated bytes per byte of the archive, all members together, once they inflate to
    // more than ratioFreeBytes. A bomb packs gigabytes of one repeated byte, or one stream
    // that many members share, into a few megabytes; pages, books and images stay far below.
    qint64 maxRatio = 100;
    qint64 ratioFreeBytes = qint64(64) << 20;
};

class Directory;
class FileEntry;

// Whether a name may become one component of a path on disk when a member is unpacked: not
// empty, not "." or "..", and without "/", "\\" or NUL.
bool isValidMemberName(QStringView name);

// One node of the tree. Names are single path components; the root folder's name is "/".
class Entry
{
public:
    virtual ~Entry();
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;

    const QString &name() const { return m_name; }
    // Not empty for a member stored as a symbolic link (the link's target text).
    const QString &symLinkTarget() const { return m_symLinkTarget; }
    // Unix permission bits as stored (0 when the archive has none).
    quint32 permissions() const { return m_permissions; }
    QDateTime date() const { return m_date; }

    virtual bool isDirectory() const { return false; }
    virtual bool isFile() const { return false; }

    const Directory *asDirectory() const;
    const FileEntry *asFile() const;

protected:
    Entry(QString name, QString symLinkTarget, quint32 permissions, QDateTime date);

private:
    friend class ZipArchive;
    QString m_name;
    QString m_symLinkTarget;
    quint32 m_permissions;
    QDateTime m_date;
};

class ZipArchive;

class FileEntry final : public Entry
{
public:
    bool isFile() const override { return true; }

    // The member's full name inside the archive, exactly as stored ("/" separated).
    const QString &path() const { return m_path; }
    // The inflated size the archive declares.
    qint64 size() const { return m_size; }
    // How the member is packed, as the zip format numbers methods (0 stored, 8 deflated,
    // 12 bzip2, ...).
    quint16 compressionMethod() const { return m_compressionMethod; }

    // The whole inflated content, refused when the member declares more than maxBytes or
    // inflates to other than what it declares.
    pestd::expected<QByteArray, QString> data(qint64 maxBytes) const;
    // A read-only device over the content (bounded by the archive's per-member limit); null
    // when the content cannot be read.
    std::unique_ptr<QIODevice> createDevice() const;

private:
    friend class ZipArchive;
    friend class Directory;
    FileEntry(const ZipArchive *archive, qint64 index, QString name, QString path,
              QString symLinkTarget, quint32 permissions, QDateTime date, qint64 size,
              quint16 compressionMethod);

    const ZipArchive *m_archive;
    qint64 m_index;
    QString m_path;
    qint64 m_size;
    quint16 m_compressionMethod;
};

class Directory final : public Entry
{
public:
    ~Directory() override;
    bool isDirectory() const override { return true; }

    // The names of the entries, in the order in which the archive first names them.
    QStringList entries() const;
    // An entry by name; a name with "/" walks down the tree. Null when absent.
    const Entry *entry(const QString &name) const;
    // Like entry(), but only a file.
    const FileEntry *file(const QString &name) const;

    // Unpacks this folder's files (and, when recursive, its folders) into dest, which must
    // exist. Refuses, before writing anything, a tree with a symbolic link, a member name that
    // is empty, ".", ".." or holds a backslash, or more than the limits allow; refuses to
    // replace anything already in dest. What was written before a failure stays.
    pestd::expected<void, QString> copyTo(const QString &dest, bool recursive = true) const;

private:
    friend class ZipArchive;
    Directory(QString name, QString symLinkTarget, quint32 permissions, QDateTime date);

    Entry *child(const QString &name) const;
    void add(std::unique_ptr<Entry> entry);

    std::vector<std::unique_ptr<Entry>> m_children;
};

// One zip archive, read from a file or a device, or written to a file.
class ZipArchive
{
public:
    explicit ZipArchive(QString fileName, Limits limits = {});
    // Reads over a device the caller keeps open and alive while the archive is used.
    explicit ZipArchive(std::shared_ptr<QIODevice> device, Limits limits = {});
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // QIODevice::ReadOnly reads the whole directory of the archive (refusing one beyond the
    // limits); QIODevice::WriteOnly starts a new archive that replaces the file on close().
    bool open(QIODevice::OpenMode mode);
    // Writing: false when the archive could not be written completely; the file is then
    // left as it was before open().
    bool close();
    bool isOpen() const;

    QString fileName() const { return m_fileName; }
    QString errorString() const { return m_error; }
    const Limits &limits() const { return m_limits; }
    // Whether opening for reading failed because the archive holds more than the limits
    // allow, rather than being no readable zip archive.
    bool overLimits() const { return m_overLimits; }
    // Whether the limit it passed was the count of members, of which the person who gave
    // the archive is told apart from a member too large.
    bool overMemberCount() const { return m_overMemberCount; }

    // The root folder of an archive open for reading, null otherwise.
    const Directory *directory() const;
    // What all members of an archive open for reading declare they inflate to: the space
    // unpacking the whole archive needs.
    qint64 inflatedSize() const;

    // Writing. Names are "/" separated paths inside the archive.
    bool writeFile(const QString &name, const QByteArray &data, quint32 permissions = 0100644);
    // Copies a file from disk under name, with its permissions and modification time.
    bool addLocalFile(const QString &fileName, const QString &name);

private:
    friend class FileEntry;
    friend class Directory;
    struct Private;
    bool openForReading();
    bool openForWriting();
    pestd::expected<void, QString> buildTree();
    // Adds a member of size to the total the archive inflates to, which the limits bound.
    pestd::expected<void, QString> countInflated(qint64 index, qint64 size, qint64 &total,
                                                 qint64 storedBytes);
    // The folder that a member of these path parts lies in, with the folders on the way that
    // the archive lists no member for made.
    pestd::expected<Directory *, QString> memberFolder(const QStringList &parts, qint64 index,
                                                       const QDateTime &date);
    bool addMember(::zip_source *source, const QString &name, quint32 mode,
                   const QDateTime &modified);
    pestd::expected<QByteArray, QString> read(qint64 index, qint64 size, qint64 maxBytes) const;
    // Inflates one member into sink in pieces; the sink answers false to stop.
    pestd::expected<void, QString>
    stream(qint64 index, qint64 size, const std::function<bool(const char *, qint64)> &sink) const;

    QString m_fileName;
    std::shared_ptr<QIODevice> m_device;
    Limits m_limits;
    QString m_error;
    bool m_overLimits = false;
    bool m_overMemberCount = false;
    std::unique_ptr<Private> d;
};

} // namespace archive
