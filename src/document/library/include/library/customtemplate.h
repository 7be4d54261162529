#pragma once

// A page template the user added, kept in the library folder as an entry of its own: the
// ".template" file itself, the ".content" file with its tags, and a ".thumbnails" folder
// that caches its icon image for the template's version. The catalogue lists it from its
// header and reads its file when a page uses it. It is hidden while it lies in the trash.

#include "entry/entry.h"

#include "entryfile/contentfiles.h"
#include "entryfile/templatemetadata.h"

#include "pestd/expected.h"

#include <QJsonObject>

#include <mutex>
#include <string>

namespace pefm::libs::library {

class CustomTemplate : public Entry
{
    Q_OBJECT

public:
    CustomTemplate(const entry::Id &id, const QString &rootDirectory);
    ~CustomTemplate() override;

    Type type() const override { return Type::Template; }
    bool deleteFiles() override;
    bool loadAuxiliaryData(LoadMode mode, const LibraryCache &cache) override;
    bool storeAuxiliaryData() override;
    const EntryTags &tags() const override { return m_content.tags(); }
    EntryTags &tags() override { return m_content.tags(); }

    bool isHidden() const;
    void setHidden(bool hidden);
    QString templatePath() const;
    // Only while the library loads the entry or this process holds its lock.
    pestd::expected<QByteArray, std::string> readTemplateFile();

    const QString &iconPath() const { return m_iconPath; }
    const TemplateMetadata &header() const { return m_header; }

    // Steps of the load, public for the catalogue's tests.
    bool loadTemplate();
    void ensureIconImages(const QJsonObject &templateObject);

Q_SIGNALS:
    void hiddenChanged();

private:
    QString m_iconPath;
    entry::file::TemplateContentFile m_content;
    TemplateMetadata m_header;
    std::mutex m_fileMutex;
};

} // namespace pefm::libs::library
