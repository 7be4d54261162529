// The library folder's listing that the local tree's build reads: read whole by a sync's
// first batch, refreshed in a later one only for the documents the batches before locked.

#include "sync_core/local-tree-builder.h"

#include "local-tree-names.h"
#include "sync-log.h"

#include "filesystem/file-system.h"

#include <algorithm>

namespace qzsync {

namespace {

// Every name of the library's folder that the builder looks up for a document in its listing
// (the document's files and folders, their conflict copies and its markers): what a listing
// refreshed for the document must read again. A lookup of another name needs it here too.
std::vector<QString> namesLookedUpFor(const QString &basePath, const entry::Id &id)
{
    const QString stem = id.toString();
    std::vector<QString> names;
    names.reserve(localtree::kTopLevelSuffixes.size() * 2 + localtree::kDirectorySuffixes.size()
                  + 2);
    for (const QStringView suffix : localtree::kTopLevelSuffixes) {
        if (!localtree::isSyncedSuffix(suffix))
            continue;
        names.push_back(stem + suffix.toString());
        names.push_back(names.back() + QStringLiteral(".remote"));
    }
    for (const QStringView suffix : localtree::kDirectorySuffixes) {
        if (localtree::isSyncedSuffix(suffix))
            names.push_back(stem + suffix.toString());
    }
    const entry::Files files(basePath, id);
    for (const QString &marker : {files.failurePath(), files.cloudArchivePath()}) {
        if (marker.size() > basePath.size() && marker.startsWith(basePath))
            names.push_back(marker.mid(basePath.size()));
    }
    return names;
}

} // namespace

pestd::expected<void, pefs::Error> LibraryListing::read(const QString &basePath)
{
    m_read = false;
    m_names.clear();
    m_documents.clear();
    m_touched.clear();
    // The same read gives what the documents checked without their locks are made of: a look
    // at each of their names would cost a call each.
    auto listed = FileSystem::instance().listWithKinds(basePath, FileSystem::Hidden);
    if (!listed)
        return pestd::make_unexpected(listed.unwrap_error_as());
    std::vector<QString> names;
    m_names.reserve(static_cast<qsizetype>(listed.unwrap_as().size()));
    for (FileSystem::ListedName &name : listed.unwrap_as()) {
        if (!name.file && !name.directory)
            continue;
        if (name.file && name.name.endsWith(u".metadata"))
            names.push_back(name.name);
        m_names.insert(std::move(name.name), name.directory);
    }
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        if (name == u".metadata") {
            LOG_WARNING(lcSyncTree, "Invalid metadata name: {}", name);
            continue;
        }
        const QByteArray id = name.chopped(9).toUtf8();
        if (!localtree::isUuidText(id))
            LOG_WARNING(lcSyncTree, "Entry id is not valid uuid: {}", id);
        m_documents.push_back(id);
    }
    m_basePath = basePath;
    m_read = true;
    return {};
}

bool LibraryListing::refreshIsCheaper() const
{
    // A document read again is a look at each of the twenty-odd names it may have, most of
    // them missing; a folder's read gives many names for the cost of one such look. Measured
    // on a memory file system, where a missing name costs the most, a document read again
    // costs as much as some two hundred names of the folder's read; a third of that leaves
    // room for file systems that remember missing names.
    constexpr qsizetype kNamesPerDocument = 64;
    return qsizetype(m_touched.size()) * kNamesPerDocument < m_names.size();
}

void LibraryListing::refreshTouched()
{
    // Each name is looked at from the folder itself: a look from the root of the file system
    // walks every folder above the library's again, for each of the twenty-odd names of each
    // document. A folder that cannot be opened is looked at by its path.
    const FileSystem::OpenFolder folder(m_basePath);
    for (const entry::Id &id : std::exchange(m_touched, {}))
        refresh(id, folder);
}

namespace {

bool isAsciiText(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a's metadata file comes before b's in the order of the folder's read, which sorts
// the names as text (by UTF-16 code units). Asked a dozen times for each document that a
// batch touched: for ids of ASCII bytes, whose code units are their bytes, the names are
// compared where they lie, without making them.
bool metadataNameBefore(const QByteArray &a, const QByteArray &b)
{
    if (!isAsciiText(a) || !isAsciiText(b))
        return QString::fromUtf8(a + ".metadata") < QString::fromUtf8(b + ".metadata");
    constexpr QByteArrayView suffix(".metadata");
    const auto at = [suffix](const QByteArray &id, qsizetype i) {
        return static_cast<unsigned char>(i < id.size() ? id[i] : suffix[i - id.size()]);
    };
    const qsizetype shorter = std::min(a.size(), b.size()) + suffix.size();
    for (qsizetype i = 0; i < shorter; ++i) {
        if (at(a, i) != at(b, i))
            return at(a, i) < at(b, i);
    }
    return a.size() < b.size();
}

} // namespace

void LibraryListing::refresh(const entry::Id &id, const FileSystem::OpenFolder &folder)
{
    FileSystem &fileSystem = FileSystem::instance();
    // As the folder's read tells them: a link by what it points to, a dangling one not at all.
    for (const QString &name : namesLookedUpFor(m_basePath, id)) {
        const FileSystem::Stamp stamp = folder.isOpen()
            ? folder.stamp(QFile::encodeName(name).constData())
            : fileSystem.stamp(m_basePath + name);
        if (stamp.file || stamp.directory)
            m_names.insert(name, !stamp.file);
        else
            m_names.remove(name);
    }
    const QByteArray document = id.toByteArray();
    // In the order of the read: by the metadata files' names.
    const auto place
        = std::lower_bound(m_documents.begin(), m_documents.end(), document, metadataNameBefore);
    const bool listed = place != m_documents.end() && *place == document;
    const auto metadata = m_names.constFind(id.toString() + QStringLiteral(".metadata"));
    const bool present = metadata != m_names.cend() && !metadata.value();
    if (present && !listed)
        m_documents.insert(place, document);
    else if (!present && listed)
        m_documents.erase(place);
}

} // namespace qzsync
