/*
 * Takes relative entry paths apart by their '/' and '.' bytes, checks their shape, and joins them
 * to a root folder. Most of the queries work on the raw bytes and need no file to exist. Paths of
 * the form id/page/name pass through splitThreePartPath, which hands out the parts only after all
 * three have been accepted.
 */
#include "entryfile/path.h"

#include "entryfile/id-validation.h"

#include <QUuid>

namespace entry::file {

Id Path::entryId() const
{
    // The path "." has to be caught first: the loop below would stop at its first byte and give an
    // empty id.
    if (m_bytes == QByteArrayView("."))
        return Id(".");
    qsizetype end = 0;
    while (end < m_bytes.size() && m_bytes[end] != '.' && m_bytes[end] != '/')
        ++end;
    return Id(QByteArrayView(m_bytes.constData(), end));
}

// A plain prefix test is not enough: "abc" must not claim "abcd.qz", so the byte after the id has
// to be a separator. That byte exists, because the path starts with the id and equal lengths have
// already returned.
bool Path::belongsTo(const Id &id) const
{
    const QByteArray &idBytes = id.data();
    if (!m_bytes.startsWith(idBytes))
        return false;
    if (m_bytes.size() == idBytes.size())
        return true;
    const char next = m_bytes[idBytes.size()];
    return next == '.' || next == '/';
}

bool Path::isBareName() const
{
    return !m_bytes.contains('/') && !m_bytes.contains('.');
}

bool Path::isThreePartPath() const
{
    return m_bytes.count('/') == 2;
}

bool Path::endsWithAny(const QStringList &suffixes) const
{
    const QString text = toString();
    for (const QString &suffix : suffixes) {
        if (text.endsWith(suffix, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QByteArray Path::suffix() const
{
    // Cuts at the last dot and keeps it, while baseName cuts at the first dot of the last
    // component: "id/p.a.b" has the suffix ".b" and the base name "p".
    const qsizetype dot = m_bytes.lastIndexOf('.');
    return dot < 0 ? QByteArray() : m_bytes.mid(dot);
}

QByteArray Path::baseName() const
{
    // Without a slash lastIndexOf gives -1, so the copy starts at 0 and takes the whole path.
    const QByteArray last = m_bytes.mid(m_bytes.lastIndexOf('/') + 1);
    const qsizetype dot = last.indexOf('.');
    return dot < 0 ? last : last.left(dot);
}

bool Path::isMetadataPath() const
{
    return m_bytes.endsWith(".metadata");
}

bool Path::isValid() const
{
    if (m_bytes.contains("..") || m_bytes.contains("//") || m_bytes.contains(' '))
        return false;
    if (m_bytes.count('/') > 2 || m_bytes.count('.') > 1)
        return false;
    // At most one dot is left at this point, and it must belong to the last component. "a.b/c" has
    // its dot at 1 and its last slash at 3 and is refused; "a/b.c" passes.
    const qsizetype lastSlash = m_bytes.lastIndexOf('/');
    const qsizetype firstDot = m_bytes.indexOf('.');
    return !(lastSlash > 0 && firstDot >= 0 && firstDot < lastSlash);
}

Path operator+(const Path &path, QStringView suffix)
{
    return Path(path.data() + suffix.toUtf8());
}

namespace {

QString joinedPath(QStringView root, QStringView relative)
{
    // Only the root's last character is looked at, so an empty root gets the "/" too.
    QString path = root.toString();
    if (root.isEmpty() || !root.endsWith(u'/'))
        path += u'/';
    return path + relative.toString();
}

// A component that names a file inside the folder it is joined to.
bool isPlainFileName(QStringView name)
{
    // A '/' is not looked for, because the caller passes only what follows the last slash.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'\\')
        && !name.contains(QChar(u'\0'));
}

} // namespace

QString absolutePath(QStringView root, const Path &path)
{
    return joinedPath(root, path.toString());
}

QString absolutePath(QStringView root, QByteArrayView relative)
{
    return joinedPath(root, QString::fromUtf8(relative));
}

std::string format_as(const Path &path)
{
    return std::string(path.toStringView());
}

std::optional<ThreePartPath> splitThreePartPath(QStringView path)
{
    if (path.count(u'/') != 2)
        return std::nullopt;
    // Exactly two slashes are known here, so first lies before last and the slices stay in range.
    // For "a/b/c.qz" they are at 1 and 3, which gives "a", "b" and "c.qz".
    const qsizetype first = path.indexOf(u'/');
    const qsizetype last = path.lastIndexOf(u'/');
    const QStringView id = path.first(first);
    const QStringView middle = path.sliced(first + 1, last - first - 1);
    const QStringView name = path.sliced(last + 1);
    // The id and page id are joined into folder names, the name into a file name: each is
    // checked here, where it comes in from the network.
    if (!acceptEntryId(Id(id), "resource path") || !acceptPageId(middle, "resource path"))
        return std::nullopt;
    if (!isPlainFileName(name))
        return std::nullopt;
    return ThreePartPath {Id(id), middle, name};
}

bool isUuidString(QStringView text)
{
    // The length of 36 rules out the form in braces, which QUuid would also accept. The all-zero
    // UUID is refused as well, since it counts as null.
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

bool isPageFileName(QStringView text)
{
    return text.endsWith(u".qz") || text.endsWith(u"-metadata.json");
}

QDataStream &operator<<(QDataStream &stream, const Path &path)
{
    return stream << path.data();
}

QDataStream &operator>>(QDataStream &stream, Path &path)
{
    QByteArray bytes;
    stream >> bytes;
    path = Path(std::move(bytes));
    return stream;
}

} // namespace entry::file

namespace entry {

file::Path operator+(const Id &id, QStringView suffix)
{
    return file::Path(id.data() + suffix.toUtf8());
}

} // namespace entry
