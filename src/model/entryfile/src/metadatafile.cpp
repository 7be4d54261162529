/*
 * Converts an entry's metadata between its JSON file and typed fields. load goes through
 * loadFromFile, which parses the file and hands the object to fromJson. fromJson takes the known
 * keys out of a copy of that object, so that what is left over is the unknown keys, which it
 * passes to setExtraJson. toJson starts from remainder() and writes the typed fields over it.
 */
#include "entryfile/metadatafile.h"

#include "entryfile/id-validation.h"

#include "entryfile-log.h"

#include <QJsonValue>

namespace {

const QString kMetaType = QStringLiteral("type");
const QString kMetaLastModified = QStringLiteral("lastModified");
const QString kMetaCreatedTime = QStringLiteral("createdTime");
const QString kMetaVisibleName = QStringLiteral("visibleName");
const QString kMetaPinned = QStringLiteral("pinned");
const QString kMetaParent = QStringLiteral("parent");
const QString kMetaNew = QStringLiteral("new");
const QString kMetaSource = QStringLiteral("source");
const QString kMetaConvertLegacyFailed = QStringLiteral("convertLegacyFailed");
const QString kMetaLastOpened = QStringLiteral("lastOpened");
const QString kMetaLastOpenedPage = QStringLiteral("lastOpenedPage");
const QString kMetaFieldsModified = QStringLiteral("fieldsModified");

// The key's value, taken out of the object; undefined when it is missing.
QJsonValue take(QJsonObject &object, const QString &key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return QJsonValue(QJsonValue::Undefined);
    // Copied before the erase, which invalidates the iterator.
    QJsonValue value = it.value();
    object.erase(it);
    return value;
}

// A decimal string; 0 for anything else.
qint64 timeFrom(const QJsonValue &value)
{
    bool ok = false;
    // toString gives an empty string for a JSON number, so the string "1700" reads as 1700 but the
    // number 1700 reads as 0.
    const qint64 time = value.toString().toLongLong(&ok, 10);
    return ok ? time : 0;
}

// An entry of unknown type counts as a document here, so its last-opened keys are still written.
bool hasDocumentKeys(MetadataFile::Type type)
{
    return type != MetadataFile::CollectionType && type != MetadataFile::TemplateType;
}

} // namespace

std::unique_ptr<MetadataFile> MetadataFile::load(FileSystem &fs, const QString &path)
{
    auto file = std::make_unique<MetadataFile>();
    // fromJson accepts any object, so null means that the file could not be read or parsed.
    if (!file->loadFromFile(fs, path))
        return nullptr;
    return file;
}

bool MetadataFile::fromJson(const QJsonObject &object)
{
    QJsonObject rest = object;
    m_lastModified = timeFrom(take(rest, kMetaLastModified));
    m_createdTime = timeFrom(take(rest, kMetaCreatedTime));
    m_visibleName = entry::boundedVisibleName(take(rest, kMetaVisibleName).toString());
    m_pinned = take(rest, kMetaPinned).toBool();
    m_parent = take(rest, kMetaParent).toString().toUtf8();
    // The parent names a folder of the library; what is not an entry id names none.
    if (!m_parent.isEmpty()
        && !entry::acceptEntryId(entry::Id(QByteArrayView(m_parent)), "metadata parent"))
        m_parent.clear();
    m_type = typeFromString(take(rest, kMetaType).toString());
    m_new = take(rest, kMetaNew).toBool();
    m_source = take(rest, kMetaSource).toString();
    // Reading never clears the flag.
    if (take(rest, kMetaConvertLegacyFailed).toBool())
        m_convertLegacyFailed = true;
    const QJsonValue lastOpened = take(rest, kMetaLastOpened);
    // Needs m_lastModified to be read already. Only a missing key falls back to it; a key that is
    // present but malformed gives 0.
    m_lastOpened = lastOpened.isUndefined() ? m_lastModified : timeFrom(lastOpened);
    const QJsonValue lastOpenedPage = take(rest, kMetaLastOpenedPage);
    // A missing key leaves the field as it was, while a value that is not an integer sets it to 0.
    if (!lastOpenedPage.isUndefined())
        m_lastOpenedPage = lastOpenedPage.toInt(0);
    m_fieldsModified.clear();
    const QJsonObject fieldsModified = take(rest, kMetaFieldsModified).toObject();
    for (auto it = fieldsModified.begin(); it != fieldsModified.end(); ++it) {
        // Malformed times come back as 0 and are left out with the negative ones, so the map holds
        // positive times only.
        if (const qint64 time = timeFrom(it.value()); time > 0)
            m_fieldsModified.insert(it.key(), time);
    }
    setExtraJson(std::move(rest));
    // Clearing the parent or cutting the name above does not leave the object dirty: loading alone
    // does not count as a change.
    setDirty(false);
    return true;
}

QJsonObject MetadataFile::toJson() const
{
    // The remainder goes in first so that the inserts below win over a key of the same name.
    QJsonObject object = remainder();
    object.insert(kMetaType, typeToString(m_type));
    object.insert(kMetaLastModified, QString::number(m_lastModified));
    object.insert(kMetaVisibleName, m_visibleName);
    object.insert(kMetaCreatedTime, QString::number(m_createdTime));
    object.insert(kMetaPinned, m_pinned);
    object.insert(kMetaParent, QString::fromUtf8(m_parent));
    object.insert(kMetaNew, m_new);
    object.insert(kMetaSource, m_source);
    // fromJson has already taken these keys out of the remainder, so a collection or template that
    // was read with them is written without them.
    if (hasDocumentKeys(m_type)) {
        if (m_convertLegacyFailed)
            object.insert(kMetaConvertLegacyFailed, true);
        object.insert(kMetaLastOpened, QString::number(m_lastOpened));
        object.insert(kMetaLastOpenedPage, m_lastOpenedPage);
    }
    if (!m_fieldsModified.isEmpty()) {
        QJsonObject fieldsModified;
        for (auto it = m_fieldsModified.begin(); it != m_fieldsModified.end(); ++it)
            fieldsModified.insert(it.key(), QString::number(it.value()));
        object.insert(kMetaFieldsModified, fieldsModified);
    }
    return object;
}

const QString &MetadataFile::fieldsModifiedKey()
{
    return kMetaFieldsModified;
}

MetadataFile::Type MetadataFile::typeFromString(const QString &text)
{
    // Three spellings are read, but typeToString writes only the first: "DOC" becomes
    // "DocumentType" at the next write. The comparison is case-sensitive.
    if (text == u"DocumentType" || text == u"DOC" || text == u"document")
        return DocumentType;
    if (text == u"CollectionType" || text == u"COL" || text == u"collection")
        return CollectionType;
    if (text == u"TemplateType")
        return TemplateType;
    return UnknownType;
}

QString MetadataFile::typeToString(Type type)
{
    switch (type) {
    case DocumentType:
        return QStringLiteral("DocumentType");
    case CollectionType:
        return QStringLiteral("CollectionType");
    case TemplateType:
        return QStringLiteral("TemplateType");
    case UnknownType:
        break;
    }
    // Reads back as UnknownType, because typeFromString does not recognise it. The text the file
    // held before is not kept.
    return QStringLiteral("UnknownType");
}
