// Reads arbitrary bytes as the JSON of the entry files: a page map (into an empty map and
// into one with pages of its own), a metadata file, the content files of folders and
// templates, tag lists and a template's descriptive keys. Whatever the bytes, the readers
// end in an orderly way; every page id a map took is a page id, and a map written and read
// back has the same pages in the same order.

#include "entryfile/contentfiles.h"
#include "entryfile/entrytags.h"
#include "entryfile/id-validation.h"
#include "entryfile/metadatafile.h"
#include "entryfile/pagemap.h"
#include "entryfile/pagetag.h"
#include "entryfile/templatemetadata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkPageMap(PageMap &map, const QJsonObject &json)
{
    map.loadJson(json);
    for (const QString &id : map.pageIds())
        check(entry::isValidPageId(id));
    PageMap read;
    read.loadJson(map.toJson());
    check(read.pageIds() == map.pageIds());
    // Loading what was just written changes nothing.
    check(read.loadJson(read.toJson()).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("qz.*=false"));
        return true;
    }();
    (void)quiet;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(
        reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const QJsonObject object = document.object();

    PageMap empty;
    checkPageMap(empty, object);
    PageMap own;
    own.setAuthor(crdt::Uuid::fromString("00000009-0000-4000-8000-000000000000"));
    own.addPage(QStringLiteral("00000000-0000-4000-8000-000000000001"), QString(), 0,
                InsertMode::Normal);
    own.addPage(QStringLiteral("00000000-0000-4000-8000-000000000002"), QString(), -1,
                InsertMode::Normal);
    own.setLastOpenedPage(1);
    checkPageMap(own, object.value(QStringLiteral("cPages")).toObject());
    own.movePages({1}, 0);
    own.insertPage(1, QStringLiteral("00000000-0000-4000-8000-000000000003"), QString(), -1,
                   InsertMode::Normal);

    MetadataFile metadata(object);
    check(MetadataFile(metadata.toJson()).toJson() == metadata.toJson());

    entry::file::CollectionContentFile collection;
    collection.fromJson(object);
    entry::file::TemplateContentFile templateFile;
    templateFile.fromJson(object);
    check(!templateFile.isDirty());
    EntryTags tags;
    tags.fromJson(object.value(QStringLiteral("tags")).toArray());
    for (const QJsonValue &element : object.value(QStringLiteral("pageTags")).toArray()) {
        if (const auto tag = PageTag::fromJson(element.toObject()))
            check(!tag.unwrap_as().pageId().isEmpty());
    }
    TemplateMetadata::fromJson(object);
    templateIconData(object);
    return 0;
}
