#pragma once

// The kinds of file a library document is, one row each: everything the library, the
// document, its worker, the sync and QML decide by a document's type. A row leaves out no
// field (each is `Required`, so a designated initializer that skips one does not compile),
// and every enumerator of FileType has its row (the switch below names them all, and a
// missing case is an error, not a warning). A new kind is its enumerator, its row, and the
// library that opens it.
//
// The enumerators' numbers are stored nowhere but passed to QML and between threads, so they
// stay; the keys are what content files store ("fileType") and what the worker's registries
// are keyed by, so they stay too.

#include <QObject>
#include <QStringView>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace entry::kinds {
Q_NAMESPACE

enum class FileType { Undefined = 0, Notebook = 1, Pdf = 2, Ebook = 3 };
Q_ENUM_NS(FileType)

// A field a row must give: it has no default, so an initializer without it does not compile.
template<typename T>
struct Required
{
    constexpr Required(T given) : value(given) { }
    template<typename U>
    requires std::is_convertible_v<U, T>
    constexpr Required(const U &given) : value(given) { }
    T value;
};

// A few file-name suffixes, in their order.
class Suffixes
{
public:
    constexpr Suffixes(std::initializer_list<std::u16string_view> suffixes)
    {
        for (std::u16string_view suffix : suffixes)
            m_items[m_count++] = suffix;
    }
    constexpr const std::u16string_view *begin() const { return m_items.data(); }
    constexpr const std::u16string_view *end() const { return m_items.data() + m_count; }
    constexpr std::size_t size() const { return m_count; }
    constexpr bool empty() const { return m_count == 0; }
    constexpr std::u16string_view front() const { return m_items[0]; }
    constexpr bool contains(std::u16string_view suffix) const
    {
        for (std::u16string_view item : *this) {
            if (item == suffix)
                return true;
        }
        return false;
    }

private:
    std::array<std::u16string_view, 4> m_items {};
    std::size_t m_count = 0;
};

struct FileKind
{
    Required<FileType> type;
    // What the content file stores as "fileType", and the name the worker's renderer and
    // kind registries know the type by.
    Required<std::u16string_view> key;
    // The suffixes of the files an import takes as this kind, lower case, without the dot.
    Required<Suffixes> importSuffixes;
    // The entry-level files ("<id>" followed by the suffix) of the document's source: first
    // the file that an import copies in, then those made from it. A clean copy takes only
    // the first.
    Required<Suffixes> sourceFiles;
    // Which of sourceFiles sync takes; the others each device makes for itself.
    Required<Suffixes> syncSuffixes;
    // Its pages are drawn over the pages of a source document.
    Required<bool> backsPages;
    // The text that names the kind on a document's card while it has no thumbnail.
    Required<std::u16string_view> badge;
    // The program lays its text out into pages, at the size and in the font the person
    // chooses (a book).
    Required<bool> reflows;
    // Sync says so when the first of sourceFiles is gone while the rest of the document is
    // there.
    Required<bool> saysLostSource;
    // The library of the document layer that opens the kind, whose `<library>/filekind.h`
    // declares `<library>::registerFileKind()`; the build reads it from here, builds the
    // library after the worker, links it into the shell and calls its registration at start.
    // Empty for the kinds the worker opens itself.
    Required<std::u16string_view> library;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
// The rows. No default: an enumerator without its case does not compile.
constexpr std::optional<FileKind> fileKindRow(FileType type)
{
    switch (type) {
    case FileType::Undefined:
        return FileKind {.type = FileType::Undefined,
                         .key = u"undefined",
                         .importSuffixes = {{}},
                         .sourceFiles = {{}},
                         .syncSuffixes = {{}},
                         .backsPages = false,
                         .badge = u"",
                         .reflows = false,
                         .saysLostSource = false,
                         .library = u""};
    case FileType::Notebook:
        return FileKind {.type = FileType::Notebook,
                         .key = u"notebook",
                         .importSuffixes = {{}},
                         .sourceFiles = {{}},
                         .syncSuffixes = {{}},
                         .backsPages = false,
                         .badge = u"",
                         .reflows = false,
                         .saysLostSource = false,
                         .library = u""};
    case FileType::Pdf:
        return FileKind {.type = FileType::Pdf,
                         .key = u"pdf",
                         .importSuffixes = {{u"pdf"}},
                         .sourceFiles = {{u".pdf"}},
                         .syncSuffixes = {{u".pdf"}},
                         .backsPages = true,
                         .badge = u"PDF",
                         .reflows = false,
                         .saysLostSource = true,
                         .library = u""};
    // On the device the book is printed into a PDF beside it, which is shown and synced; its
    // index is the device's own.
    case FileType::Ebook:
        return FileKind {.type = FileType::Ebook,
                         .key = u"epub",
                         .importSuffixes = {{u"epub"}},
                         .sourceFiles = {{u".epub", u".epubindex", u".pdf"}},
                         .syncSuffixes = {{u".epub", u".pdf"}},
                         .backsPages = true,
                         .badge = u"EPUB",
                         .reflows = true,
                         .saysLostSource = true,
                         .library = u"epub"};
    }
    return std::nullopt;
}
#pragma GCC diagnostic pop

namespace detail {

// The enumerators run from 0 without a gap: the first number without a row ends them.
consteval std::size_t fileKindCount()
{
    std::size_t count = 0;
    while (fileKindRow(static_cast<FileType>(count)))
        ++count;
    return count;
}

template<std::size_t... Index>
consteval std::array<FileKind, sizeof...(Index)> fileKindRows(std::index_sequence<Index...>)
{
    return {*fileKindRow(static_cast<FileType>(Index))...};
}

consteval bool fileKindsAreSound(std::span<const FileKind> rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FileKind &row = rows[i];
        if (static_cast<std::size_t>(row.type.value) != i || row.key.value.empty())
            return false;
        for (std::u16string_view synced : row.syncSuffixes.value) {
            if (!row.sourceFiles.value.contains(synced))
                return false;
        }
        for (std::u16string_view file : row.sourceFiles.value) {
            if (file.empty() || file.front() != u'.')
                return false;
        }
        if (row.saysLostSource.value && row.sourceFiles.value.empty())
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (rows[j].key.value == row.key.value)
                return false;
            for (std::u16string_view suffix : row.importSuffixes.value) {
                if (rows[j].importSuffixes.value.contains(suffix))
                    return false;
            }
        }
    }
    return true;
}

} // namespace detail

