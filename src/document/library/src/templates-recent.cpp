// The recently chosen templates: newest first in the settings store, at most ten, filled up
// with four default templates when too few of them are still in the catalogue.

#include "library/templates.h"

#include "library/customtemplate.h"

#include "templates-log.h"

#include <QDateTime>
#include <QSettings>
#include <QVariantList>

#include <algorithm>

namespace pefm::libs::library {

namespace {

// The limit for what is stored. recentTemplates() takes its own count, so a smaller count still
// has spare items to draw on.
constexpr qsizetype kRecentKept = 10;
const QString kLastUsedKey = QStringLiteral("LastUsedTemplates");
// The layout of earlier versions: read while the current key is empty, removed by a write.
const QString kOldRecentKey = QStringLiteral("RecentTemplates");

} // namespace

// Reads the current key, or the old one if the current key is empty. Missing fields become an
// empty name, false or zero, and nothing is filtered here.
std::vector<RecentTemplate> Templates::readRecentFromSettings(QSettings &settings)
{
    std::vector<RecentTemplate> items;
    const QVariantList lastUsed = settings.value(kLastUsedKey).toList();
    if (!lastUsed.isEmpty()) {
        LOG_DEBUG(lcLibraryTemplates, "Found {} last used templates", lastUsed.size());
        for (const QVariant &element : lastUsed) {
            const QVariantMap map = element.toMap();
            items.push_back({map.value(QStringLiteral("filename")).toString(),
                             map.value(QStringLiteral("landscape")).toBool(),
                             map.value(QStringLiteral("timestamp")).toLongLong()});
        }
        return items;
    }
    const QVariantList old = settings.value(kOldRecentKey).toList();
    LOG_DEBUG(lcLibraryTemplates, "Found {} in under old settings key", old.size());
    // The old order survives as descending timestamps.
    qint64 timestamp = old.size();
    for (const QVariant &element : old) {
        const TemplateInfo info = TemplateInfo::fromVariantMap(element.toMap());
        // Three old items get the timestamps 3, 2 and 1. These lie far below any real time in
        // milliseconds, so a template chosen now sorts before all of them.
        items.push_back({info.filename, info.landscape, timestamp--});
    }
    return items;
}

// Moves the template to the front of the stored list. Reading through readRecentFromSettings()
// also carries old items over, so the old key can be removed after the write.
void Templates::setRecentTemplate(const TemplateInfo &aTemplate)
{
    LOG_DEBUG(lcLibraryTemplates, "Setting recent template to {}", aTemplate.filename);
    if (aTemplate.filename.isEmpty()) {
        LOG_WARNING(lcLibraryTemplates, "Cannot add template without filename");
        return;
    }
    QSettings settings;
    std::vector<RecentTemplate> items = readRecentFromSettings(settings);
    // Matches by filename alone, so a template chosen again in the other orientation replaces its
    // earlier item instead of adding a second one.
    const auto erased = std::erase_if(
        items, [&](const RecentTemplate &item) { return item.filename == aTemplate.filename; });
    LOG_DEBUG(lcLibraryTemplates, "Erased {} with same filename from recent", erased);
    items.insert(items.begin(),
                 {aTemplate.filename, aTemplate.landscape, QDateTime::currentMSecsSinceEpoch()});
    // With ten items stored, a new name makes eleven and the last one is dropped. A name already
    // in the list was erased first, so nothing else is lost.
    if (std::ssize(items) > kRecentKept)
        items.resize(kRecentKept);
    QVariantList stored;
    for (const RecentTemplate &item : items) {
        stored.append(QVariantMap {{QStringLiteral("filename"), item.filename},
                                   {QStringLiteral("landscape"), item.landscape},
                                   {QStringLiteral("timestamp"), item.timestamp}});
    }
    settings.setValue(kLastUsedKey, stored);
    settings.remove(kOldRecentKey);
    settings.sync();
}

// Merges the stored items with custom templates, keeps what is visible in the catalogue and fills
// the rest with defaults. The items are cut to the count only at the end, so later ones can
// replace those no longer visible.
QList<TemplateInfo> Templates::recentTemplates(int count) const
{
    // The loop below relies on a positive count: with zero, an empty list would count as full and
    // back() would have no element.
    if (count <= 0)
        return {};
    QSettings settings;
    std::vector<RecentTemplate> items = readRecentFromSettings(settings);
    const auto newestFirst = [](const RecentTemplate &a, const RecentTemplate &b) {
        return a.timestamp > b.timestamp;
    };
    std::sort(items.begin(), items.end(), newestFirst);
    {
        // Custom templates made since the oldest item kept count as chosen when they were made.
        std::lock_guard guard(m_mutex);
        for (const auto &entry : m_customTemplates) {
            const auto &id = entry.first;
            const auto &customTemplate = entry.second;
            const qint64 created = customTemplate->createdTime();
            const bool full = std::ssize(items) >= count;
            // Since the items are sorted, back() is the oldest. A full list takes only templates
            // at least as new as that one.
            if (full && created < items.back().timestamp)
                continue;
            const bool listed
                = std::any_of(items.begin(), items.end(), [&](const RecentTemplate &item) {
                      // The stored filename is the id plus a suffix, so the prefix finds the
                      // template in either orientation.
                      return item.filename.startsWith(id);
                  });
            if (listed)
                continue;
            // A template that offers both orientations joins as its portrait entry.
            const bool landscape
                = customTemplate->header().orientation == TemplateMetadata::Landscape;
            RecentTemplate item {id + (landscape ? QStringLiteral(":l") : QStringLiteral(":p")),
                                 landscape, created};
            if (full)
                items.back() = std::move(item);
            else
                items.push_back(std::move(item));
            // Sorted again after each change, so that back() is the oldest item for the next
            // template too.
            std::sort(items.begin(), items.end(), newestFirst);
        }
    }
    // list() takes the mutex itself, so the block above has to end first. The pointers from
    // firstWithName() point into this copy, which must stay unchanged while they are used.
    const QList<TemplateInfo> visible = list();
    const auto firstWithName = [&](const QString &filename) -> const TemplateInfo * {
        for (const TemplateInfo &info : visible) {
            if (info.filename == filename)
                return &info;
        }
        return nullptr;
    };
    QList<TemplateInfo> result;
    for (const RecentTemplate &item : items) {
        if (const TemplateInfo *info = firstWithName(item.filename))
            result.append(*info);
    }
    // For example, with a count of 4 and the result "Blank" and "P Day", "Blank" is skipped, "P
    // Lines medium" and "P Grid medium" are added, and "P Checklist" finds the list full.
    for (const char *fallback : {"Blank", "P Lines medium", "P Grid medium", "P Checklist"}) {
        const QString filename = QString::fromLatin1(fallback);
        const bool listed
            = std::any_of(result.begin(), result.end(),
                          [&](const TemplateInfo &info) { return info.filename == filename; });
        if (!listed && result.size() < count) {
            if (const TemplateInfo *info = firstWithName(filename))
                result.append(*info);
        }
    }
    return result.mid(0, count);
}

} // namespace pefm::libs::library
