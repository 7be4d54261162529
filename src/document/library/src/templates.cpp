/*
 * Builds the template catalogue and answers queries about it. The constructor loads the built-in
 * definitions and then the zipped templates, which both pass through appendTemplate() into one
 * sorted list. Queries for choosing go through list(), which drops hidden entries and those for
 * other screens, while templateLocation() searches the full list. The list, the map of custom
 * templates and the cached location share one mutex, and whoever changes filenames or paths in the
 * list must also reset the cache.
 */
#include "library/templates.h"

#include "library/customtemplate.h"

#include "templates-log.h"

#include "filesystem/file-system.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <set>

// Defines the category that the shared header declares, so it may stand in only one source file.
// Debug messages are off by default and need a logging rule to appear.
Q_LOGGING_CATEGORY(lcLibraryTemplates, "qz.library.templates", QtInfoMsg)

namespace pefm::libs::library {

namespace {

// Elements that are not strings are dropped: ["Lines", 3] gives only "Lines". A value that is no
// array gives an empty list.
QStringList templateStrings(const QJsonValue &value)
{
    QStringList strings;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isString())
            strings.append(element.toString());
    }
    return strings;
}

// Maps a size to a screen name, or to an empty string if none fits. Width and height are compared
// in this order, so 1404 x 1872 gives "qzB" but 1872 x 1404 gives nothing.
QString screenNameForSize(QSizeF size)
{
    struct Screen
    {
        QSizeF size;
        const char *name;
    };
    for (const Screen &screen :
         {Screen {QSizeF(1404, 1872), "qzB"}, Screen {QSizeF(1620, 2160), "qzC"}}) {
        if (qFuzzyCompare(screen.size.width(), size.width())
            && qFuzzyCompare(screen.size.height(), size.height()))
            return QString::fromLatin1(screen.name);
    }
    return {};
}

} // namespace

// Missing or wrongly typed fields become empty or false. The url is not part of the JSON;
// appendTemplate() sets it afterwards.
TemplateInfo TemplateInfo::fromJson(const QJsonObject &object)
{
    TemplateInfo info;
    info.name = object.value(QLatin1String("name")).toString();
    info.iconCode = object.value(QLatin1String("iconCode")).toString();
    info.filename = object.value(QLatin1String("filename")).toString();
    info.landscape = object.value(QLatin1String("landscape")).toBool(false);
    info.supportedScreens = templateStrings(object.value(QLatin1String("supportedScreens")));
    info.categories = templateStrings(object.value(QLatin1String("categories")));
    return info;
}

// Reads the older settings layout for the recent templates. Supported screens are not taken over
// and stay at their default.
TemplateInfo TemplateInfo::fromVariantMap(const QVariantMap &map)
{
    TemplateInfo info;
    info.name = map.value(QStringLiteral("name")).toString();
    info.iconCode = map.value(QStringLiteral("iconCode")).toString();
    info.categories = map.value(QStringLiteral("categories")).toStringList();
    info.landscape = map.value(QStringLiteral("landscape")).toBool();
    info.filename = map.value(QStringLiteral("filename")).toString();
    info.url = map.value(QStringLiteral("url")).toUrl();
    return info;
}

// A template that names no screens fits every size, even one without a known name.
bool TemplateInfo::isSupportingPaperSize(QSizeF paperSize) const
{
    return supportedScreens.isEmpty() || supportedScreens.contains(screenNameForSize(paperSize));
}

Templates::Templates(const QString &builtinFolder, const QString &customFolder,
                     const QString &importFolder, QObject *parent)
    : QObject(parent),
      m_builtinFolder(QDir(builtinFolder).absolutePath()),
      m_customFolder(QDir(customFolder).absolutePath()),
      m_importFolder(QDir(importFolder).absolutePath())
{
    // The order matters: this call empties the import folder, which the next one fills. Loading
    // the built-in ones first also lets an imported template replace one with the same filename
    // and orientation.
    loadBuiltinTemplates();
    zippedTemplatesInit();
}

Templates::~Templates() = default;

