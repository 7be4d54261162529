#pragma once

// A document's ".local" file: what this device alone records about the document, the
// content format version it last saw. Keys it does not know are kept. Used by one thread at
// a time.

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

class LocalMetadata : public QObject
{
    Q_OBJECT

public:
    explicit LocalMetadata(QString path);
    ~LocalMetadata() override;

    // False for a missing file; true otherwise, also for one that does not parse. The second
    // takes the caller's word for whether the file exists.
    bool load();
    bool load(bool exists);
    // Writes the version into the object on disk; creates the file when it is missing.
    bool store();
    bool remove();
    void setContentFormatVersion(int version) { m_contentFormatVersion = version; }
    std::optional<int> contentFormatVersion() const { return m_contentFormatVersion; }
    const QString &path() const { return m_path; }

    // An empty object for a missing or unreadable file.
    static QJsonObject loadJson(const QString &path);

private:
    // An empty object for an unreadable file.
    static QJsonObject parseFile(const QString &path);

    std::optional<int> m_contentFormatVersion;
    QString m_path;
};