inline constexpr auto kFileKinds
    = detail::fileKindRows(std::make_index_sequence<detail::fileKindCount()>());

static_assert(detail::fileKindsAreSound(kFileKinds),
              "each row is its enumerator's, in order, with a key and import suffixes of its own, "
              "source files named by their suffix and synced files among them");

constexpr const FileKind &fileKind(FileType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < kFileKinds.size() ? kFileKinds[index] : kFileKinds[0];
}

// Undefined for a key that is no row's.
constexpr const FileKind &fileKindForKey(std::u16string_view key)
{
    for (const FileKind &row : kFileKinds) {
        if (row.key.value == key)
            return row;
    }
    return kFileKinds[0];
}

// Of a file to import, by its suffix in lower case; null for a suffix that no kind imports.
constexpr const FileKind *fileKindForImportSuffix(std::u16string_view suffix)
{
    for (const FileKind &row : kFileKinds) {
        if (row.importSuffixes.value.contains(suffix))
            return &row;
    }
    return nullptr;
}

namespace detail {

// Every row's source files once, in the rows' order, and how many there are.
consteval std::pair<std::array<std::u16string_view, 4 * kFileKinds.size()>, std::size_t>
sourceFiles()
{
    std::array<std::u16string_view, 4 * kFileKinds.size()> suffixes {};
    std::size_t count = 0;
    for (const FileKind &row : kFileKinds) {
        for (std::u16string_view file : row.sourceFiles.value) {
            bool seen = false;
            for (std::size_t i = 0; i < count; ++i)
                seen = seen || suffixes[i] == file;
            if (!seen)
                suffixes[count++] = file;
        }
    }
    return {suffixes, count};
}

} // namespace detail

// The entry-level files of every kind's source, each once, in the rows' order.
inline constexpr auto kSourceFileSuffixes = [] {
    constexpr auto all = detail::sourceFiles();
    std::array<std::u16string_view, all.second> suffixes {};
    for (std::size_t i = 0; i < all.second; ++i)
        suffixes[i] = all.first[i];
    return suffixes;
}();

// Sync takes the file of this suffix for one kind at least.
constexpr bool isSyncedSourceFile(std::u16string_view suffix)
{
    for (const FileKind &row : kFileKinds) {
        if (row.syncSuffixes.value.contains(suffix))
            return true;
    }
    return false;
}

// The table's texts as Qt takes them, and Qt's as the table takes them.
inline QStringView qs(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::u16string_view sv(QStringView text)
{
    return std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size()));
}

} // namespace entry::kinds
