#include "entryfile/contentfiles.h"

#include <QJsonArray>
#include <QJsonValue>

namespace entry::file {

namespace {

const QString kTags = QStringLiteral("tags");
const QString kLandscape = QStringLiteral("landscape");
const QString kCategories = QStringLiteral("categories");

// A copied list must mark its own file dirty, not the one it was copied from.
void markDirtyOnChange(EntryTags &tags, JsonFile &file)
{
    tags.setOnChanged([&file] { file.markDirty(); });
}

// The tags out of the object; a missing key or one that is not an array reads as none.
void takeTags(QJsonObject &object, EntryTags &tags)
{
    tags.fromJson(object.take(kTags).toArray());
}

} // namespace

CollectionContentFile::CollectionContentFile()
{
    markDirtyOnChange(m_tags, *this);
}

CollectionContentFile::CollectionContentFile(const CollectionContentFile &other)
    : JsonFile(other), m_tags(other.m_tags)
{
    markDirtyOnChange(m_tags, *this);
}

CollectionContentFile &CollectionContentFile::operator=(const CollectionContentFile &other)
{
    JsonFile::operator=(other);
    m_tags = other.m_tags;
    markDirtyOnChange(m_tags, *this);
    return *this;
}

bool CollectionContentFile::fromJson(const QJsonObject &object)
{
    QJsonObject rest = object;
    takeTags(rest, m_tags);
    setExtraJson(std::move(rest));
    // Last: reading the tags fired their change callback.
    setDirty(false);
    return true;
}

QJsonObject CollectionContentFile::toJson() const
{
    QJsonObject object = remainder();
    object.insert(kTags, m_tags.toJson());
    return object;
}

TemplateContentFile::TemplateContentFile()
{
    markDirtyOnChange(m_tags, *this);
}

TemplateContentFile::TemplateContentFile(const TemplateContentFile &other)
    : JsonFile(other),
      m_tags(other.m_tags),
      m_landscape(other.m_landscape),
      m_categories(other.m_categories)
{
    markDirtyOnChange(m_tags, *this);
}

TemplateContentFile &TemplateContentFile::operator=(const TemplateContentFile &other)
{
    JsonFile::operator=(other);
    m_tags = other.m_tags;
    m_landscape = other.m_landscape;
    m_categories = other.m_categories;
    markDirtyOnChange(m_tags, *this);
    return *this;
}

bool TemplateContentFile::fromJson(const QJsonObject &object)
{
    QJsonObject rest = object;
    takeTags(rest, m_tags);
    m_landscape = rest.take(kLandscape).toBool(false);
    m_categories.clear();
    for (const QJsonValue &category : rest.take(kCategories).toArray())
        m_categories.append(category.toString());
    setExtraJson(std::move(rest));
    setDirty(false);
    return true;
}

QJsonObject TemplateContentFile::toJson() const
{
    QJsonObject object = remainder();
    object.insert(kTags, m_tags.toJson());
    object.insert(kLandscape, m_landscape);
    object.insert(kCategories, QJsonArray::fromStringList(m_categories));
    return object;
}

} // namespace entry::file
