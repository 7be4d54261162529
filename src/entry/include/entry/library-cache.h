#pragma once

// What one recursive listing of the library folder tells about every entry: its page
// files, whether it has conflict copies or a failure marker, whether a page carries a
// stale-resources marker and which pages have resources marked deleted. The library loader
// builds one at the start of a load and drops it at the end; loading an entry without one
// (an empty cache) asks the file system instead. A snapshot: later changes do not show.
// Read on one thread; built by it, with helpers for the folders below the top.

#include "entryfile/entry-id.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <fmt/format.h>

#include <optional>
#include <unordered_set>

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
    virtual ~LibraryCache();

    // What is known about an id; nothing known says nothing about its files.
    bool contains(const entry::Id &id) const { return m_entries.contains(id); }
    qsizetype size() const { return m_entries.size(); }
    bool hasConflict(const entry::Id &id) const;
    bool hasFailure(const entry::Id &id) const;
    virtual QList<QString> pageFiles(const entry::Id &id) const;
    QList<QString> deletedPages(const entry::Id &id) const;
    std::unordered_set<entry::Id> staleEntries() const;
    const Entry *record(const entry::Id &id) const;
    // Notes the symbolic links directly in the library folder, as a read of the folder found
    // them (no call per name): an entry's own files and folders all lie there.
    void noteLinks(QSet<QString> names);
    // Whether the name, directly in the library folder, was a link when noteLinks ran; empty
    // when it has not: the cache knows nothing then.
    std::optional<bool> isLink(QStringView name) const;

    // The id of the entry a conflict copy belongs to: its folder for the copy of a page
    // file or page metadata, else the file's base name; empty for a name that is no copy.
    static QString conflictId(QStringView relativePath);

private:
    void buildCache(const QString &libraryPath);
    // Takes what one path, relative to the library folder, tells.
    void note(const QString &path);
    Entry &recordFor(QStringView id);

    QHash<entry::Id, Entry> m_entries;
    bool m_linksListed = false;
    QSet<QString> m_links;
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
