#pragma once

// The ".content" files of folders and custom templates: the entry's tags, and for a
// template its orientation and categories. A document's content file has a format of its
// own. Every change of the tag list marks the file dirty; unknown keys are kept.
//
//   collection: {"tags": [...]}
//   template:   {"tags": [...], "landscape": false, "categories": ["..."]}

#include "entryfile/entrytags.h"
#include "entryfile/jsonfile.h"

#include <QJsonObject>
#include <QStringList>

namespace entry::file {

class CollectionContentFile : public JsonFile
{
public:
    CollectionContentFile();
    CollectionContentFile(const CollectionContentFile &other);
    CollectionContentFile &operator=(const CollectionContentFile &other);

    // Never fails: what cannot be read reads as empty.
    bool fromJson(const QJsonObject &object) override;
    QJsonObject toJson() const override;

    EntryTags &tags() { return m_tags; }
    const EntryTags &tags() const { return m_tags; }

private:
    EntryTags m_tags;
};

class TemplateContentFile : public JsonFile
{
public:
    TemplateContentFile();
    TemplateContentFile(const TemplateContentFile &other);
    TemplateContentFile &operator=(const TemplateContentFile &other);

    bool fromJson(const QJsonObject &object) override;
    QJsonObject toJson() const override;

    EntryTags &tags() { return m_tags; }
    const EntryTags &tags() const { return m_tags; }
    bool isLandscape() const { return m_landscape; }
    const QStringList &categories() const { return m_categories; }

private:
    EntryTags m_tags;
    bool m_landscape = false;
    QStringList m_categories;
};

} // namespace entry::file
