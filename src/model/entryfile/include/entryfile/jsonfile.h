#pragma once

// The base of an entry's JSON side files (its metadata file, the content files of folders
// and templates). A subclass reads the keys it knows out of the file's object and keeps the
// rest, which it writes back unchanged, so keys written by newer or other programs survive.
// The dirty flag says whether the object differs from what was last read or written.

#include <QJsonObject>
#include <QString>

#include <utility>

class FileSystem;

namespace entry::file {

class JsonFile
{
public:
    // Takes the parsed top-level object; false when it is not acceptable.
    virtual bool fromJson(const QJsonObject &object) = 0;
    virtual QJsonObject toJson() const = 0;
    virtual ~JsonFile() = default;

    // Refuses files over 10 MiB. A failed load leaves the object as it was.
    bool loadFromFile(FileSystem &fs, const QString &path);
    // Written to a temporary file that is flushed to disk and then renamed over the target,
    // so the target holds the old or the new content whole. A failed write keeps the dirty
    // flag, so that a later store tries again. mode is the file system's verification mode.
    bool writeToFile(FileSystem &fs, const QString &path, int mode);

    bool isDirty() const { return m_dirty; }
    void markDirty() { m_dirty = true; }
    const QJsonObject &remainder() const { return m_remainder; }
    // Replaces the kept keys without touching the dirty flag.
    void setExtraJson(QJsonObject object) { m_remainder = std::move(object); }

protected:
    JsonFile() = default;
    JsonFile(const JsonFile &) = default;
    JsonFile &operator=(const JsonFile &) = default;

    void setDirty(bool dirty) { m_dirty = dirty; }
    // Assigns and marks the file dirty when the value differs; true when it did.
    template<typename T, typename U>
    bool setIfChanged(T &member, U &&value)
    {
        if (member == value)
            return false;
        member = std::forward<U>(value);
        m_dirty = true;
        return true;
    }

private:
    bool m_dirty = false;
    QJsonObject m_remainder;
};

} // namespace entry::file
