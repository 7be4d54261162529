#pragma once

// What the tool settings need of an open document: its extra metadata and its entry lock.
// The entry model's document answers it.

#include <QObject>
#include <QString>

class ToolSettingsDocument : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Empty for a missing key.
    virtual QString extraMetadata(const QString &key) const = 0;
    // Marks the metadata changed only when the key is new or the value differs.
    virtual void setExtraMetadata(const QString &key, const QString &value) = 0;
    virtual bool lock() = 0;
    // At its last level stores the changes and asks for an upload.
    virtual void unlock() = 0;
    virtual void markChanged() = 0;
};