// Fills the list from the built-in definition file. A failure is logged and returns early, and the
// constructor still goes on to the zipped templates.
void Templates::loadBuiltinTemplates()
{
    FileSystem &fileSystem = FileSystem::instance();
    // Imported templates are imported again at every start.
    fileSystem.remove(m_importFolder);
    fileSystem.mkpath(m_importFolder);
    const QByteArray content = fileSystem.readFile(
        m_builtinFolder + QStringLiteral("/templates.json"), FileSystem::MaxReadSize);
    if (content.isEmpty()) {
        qWarning() << "Failed to read template file";
        return;
    }
    QJsonParseError error;
    const QJsonArray templates = QJsonDocument::fromJson(content, &error)
                                     .object()
                                     .value(QLatin1String("templates"))
                                     .toArray();
    // Broken JSON, a missing "templates" key and an empty array all end here, since each step of
    // the chain above gives an empty value for bad input.
    if (templates.isEmpty()) {
        qWarning() << "Failed to parse JSON template config";
        qWarning() << error.errorString() << "at" << error.offset;
        return;
    }
    for (const QJsonValue &element : templates)
        appendTemplate(element);
    // Taken only now because appendTemplate() locks the mutex for each entry itself.
    std::lock_guard guard(m_mutex);
    LOG_DEBUG(lcLibraryTemplates, "loaded {} templates.", m_templates.size());
}

// Accepts an object only if its keys are exactly the required ones, apart from the two optional
// keys removed first. An unknown extra key is refused just like a missing one.
bool Templates::checkTemplateKeys(const QJsonObject &object, bool zipped)
{
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end());
    keys.removeAll(QStringLiteral("landscape"));
    keys.removeAll(QStringLiteral("supportedScreens"));
    // The comparison depends on order, so these lists must stay in alphabetical order like the
    // sorted keys.
    const QStringList required = zipped
        ? QStringList {"categories", "iconCode", "name"}
        : QStringList {"categories", "filename", "iconCode", "name"};
    if (keys == required)
        return true;
    QString text;
    QDebug(&text) << keys;
    LOG_WARNING(lcLibraryTemplates, "Incorrect keys in template definition: {}", text);
    return false;
}

// Ranks blank pages first, then new templates, then by name, with portrait before landscape and
// the filename as last resort. Names compare by character code, so "Z" comes before "a".
bool Templates::catalogueOrder(const TemplateInfo &a, const TemplateInfo &b)
{
    const bool aBlank = a.name == u"Blank";
    const bool bBlank = b.name == u"Blank";
    if (aBlank != bBlank)
        return aBlank;
    if (a.isNew != b.isNew)
        return a.isNew;
    if (a.name == b.name) {
        if (a.landscape != b.landscape)
            return !a.landscape;
        return a.filename < b.filename;
    }
    return a.name < b.name;
}

// The same order with one more rule: among new custom templates, the one created last comes first,
// before names are compared. It reads the custom template map, so callers must hold the mutex.
bool Templates::orderedBefore(const TemplateInfo &a, const TemplateInfo &b) const
{
    const bool aBlank = a.name == u"Blank";
    if (aBlank != (b.name == u"Blank"))
        return aBlank;
    if (a.isNew != b.isNew)
        return a.isNew;
    if (a.isNew) {
        const auto first = m_customTemplates.find(a.customTemplateId.toString());
        const auto second = m_customTemplates.find(b.customTemplateId.toString());
        if (first != m_customTemplates.end() && second != m_customTemplates.end()) {
            const qint64 aCreated = first->second->createdTime();
            const qint64 bCreated = second->second->createdTime();
            // Equal creation times fall through to the name, as do the two entries of one
            // template, which then sort portrait first.
            if (aCreated != bCreated)
                return aCreated > bCreated;
        }
    }
    return catalogueOrder(a, b);
}

// The caller must hold the mutex.
void Templates::sortTemplates()
{
    std::sort(m_templates.begin(), m_templates.end(),
              [this](const TemplateInfo &a, const TemplateInfo &b) { return orderedBefore(a, b); });
}

// Finds its place by binary search, so the list must already be in this order. The caller must
// hold the mutex and reset the location cache.
void Templates::insertSorted(TemplateInfo info)
{
    const auto place = std::lower_bound(
        m_templates.begin(), m_templates.end(), info,
        [this](const TemplateInfo &a, const TemplateInfo &b) { return orderedBefore(a, b); });
    m_templates.insert(place, std::move(info));
}

