#pragma once

// What a document's content file keeps beside its pages and view: free key-value texts
// (extraMetadata), the metadata of an imported file (documentMetadata) and how often and
// when the keyboard was used on it (keyboardMetadata).

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariant>

class DocumentExtraMetadata
{
public:
    QJsonObject extraMetadata() const;
    // The fallback for a key without a value, or with an empty one.
    QString extraMetadataValue(const QString &key, const QString &fallback = {}) const;
    const QMap<QString, QVariant> &documentMetadata() const { return m_documentMetadata; }
    QJsonObject documentMetadataJson() const;
    const QJsonObject &keyboardMetadata() const { return m_keyboardMetadata; }

    // Whether it changed anything.
    bool setExtraMetadata(const QString &key, const QString &value);
    bool setDocumentMetadata(QMap<QString, QVariant> metadata);
    // One more use, at the given time (milliseconds since the epoch).
    void countKeyboardUse(qint64 now);

    // The content file's extra texts, merged into those held (whether that changed any), and
    // the imported file's metadata, when the file has any.
    bool readExtraAndDocumentMetadata(const QJsonObject &content);
    void readKeyboardMetadata(const QJsonObject &content);

private:
    QMap<QString, QString> m_extraMetadata;
    QMap<QString, QVariant> m_documentMetadata;
    QJsonObject m_keyboardMetadata;
};
