#pragma once

// A file of the library named relative to the library root: "<id>.metadata",
// "<id>/<page>.qz", "<id>.thumbnails/<page>.png". UTF-8 bytes with "/" between components
// and no leading "/"; the first component up to its first "." names the entry. Nothing is
// checked on construction: sync carries these paths in its tree and state file as it found
// them, and what comes from outside is checked where it is taken apart
// (splitThreePartPath) or joined with a root.

#include "entryfile/entry-id.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDataStream>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <fmt/format.h>

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace entry::file {

class Path
{
public:
    Path() = default;
    explicit Path(QByteArray bytes) : m_bytes(std::move(bytes)) { }
    explicit Path(QByteArrayView bytes) : m_bytes(bytes.toByteArray()) { }
    explicit Path(std::string_view bytes)
        : m_bytes(bytes.data(), static_cast<qsizetype>(bytes.size()))
    { }
    explicit Path(const char *bytes) : Path(QByteArrayView(bytes)) { }

    const QByteArray &data() const { return m_bytes; }
    QByteArrayView toByteArrayView() const { return QByteArrayView(m_bytes); }
    std::string_view toStringView() const
    {
        return std::string_view(m_bytes.constData(), static_cast<size_t>(m_bytes.size()));
    }
    QString toString() const { return QString::fromUtf8(m_bytes); }
    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }

    // The bytes before the first "." or "/"; the root id for the path ".".
    Id entryId() const;
    // The path is the id itself or continues after it with "." or "/".
    bool belongsTo(const Id &id) const;
    bool isBareName() const;
    bool isThreePartPath() const;
    bool endsWithAny(const QStringList &suffixes) const;

    // From the last "." to the end, dot included; empty without a ".".
    QByteArray suffix() const;
    // The last component, cut before its first ".".
    QByteArray baseName() const;
    bool isMetadataPath() const;
    // The shape of the library's own relative paths: no "..", "//" or space, at most two
    // "/" and one ".", and no "." in a folder component.
    bool isValid() const;

    friend bool operator==(const Path &a, const Path &b) { return a.m_bytes == b.m_bytes; }
    friend bool operator==(const Path &path, const Id &id) { return path.m_bytes == id.data(); }
    friend std::strong_ordering operator<=>(const Path &a, const Path &b)
    {
        const int order = a.m_bytes.compare(b.m_bytes, Qt::CaseSensitive);
        return order < 0
            ? std::strong_ordering::less
            : (order > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

private:
    QByteArray m_bytes;
};

using Paths = std::vector<Path>;

Path operator+(const Path &path, QStringView suffix);

// The root, "/" unless the root already ends with one, then the path. An empty root gives
// a path that starts with "/".
QString absolutePath(QStringView root, const Path &path);
QString absolutePath(QStringView root, QByteArrayView relative);

// The text of log records.
std::string format_as(const Path &path);

// A resource path "<document id>/<page id>/<resource name>" from the network, taken apart
// into its three components. Only a valid entry id and page id are accepted, and the
// resource name must be a plain file name, so the parts can be joined into paths again.
struct ThreePartPath
{
    Id id;
    QStringView middle;
    QStringView last;
};
std::optional<ThreePartPath> splitThreePartPath(QStringView path);

// 36 characters that read as a UUID other than the nil one.
bool isUuidString(QStringView text);
// A page file ".qz" or a page's "-metadata.json".
bool isPageFileName(QStringView text);

QDataStream &operator<<(QDataStream &stream, const Path &path);
QDataStream &operator>>(QDataStream &stream, Path &path);

} // namespace entry::file

namespace entry {

// The id followed by the UTF-8 of the suffix: the name of an entry-level file.
file::Path operator+(const Id &id, QStringView suffix);

} // namespace entry

Q_DECLARE_METATYPE(entry::file::Path)

template<>
struct fmt::formatter<entry::file::Path> : fmt::formatter<fmt::string_view>
{
    auto format(const entry::file::Path &path, format_context &context) const
    {
        return fmt::formatter<fmt::string_view>::format(
            fmt::string_view(path.toStringView().data(), path.toStringView().size()), context);
    }
};
