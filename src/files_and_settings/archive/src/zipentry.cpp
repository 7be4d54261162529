/*
 * Models an archive as a tree in memory: folders own their children, while files keep only an
 * index and go back to the archive for their bytes. Path lookups walk down through child() one
 * component at a time, and both data() and createDevice() end in ZipArchive::read(). A file entry
 * holds a plain pointer to its archive, so neither may be called once that archive is gone.
 */
#include "archive/zip.h"

#include <QBuffer>

namespace archive {

Entry::Entry(QString name, QString symLinkTarget, quint32 permissions, QDateTime date)
    : m_name(std::move(name)),
      m_symLinkTarget(std::move(symLinkTarget)),
      m_permissions(permissions),
      m_date(std::move(date))
{ }

Entry::~Entry() = default;

const Directory *Entry::asDirectory() const
{
    return isDirectory() ? static_cast<const Directory *>(this) : nullptr;
}

const FileEntry *Entry::asFile() const
{
    return isFile() ? static_cast<const FileEntry *>(this) : nullptr;
}

FileEntry::FileEntry(const ZipArchive *archive, qint64 index, QString name, QString path,
                     QString symLinkTarget, quint32 permissions, QDateTime date, qint64 size,
                     quint16 compressionMethod)
    : Entry(std::move(name), std::move(symLinkTarget), permissions, std::move(date)),
      m_archive(archive),
      m_index(index),
      m_path(std::move(path)),
      m_size(size),
      m_compressionMethod(compressionMethod)
{ }

pestd::expected<QByteArray, QString> FileEntry::data(qint64 maxBytes) const
{
    return m_archive->read(m_index, m_size, maxBytes);
}

std::unique_ptr<QIODevice> FileEntry::createDevice() const
{
    // Reads the member into memory up front, so the returned buffer owns its bytes and no longer
    // needs the archive. Null means the read was refused or failed.
    auto content = data(m_archive->limits().maxMemberBytes);
    if (!content)
        return nullptr;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(std::move(content).unwrap_as());
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

Directory::Directory(QString name, QString symLinkTarget, quint32 permissions, QDateTime date)
    : Entry(std::move(name), std::move(symLinkTarget), permissions, std::move(date))
{ }

Directory::~Directory() = default;

QStringList Directory::entries() const
{
    QStringList names;
    names.reserve(qsizetype(m_children.size()));
    for (const auto &child : m_children)
        names.append(child->name());
    return names;
}

Entry *Directory::child(const QString &name) const
{
    // Linear search in the order of insertion; if a name were added twice, the first entry would
    // be found.
    for (const auto &entry : m_children) {
        if (entry->name() == name)
            return entry.get();
    }
    return nullptr;
}

void Directory::add(std::unique_ptr<Entry> entry)
{
    m_children.push_back(std::move(entry));
}

const Entry *Directory::entry(const QString &name) const
{
    // Empty parts are dropped, so "/abs", "abs" and "abs/" find the same entry. A ".." is looked
    // up as a child of that name and does not climb.
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return child(name);
    const Entry *current = this;
    for (const QString &part : parts) {
        // A file with parts still to go ends the lookup in null.
        const Directory *folder = current->asDirectory();
        if (!folder)
            return nullptr;
        current = folder->child(part);
        if (!current)
            return nullptr;
    }
    return current;
}

const FileEntry *Directory::file(const QString &name) const
{
    const Entry *found = entry(name);
    return found ? found->asFile() : nullptr;
}

} // namespace archive
