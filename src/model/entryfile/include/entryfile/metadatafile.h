#pragma once

// An entry's ".metadata" file: its name, parent folder, kind, times and flags.
//
//   {"type": "DocumentType", "visibleName": "...", "parent": "<id>",
//    "lastModified": "<ms>", "createdTime": "<ms>", "pinned": false, "new": false,
//    "source": "...", "lastOpened": "<ms>", "lastOpenedPage": 3,
//    "convertLegacyFailed": true,
//    "fieldsModified": {"visibleName": "<ms>", "parent": "<ms>", "pinned": "<ms>"}}
//
// Times are milliseconds since the epoch written as decimal strings. The last three keys
// belong to documents (and entries of unknown kind) only, and "convertLegacyFailed" is
// written only when set. Unknown keys are kept.
//
// "lastModified" moves with every change of the entry (a tag, a page), so it cannot tell which
// of two devices renamed, moved or pinned an entry last; "fieldsModified" keeps, for each of
// those fields, when it was last changed, and is written only once one was.

#include "entryfile/id-validation.h"
#include "entryfile/jsonfile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>

class MetadataFile : public entry::file::JsonFile
{
public:
    enum Type { UnknownType = 0, DocumentType = 1, CollectionType = 2, TemplateType = 3 };

    MetadataFile() = default;
    explicit MetadataFile(const QJsonObject &object) { fromJson(object); }

    // Nothing when the file cannot be read or is not JSON.
    static std::unique_ptr<MetadataFile> load(FileSystem &fs, const QString &path);

    // Values that cannot be used read as the defaults; never fails.
    bool fromJson(const QJsonObject &object) override;
    QJsonObject toJson() const override;

    // Exact and case-sensitive; also the short and lower-case names of older files.
    static Type typeFromString(const QString &text);
    static QString typeToString(Type type);

    qint64 lastModified() const { return m_lastModified; }
    qint64 createdTime() const { return m_createdTime; }
    bool isPinned() const { return m_pinned; }
    const QString &visibleName() const { return m_visibleName; }
    // The parent's id as UTF-8; empty for the top level.
    const QByteArray &parent() const { return m_parent; }
    Type type() const { return m_type; }
    bool isNew() const { return m_new; }
    const QString &source() const { return m_source; }
    bool convertLegacyFailed() const { return m_convertLegacyFailed; }
    qint64 lastOpened() const { return m_lastOpened; }
    int lastOpenedPage() const { return m_lastOpenedPage; }
    // When the field of that JSON key was last changed; 0 when no change of it was recorded.
    qint64 fieldModified(const QString &key) const { return m_fieldsModified.value(key, 0); }
    static const QString &fieldsModifiedKey();

    // Each reports whether the value changed; a change marks the file dirty.
    bool setLastModified(qint64 time) { return setIfChanged(m_lastModified, time); }
    bool setCreatedTime(qint64 time) { return setIfChanged(m_createdTime, time); }
    bool setPinned(bool pinned) { return setIfChanged(m_pinned, pinned); }
    // Cut to MaxVisibleNameLength, as a read name is.
    bool setVisibleName(const QString &name)
    {
        return setIfChanged(m_visibleName, entry::boundedVisibleName(name));
    }
    bool setParent(const QByteArray &parent) { return setIfChanged(m_parent, parent); }
    bool setType(Type type) { return setIfChanged(m_type, type); }
    bool setNew(bool isNew) { return setIfChanged(m_new, isNew); }
    bool setSource(const QString &source) { return setIfChanged(m_source, source); }
    bool setConvertLegacyFailed(bool failed) { return setIfChanged(m_convertLegacyFailed, failed); }
    bool setLastOpened(qint64 time) { return setIfChanged(m_lastOpened, time); }
    bool setLastOpenedPage(int page) { return setIfChanged(m_lastOpenedPage, page); }
    // Records when a person changed the field of that JSON key.
    void setFieldModified(const QString &key, qint64 time)
    {
        if (m_fieldsModified.value(key, 0) == time)
            return;
        m_fieldsModified.insert(key, time);
        markDirty();
    }

private:
    qint64 m_lastModified = 0;
    qint64 m_createdTime = 0;
    bool m_pinned = false;
    QString m_visibleName;
    QByteArray m_parent;
    Type m_type = UnknownType;
    bool m_new = false;
    QString m_source;
    bool m_convertLegacyFailed = false;
    qint64 m_lastOpened = 0;
    int m_lastOpenedPage = -1;
    QMap<QString, qint64> m_fieldsModified;
};
