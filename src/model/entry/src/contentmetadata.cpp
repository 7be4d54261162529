/*
 * Translates between a document's content JSON and the program's objects. The readers take tags,
 * page redirections, the page map and the book layout out of the JSON, and turn missing keys and
 * wrong types into fallbacks or empty results. Pages come in two formats: version 1 spreads them
 * over pages, redirectionPageMap and originalPageCount, while version 2 keeps them in cPages.
 * convertToVersion2() rewrites the first form as the second within the JSON, and
 * fillContentFromDocument() writes the form that matches the document's version.
 */
#include "entry/contentmetadata.h"

#include "entry/document.h"

#include "entry-log.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QtNumeric>

#include <cmath>

namespace {

// An integer only when the number has no fraction and fits 32 bits.
int readInteger(const QJsonValue &value, int fallback)
{
    // Text does not count as a number: "3" gives the fallback, while 3 and 3.0 both give 3.
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined behaviour. A fraction such as 3.5 differs from its floor and gives the fallback.
    if (number != std::floor(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(number);
}

QString orientationText(int orientation)
{
    // Any value other than Qt::Horizontal is written as portrait.
    return orientation == Qt::Horizontal ? QStringLiteral("landscape") : QStringLiteral("portrait");
}

QString zoomModeText(Document::ZoomMode mode)
{
    // Without a default case the compiler can warn when a new mode has no text; the empty string
    // after the switch is left for values outside the enum.
    switch (mode) {
    case Document::ZoomMode::BestFit:
        return QStringLiteral("bestFit");
    case Document::ZoomMode::FitToWidth:
        return QStringLiteral("fitToWidth");
    case Document::ZoomMode::FitToHeight:
        return QStringLiteral("fitToHeight");
    case Document::ZoomMode::CustomFit:
        return QStringLiteral("customFit");
    }
    return {};
}

// Qt's fuzzy equality, which treats neither side as zero specially.
bool fuzzyEqual(double a, double b)
{
    // The tolerance is relative to the smaller number, so 0 equals only 0: a step from 0 to even a
    // tiny value counts as a change.
    return qFuzzyCompare(a, b);
}

} // namespace

int readFormatVersion(const QJsonObject &content, int fallback)
{
    const QJsonValue value = content.value(QLatin1String("formatVersion"));
    // Only a missing key gives the caller's fallback. A key that is present but unusable reads as
    // 1, and so does anything below 1: "2" as text and 0 both become 1.
    if (value.isUndefined())
        return fallback;
    return std::max(1, readInteger(value, 1));
}

bool hasEntryTags(const QJsonObject &content)
{
    // Asks for the key and not for its contents, so an empty array counts as present. A caller can
    // tell "no tags" from "tags not mentioned".
    return content.contains(QLatin1String("tags"));
}

bool hasPageTags(const QJsonObject &content)
{
    return content.contains(QLatin1String("pageTags"));
}

std::vector<TagMoment> entryTags(const QJsonObject &content)
{
    std::vector<TagMoment> tags;
    QSet<QString> seen;
    // A missing key or a value that is no array yields an empty array here, and so no tags.
    for (const QJsonValue &element : content.value(QLatin1String("tags")).toArray()) {
        auto tag = TagMoment::fromJson(element.toObject());
        if (!tag) {
            LOG_WARNING(lcDocumentContent, "Invalid tag: {}", tag.unwrap_error_as());
            continue;
        }
        // Names are unique within an entry: the first tag of a name stays and later ones are
        // dropped, so the order of the file decides.
        if (seen.contains(tag.unwrap_as().name())) {
            LOG_WARNING(lcDocumentContent, "Duplicate entry tag: {}", tag.unwrap_as().name());
            continue;
        }
        seen.insert(tag.unwrap_as().name());
        // Moves the tag out, so this has to come after the name was read for the set.
        tags.push_back(std::move(tag).unwrap_as());
    }
    return tags;
}

std::vector<PageTag> pageTags(const QJsonObject &content)
{
    std::vector<PageTag> tags;
    // Unlike entry tags, these are not filtered by name; only elements that fail to parse are left
    // out.
    for (const QJsonValue &element : content.value(QLatin1String("pageTags")).toArray()) {
        auto tag = PageTag::fromJson(element.toObject());
        if (!tag) {
            LOG_CRITICAL(lcDocumentContent, "skip invalid page tag: {}", tag.unwrap_error_as());
            continue;
        }
        tags.push_back(std::move(tag).unwrap_as());
    }
    return tags;
}

QList<int> redirectionMap(const QJsonObject &content)
{
    const QJsonValue redirections = content.value(QLatin1String("redirectionPageMap"));
    const QJsonValue original = content.value(QLatin1String("originalPageCount"));
    // The map means nothing without the page count that bounds its values, so both keys are
    // required.
    if (redirections.isUndefined() || original.isUndefined())
        return {};
    const int originalPageCount = readInteger(original, 0);
    if (originalPageCount <= 0) {
        LOG_DEBUG(lcDocumentContent, "Redirection map, but original page count is invalid: {}",
                  originalPageCount);
        return {};
    }
    QList<int> map;
    const QJsonArray array = redirections.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const int page = readInteger(array.at(i), 0);
        // Allowed values run from -1 to originalPageCount - 1. The position in the array matters,
        // so one bad value discards the whole map instead of shifting the rest. With a count of 3,
        // [0, -1, 2] passes and [0, 3] gives an empty map.
        if (page < -1 || page >= originalPageCount) {
            LOG_WARNING(lcDocumentContent,
                        "Invalid page found in redirection map {} at {} - rejecting", page, i);
            return {};
        }
        map.append(page);
    }
    return map;
}

void writeEntryTags(QJsonObject &content, const std::vector<TagMoment> &tags)
{
    QJsonArray array;
    for (const TagMoment &tag : tags)
        array.append(tag.toJson());
    // Written even when the list is empty, so hasEntryTags() is true afterwards and an older list
    // is replaced.
    content.insert(QLatin1String("tags"), array);
}

void writePageTags(QJsonObject &content, const std::vector<PageTag> &tags)
{
    QJsonArray array;
    for (const PageTag &tag : tags)
        array.append(tag.toJson());
    content.insert(QLatin1String("pageTags"), array);
}

PageMap::MergeResult readPageMap(const QJsonObject &content, PageMap &pageMap)
{
    const QJsonValue pages = content.value(QLatin1String("cPages"));
    // Leaves pageMap untouched and reports a default result.
    if (pages.isUndefined())
        return {};
    return pageMap.loadJson(pages.toObject());
}

bool updateEpubLayout(const QJsonObject &content, entry::file::EpubLayout &layout)
{
    bool changed = false;
    // A missing key keeps the layout's value; a key of the wrong type sets the fallback. The
    // captured flag collects whether anything really changed, which is what the function returns.
    const auto takeNumber = [&](const char *key, double fallback, double &member) {
        const QJsonValue value = content.value(QLatin1String(key));
        if (value.isUndefined())
            return;
        const double number = value.toDouble(fallback);
        if (!fuzzyEqual(number, member)) {
            member = number;
            changed = true;
        }
    };
    takeNumber("textScale", 1.0, layout.textScale);
    takeNumber("lineHeight", 100.0, layout.lineHeight);
    const QJsonValue margins = content.value(QLatin1String("margins"));
    if (!margins.isUndefined()) {
        const double number = margins.toDouble(125.0);
        // Margins may be unset in the layout, and then any number in the JSON counts as a change.
        if (!layout.margins || !fuzzyEqual(number, *layout.margins)) {
            layout.margins = number;
            changed = true;
        }
    }
    const QJsonValue font = content.value(QLatin1String("fontName"));
    if (!font.isUndefined() && font.toString() != layout.fontName) {
        layout.fontName = font.toString();
        changed = true;
    }
    const QJsonValue alignment = content.value(QLatin1String("textAlignment"));
    if (!alignment.isUndefined()) {
        // Only the exact text "left" gives left alignment; every other value, an unknown one
        // included, gives justified text.
        const int flags
            = alignment.toString() == QLatin1String("left") ? Qt::AlignLeft : Qt::AlignJustify;
        if (flags != layout.textAlignment) {
            layout.textAlignment = flags;
            changed = true;
        }
    }
    return changed;
}

// Works on JSON that may already hold keys: insert() replaces a value, and keys not named here
// stay as they are.
void fillContentFromDocument(QJsonObject &content, const Document &document)
{
    content.insert(QLatin1String("pageCount"), document.pageCount());
    Document::FileType fileType = document.fileType();
    // An undefined type is written as a notebook; the document itself is not changed.
    if (fileType == Document::FileType::Undefined) {
        LOG_WARNING(lcDocumentContent, "File type is undefined, falling back to Notebook for {}",
                    document.id());
        fileType = Document::FileType::Notebook;
    }
    content.insert(QLatin1String("formatVersion"), document.formatVersion());
    if (document.lockedByPassword())
        content.insert(QLatin1String("lockedByPassword"), true);
    content.insert(QLatin1String("fileType"), Document::fileTypeToString(fileType));
    content.insert(QLatin1String("coverPageNumber"), document.coverPageNumberSetting());

    const entry::file::EpubLayout &layout = document.epubLayout();
    content.insert(QLatin1String("textScale"), layout.textScale);
    content.insert(QLatin1String("lineHeight"), layout.lineHeight);
    // Unset margins are not written, so no number is made up for them.
    if (layout.margins)
        content.insert(QLatin1String("margins"), *layout.margins);
    content.insert(QLatin1String("fontName"), layout.fontName);
    if (layout.textAlignment == Qt::AlignJustify)
        content.insert(QLatin1String("textAlignment"), QStringLiteral("justify"));
    else if (layout.textAlignment == Qt::AlignLeft)
        content.insert(QLatin1String("textAlignment"), QStringLiteral("left"));

    content.insert(QLatin1String("orientation"), orientationText(document.orientation()));
    content.insert(QLatin1String("zoomMode"), zoomModeText(document.zoomMode()));
    content.insert(QLatin1String("customZoomScale"), document.customZoomScale());
    content.insert(QLatin1String("customZoomCenterX"), document.customZoomCenter().x());
    content.insert(QLatin1String("customZoomCenterY"), document.customZoomCenter().y());
    content.insert(QLatin1String("customZoomPageWidth"), document.customZoomPageSize().width());
    content.insert(QLatin1String("customZoomPageHeight"), document.customZoomPageSize().height());
    content.insert(QLatin1String("customZoomOrientation"),
                   orientationText(document.customZoomOrientation()));

    if (document.formatVersion() == 1) {
        const QStringList ids = document.pageIds();
        if (!ids.isEmpty())
            content.insert(QLatin1String("pages"), QJsonArray::fromStringList(ids));
        // A notebook gets no redirection map.
        if (document.fileType() != Document::FileType::Notebook) {
            QJsonArray redirections;
            for (const int page : document.redirectionPageMap())
                redirections.append(page);
            content.insert(QLatin1String("redirectionPageMap"), redirections);
        }
        content.insert(QLatin1String("originalPageCount"), document.originalPageCount());
    } else if (document.formatVersion() == 2) {
        content.insert(QLatin1String("cPages"), document.pageMap().toJson());
        // The version 1 keys go, so the JSON does not describe the pages twice once cPages is
        // there.
        content.remove(QLatin1String("originalPageCount"));
        content.remove(QLatin1String("redirectionPageMap"));
        content.remove(QLatin1String("pages"));
    }

    content.insert(QLatin1String("extraMetadata"), document.extraMetadata());
    content.insert(QLatin1String("documentMetadata"), document.documentMetadataJson());
    // Stored as text because a JSON number is a double here and loses exactness for integers
    // beyond 2^53.
    content.insert(QLatin1String("sizeInBytes"), QString::number(document.sizeInBytes()));
    if (!document.keyboardMetadata().isEmpty())
        content.insert(QLatin1String("keyboardMetadata"), document.keyboardMetadata());
    // The JSON may still hold an earlier filter, so an empty one has to remove the key.
    if (document.viewBackgroundFilter().isEmpty())
        content.remove(QLatin1String("viewBackgroundFilter"));
    else
        content.insert(QLatin1String("viewBackgroundFilter"), document.viewBackgroundFilter());
    writePageTags(content, document.validPageTags());
}

bool convertToVersion2(QJsonObject &content, const QStringList &templates,
                       const crdt::Uuid &authorId)
{
    // A missing version counts as 1 and is converted. Content already at version 2 is returned
    // unchanged, so a second call does no harm.
    if (readFormatVersion(content, 1) == 2)
        return true;
    QList<QString> ids;
    // The old keys are read in full before the removals at the end of the function.
    for (const QJsonValue &id : content.value(QLatin1String("pages")).toArray())
        ids.append(id.toString());
    QList<int> redirections;
    int originalPageCount = -1;
    if (content.contains(QLatin1String("redirectionPageMap"))
        && content.contains(QLatin1String("originalPageCount"))) {
        // May come back empty when the map is rejected, even though the count below is still read.
        redirections = redirectionMap(content);
        originalPageCount = readInteger(content.value(QLatin1String("originalPageCount")), -1);
    }
    // For three pages with the map [0, -1, 1] and a count of 2 this is true. Without the two keys
    // the map stays empty and the count -1, so the pages are set up without redirections.
    const bool useRedirections = !redirections.isEmpty() && originalPageCount >= 0;
    PageMap pageMap(authorId);
    pageMap.initializePages(ids, templates, redirections, originalPageCount, useRedirections);
    content.insert(QLatin1String("cPages"), pageMap.toJson());
    content.insert(QLatin1String("formatVersion"), 2);
    // Taken from the new page map and not from the old key, so the count agrees with cPages.
    content.insert(QLatin1String("pageCount"), pageMap.pageCount());
    content.remove(QLatin1String("originalPageCount"));
    content.remove(QLatin1String("redirectionPageMap"));
    content.remove(QLatin1String("pages"));
    return true;
}