// Adds an entry or replaces the one with the same filename and orientation, which keeps that pair
// unique. Returns false only for malformed input.
bool Templates::appendTemplate(const QJsonValue &value, std::optional<QString> filePath)
{
    if (!value.isObject()) {
        LOG_WARNING(lcLibraryTemplates, "Entry is not an object");
        return false;
    }
    const QJsonObject object = value.toObject();
    if (!checkTemplateKeys(object, false))
        return false;
    TemplateInfo info = TemplateInfo::fromJson(object);
    // Imported templates bring their own path. For a built-in one, the filename "P Day" gives "P
    // Day.png" in the built-in folder.
    info.url = filePath ? QUrl::fromLocalFile(*filePath)
                        : QUrl::fromLocalFile(m_builtinFolder + QLatin1Char('/') + info.filename
                                              + QStringLiteral(".png"));
    std::lock_guard guard(m_mutex);
    m_locationCache.reset();
    for (TemplateInfo &existing : m_templates) {
        if (existing.filename.isEmpty()) {
            LOG_WARNING(lcLibraryTemplates, "Introspection error: No filename field in entry: {}",
                        existing.name);
            continue;
        }
        if (existing.filename == info.filename && existing.landscape == info.landscape) {
            existing = std::move(info);
            // The replacement may have another name and so belong elsewhere. The sort also moves
            // the elements under the loop's reference, so the function returns at once.
            std::sort(m_templates.begin(), m_templates.end(), &Templates::catalogueOrder);
            return true;
        }
    }
    const auto place = std::lower_bound(m_templates.begin(), m_templates.end(), info,
                                        &Templates::catalogueOrder);
    m_templates.insert(place, std::move(info));
    return true;
}

// Returns copies, so callers can keep and walk the result without the mutex.
QList<TemplateInfo> Templates::list() const
{
    const QString screen = currentScreenName();
    QList<TemplateInfo> visible;
    std::lock_guard guard(m_mutex);
    for (const TemplateInfo &info : m_templates) {
        if (!info.hidden
            && (info.supportedScreens.isEmpty() || info.supportedScreens.contains(screen)))
            visible.append(info);
    }
    return visible;
}

QList<TemplateInfo> Templates::listForCategory(const QString &category, bool landscape) const
{
    QList<TemplateInfo> result;
    for (const TemplateInfo &info : list()) {
        if (info.landscape == landscape
            && (category == u"All" || info.categories.contains(category)))
            result.append(info);
    }
    return result;
}

// The set removes duplicates and sorts. Entries with "Lines", "All" and "Grids" give All, Grids,
// Lines; "All" is skipped in the loop because it is put in front by hand.
QStringList Templates::categories() const
{
    std::set<QString> names;
    for (const TemplateInfo &info : list()) {
        for (const QString &category : info.categories) {
            if (category != u"All")
                names.insert(category);
        }
    }
    QStringList result {QStringLiteral("All")};
    result.append(QStringList(names.begin(), names.end()));
    return result;
}

// Without an orientation, the first entry with the filename wins. Hidden entries are found too,
// and an unknown filename gives an empty location.
TemplateLocation Templates::templateLocation(const QString &filename,
                                             std::optional<bool> landscape) const
{
    std::lock_guard guard(m_mutex);
    // No orientation and portrait are different requests, and comparing the optionals keeps them
    // apart.
    if (m_locationCache && m_locationCache->filename == filename
        && m_locationCache->landscape == landscape)
        return m_locationCache->location;
    TemplateLocation location;
    for (const TemplateInfo &info : m_templates) {
        if (info.filename == filename && (!landscape || info.landscape == *landscape)) {
            location
                = {info.filename, info.url.toLocalFile(), info.landscape, info.customTemplateId};
            break;
        }
    }
    // Only the last answer is kept, and a miss is kept as well, so the cache must be reset
    // whenever entries come or go.
    m_locationCache = CachedLocation {filename, landscape, location};
    return location;
}

} // namespace pefm::libs::library
