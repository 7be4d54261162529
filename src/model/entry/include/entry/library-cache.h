#pragma once

// What one recursive listing of the library folder tells about every entry: its page
// files, whether it has conflict copies or a failure marker, whether a page carries a
// stale-resources marker and which pages have resources marked deleted. The library loader
// builds one from the listing its load starts with and drops it at the end; loading an entry
// without one (an empty cache) asks the file system instead. A snapshot: later changes do not
// show.
// Read on one thread; built by it, with helpers for the folders below the top.

#include "entryfile/entry-id.h"

#include "filesystem/file-system.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <fmt/format.h>

#include <optional>
#include <unordered_set>
#include <vector>

class LibraryCache
{
public:
    struct Entry
    {
        // Names without their folder, in listing order.
        QList<QString> pageFiles;
        bool conflict = false;
        bool fail = false;
        bool stale = false;
        QSet<QString> deletedPages;
    };

    LibraryCache() = default;
    explicit LibraryCache(const QString &libraryPath);
    // From a listing of the library folder already made (which it notes as noteListing
    // does), reading only the folders below it.
    LibraryCache(const QString &libraryPath, const std::vector<FileSystem::ListedName> &top);
    virtual ~LibraryCache();

    // What is known about an id; nothing known says nothing about its files.
    bool contains(const entry::Id &id) const { return m_entries.contains(id); }
    qsizetype size() const { return m_entries.size(); }
    bool hasConflict(const entry::Id &id) const;
    bool hasFailure(const entry::Id &id) const;
    // Whether hasConflict and hasFailure answer for the id: the cache noted something of it,
    // or it read the whole folder, which showed nowhere that a conflict copy or failure marker
    // of the id could be (a conflict copy in a folder of the id's name counts for its name).
    bool answersConflict(const entry::Id &id) const;
    bool answersFailure(const entry::Id &id) const;
    virtual QList<QString> pageFiles(const entry::Id &id) const;
    QList<QString> deletedPages(const entry::Id &id) const;
    std::unordered_set<entry::Id> staleEntries() const;
    const Entry *record(const entry::Id &id) const;
    // Notes what one read of the library folder found directly in it, so that the questions
    // below cost no call per name: an entry's own files and folders all lie there.
    void noteListing(const std::vector<FileSystem::ListedName> &listing);
    // Of a path directly in the library folder, as noteListing found it: whether it was a
    // symbolic link, and whether it existed as FileSystem::exists tells (a link counts when
    // what it points to does). Empty for any other path, and before noteListing: the cache
    // knows nothing then.
    std::optional<bool> isLink(QStringView path) const;
    std::optional<bool> exists(QStringView path) const;
    // Whether noteListing found a symbolic link among the names; true before it, when
    // nothing is known.
    bool mayHoldLinks() const { return !m_listed || m_anyLink; }

    // The id of the entry a conflict copy belongs to: its folder for the copy of a page
    // file or page metadata, else the file's base name; empty for a name that is no copy.
    static QString conflictId(QStringView relativePath);

private:
    void buildCache(const QString &libraryPath);
    // The folders of the top listing, read on several threads.
    void buildBelow(const std::vector<FileSystem::ListedName> &top, const QString &libraryPath);
    // Takes what one path, relative to the library folder, tells.
    void note(const QString &path);
    Entry &recordFor(QStringView id);

    enum ListedKind : quint8 { Existing = 1, Link = 2 };
    // The kinds noted of the name of a path in the library folder, null when the listing does
    // not answer for that path.
    std::optional<quint8> listedKinds(QStringView path) const;

    QString m_basePath;
    QHash<entry::Id, Entry> m_entries;
    bool m_listed = false;
    bool m_anyLink = false;
    // The listing and every folder below it were read.
    bool m_complete = false;
    // Keyed by views of the listed names, which the list beside it holds: an entry's load asks
    // about a dozen paths, and a key made for each question would cost an allocation.
    std::vector<QString> m_listedNames;
    QHash<QStringView, quint8> m_listedKinds;
};

template<>
struct fmt::formatter<LibraryCache::Entry> : fmt::formatter<fmt::string_view>
{
    auto format(const LibraryCache::Entry &entry, format_context &context) const
    {
        return fmt::format_to(
            context.out(), "Entry(conflict?={}, fail?={}, stale?={} ({} qz file(s), {} .deleted))",
            entry.conflict, entry.fail, entry.stale, entry.pageFiles.size(),
            entry.deletedPages.size());
    }
};
