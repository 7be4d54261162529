/*
 * Holds three independent groups of values read from a document's content JSON. The setters report
 * whether anything changed, which lets the document skip needless writes.
 */
#include "document/documentextrametadata.h"

#include <utility>

QJsonObject DocumentExtraMetadata::extraMetadata() const
{
    QJsonObject object;
    for (auto it = m_extraMetadata.cbegin(); it != m_extraMetadata.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QString DocumentExtraMetadata::extraMetadataValue(const QString &key, const QString &fallback) const
{
    const QString value = m_extraMetadata.value(key);
    return value.isEmpty() ? fallback : value;
}

QJsonObject DocumentExtraMetadata::documentMetadataJson() const
{
    return QJsonObject::fromVariantMap(m_documentMetadata);
}

bool DocumentExtraMetadata::setExtraMetadata(const QString &key, const QString &value)
{
    const auto found = m_extraMetadata.constFind(key);
    // A missing key differs from one held with an empty text, so setting an empty text for a new
    // key counts as a change.
    if (found != m_extraMetadata.cend() && *found == value)
        return false;
    m_extraMetadata.insert(key, value);
    return true;
}

bool DocumentExtraMetadata::setDocumentMetadata(QMap<QString, QVariant> metadata)
{
    if (metadata == m_documentMetadata)
        return false;
    m_documentMetadata = std::move(metadata);
    return true;
}

void DocumentExtraMetadata::countKeyboardUse(qint64 now)
{
    // Without a count yet this gives 0, so the first use stores 1.
    const int count = m_keyboardMetadata.value(QLatin1String("count")).toInt(0);
    m_keyboardMetadata.insert(QLatin1String("count"), count + 1);
    // JSON numbers are doubles, which hold a time in milliseconds exactly.
    m_keyboardMetadata.insert(QLatin1String("timestamp"), static_cast<double>(now));
}

bool DocumentExtraMetadata::readExtraAndDocumentMetadata(const QJsonObject &content)
{
    bool changed = false;
    const QJsonObject extra = content.value(QLatin1String("extraMetadata")).toObject();
    // The setter stands before the ||, so it runs for each key even after an earlier one reported
    // a change. Keys the content lacks stay as they are.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        changed = setExtraMetadata(it.key(), it.value().toString()) || changed;
    // Replaced as a whole, and not part of the returned value.
    if (content.contains(QLatin1String("documentMetadata")))
        m_documentMetadata
            = content.value(QLatin1String("documentMetadata")).toObject().toVariantMap();
    return changed;
}

void DocumentExtraMetadata::readKeyboardMetadata(const QJsonObject &content)
{
    m_keyboardMetadata = content.value(QLatin1String("keyboardMetadata")).toObject();
}
