// Custom templates in the catalogue: one or two entries for each template entry of the
// library, following its "new" flag and its trashing. A template's id is in the map exactly
// while its entries are in the list.

#include "library/templates.h"

#include "library/customtemplate.h"

#include "entry/locker.h"

#include "templates-log.h"

namespace pefm::libs::library {

namespace {

// Builds the entry for one orientation. The two entries of a template differ only in the landscape
// flag and the end of the filename: id "abc" gives "abc:p" and "abc:l". recentTemplates() builds
// the same suffixes itself, so a change here must be made there too.
TemplateInfo templateInfoFromCustomTemplate(const CustomTemplate &customTemplate, bool landscape)
{
    const TemplateMetadata &header = customTemplate.header();
    TemplateInfo info;
    info.name = header.name;
    if (!customTemplate.iconPath().isEmpty())
        info.iconUrl = QUrl::fromLocalFile(customTemplate.iconPath());
    info.categories = header.categories;
    info.landscape = landscape;
    info.filename = customTemplate.id().toString()
        + (landscape ? QStringLiteral(":l") : QStringLiteral(":p"));
    info.url = QUrl::fromLocalFile(customTemplate.templatePath());
    info.supportedScreens = header.supportedScreens;
    info.customTemplateId = customTemplate.id();
    // Both flags are copies taken now; updateCustomTemplate() brings them up to date when the
    // template signals a change.
    info.isNew = customTemplate.isNew();
    info.hidden = customTemplate.isHidden();
    return info;
}

} // namespace

// Checks the header first and returns either an error text or one or two entries, portrait before
// landscape. It needs no lock, since it touches no member of the catalogue.
pestd::expected<std::vector<TemplateInfo>, std::string>
Templates::templateInfosFromCustomTemplate(const std::shared_ptr<CustomTemplate> &customTemplate)
{
    if (!customTemplate)
        return pestd::make_unexpected(std::string("Custom template is null"));
    const TemplateMetadata &header = customTemplate->header();
    // A single missing field refuses the whole template. A format version of zero or below counts
    // as missing.
    if (header.name.isEmpty() || header.author.isEmpty() || header.templateVersion.isEmpty()
        || header.formatVersion <= 0 || header.categories.isEmpty())
        return pestd::make_unexpected(std::string("Template properties are invalid"));
    std::vector<TemplateInfo> infos;
    // The two tests exclude the opposite orientation instead of asking for their own, so an
    // unspecified orientation passes both and yields two entries.
    if (header.orientation != TemplateMetadata::Landscape)
        infos.push_back(templateInfoFromCustomTemplate(*customTemplate, false));
    if (header.orientation != TemplateMetadata::Portrait)
        infos.push_back(templateInfoFromCustomTemplate(*customTemplate, true));
    return infos;
}

// Returns a shared pointer, so the template stays alive for the caller after the mutex is
// released, even if it is removed from the map meanwhile. An unknown id gives null.
std::shared_ptr<CustomTemplate> Templates::findCustomTemplate(const QString &id) const
{
    std::lock_guard guard(m_mutex);
    const auto found = m_customTemplates.find(id);
    return found == m_customTemplates.end() ? nullptr : found->second;
}

// Converts the entry first and takes the lock only for the change itself, so a refused template
// leaves the map, the list and the connections as they were.
void Templates::addCustomTemplate(const std::shared_ptr<Entry> &entry)
{
    if (!entry || entry->type() != Entry::Type::Template)
        return;
    auto customTemplate = std::dynamic_pointer_cast<CustomTemplate>(entry);
    if (!customTemplate) {
        LOG_WARNING(lcLibraryTemplates, "Unable to cast entry {} to CustomTemplate", entry->id());
        return;
    }
    auto infos = templateInfosFromCustomTemplate(customTemplate);
    if (!infos) {
        LOG_WARNING(lcLibraryTemplates, "Failed to convert custom template {} to info: {}",
                    entry->id(), infos.unwrap_error_as());
        return;
    }
    const entry::Id id = entry->id();
    {
        std::lock_guard guard(m_mutex);
        // A second add of the same id must stop here: it would put its entries in the list twice
        // and connect the signals twice, so that each change ran the update twice.
        if (m_customTemplates.contains(id.toString())) {
            LOG_WARNING(lcLibraryTemplates, "Custom template {} already exists", id);
            return;
        }
        // The map comes before the list: insertSorted() looks up the creation time of new
        // templates in the map, and without this entry it would place them by name.
        m_customTemplates.emplace(id.toString(), customTemplate);
        // The cache also remembers failed lookups. A filename asked for before its template
        // arrived would otherwise stay unknown.
        m_locationCache.reset();
        for (TemplateInfo &info : infos.unwrap_as())
            insertSorted(std::move(info));
        // The slots hold the id and not the template, so the connection does not keep the template
        // alive. With this object as context, Qt drops the connection when either side is
        // destroyed.
        connect(entry.get(), &Entry::isNewChanged, this, [this, id] { updateCustomTemplate(id); });
        connect(customTemplate.get(), &CustomTemplate::hiddenChanged, this,
                [this, id] { updateCustomTemplate(id); });
    }
    LOG_DEBUG(lcLibraryTemplates, "Added custom template {}", id);
    // Sent after the lock is released, because a slot may call list() or another method that takes
    // the mutex.
    Q_EMIT templatesAdded();
}

// Copies the two flags of the template into its entries and works out from the differences which
// signals are due. It runs as the slot for both the new flag and the hidden flag, so it compares
// both each time.
void Templates::updateCustomTemplate(const entry::Id &id)
{
    const std::shared_ptr<CustomTemplate> customTemplate = findCustomTemplate(id.toString());
    if (!customTemplate) {
        LOG_WARNING(lcLibraryTemplates, "Unable to find custom template with id:{}", id);
        return;
    }
    LOG_DEBUG(lcLibraryTemplates, "updating custom template:{}", id);
    bool newFlagChanged = false;
    bool added = false;
    bool removed = false;
    {
        std::lock_guard guard(m_mutex);
        const bool isNew = customTemplate->isNew();
        const bool hidden = customTemplate->isHidden();
        for (TemplateInfo &info : m_templates) {
            // Entries that are not custom have an empty id and are passed over. There is no break,
            // since a template can have two entries.
            if (info.customTemplateId.isEmpty() || info.customTemplateId != id)
                continue;
            if (info.isNew != isNew) {
                info.isNew = isNew;
                newFlagChanged = true;
            }
            // Both entries change together, but the result is a boolean, so hiding a template with
            // two entries still sends one signal.
            if (info.hidden != hidden) {
                info.hidden = hidden;
                (hidden ? removed : added) = true;
            }
        }
        // The new flag is part of the sort order, so a changed flag moves the entries. Hiding
        // leaves them in place, and list() filters them out.
        if (newFlagChanged || added)
            sortTemplates();
    }
    LOG_DEBUG(lcLibraryTemplates, "Custom templates changed: isNew:{}, added:{}, removed:{}",
              newFlagChanged, added, removed);
    if (added)
        Q_EMIT templatesAdded();
    if (removed)
        Q_EMIT templatesRemoved();
}

// Takes the template out for good, unlike deleteTemplate(), which only hides it. The map and the
// list change under one lock, so no reader sees one without the other.
void Templates::removeCustomTemplate(const std::shared_ptr<Entry> &entry)
{
    if (!entry || entry->type() != Entry::Type::Template)
        return;
    // Cuts every connection from this entry to the catalogue, so a later flag change does not look
    // for an id that is gone.
    disconnect(entry.get(), nullptr, this, nullptr);
    const entry::Id id = entry->id();
    {
        std::lock_guard guard(m_mutex);
        if (m_customTemplates.erase(id.toString()) == 0) {
            LOG_WARNING(lcLibraryTemplates, "Custom template {} not found", id);
            return;
        }
        std::erase_if(m_templates, [&](const TemplateInfo &info) {
            return !info.customTemplateId.isEmpty() && info.customTemplateId == id;
        });
        m_locationCache.reset();
    }
    LOG_INFO(lcLibraryTemplates, "Removed custom template {}", id);
    Q_EMIT templatesRemoved();
}

// Handles each id by itself: an unknown id or a template that is not new is logged, and the loop
// goes on with the next one.
void Templates::clearNewflag(const QStringList &customTemplateIds)
{
    for (const QString &id : customTemplateIds) {
        const std::shared_ptr<CustomTemplate> customTemplate = findCustomTemplate(id);
        if (!customTemplate) {
            LOG_WARNING(lcLibraryTemplates, "No custom template with id {} found", id);
            continue;
        }
        if (!customTemplate->isNew()) {
            LOG_WARNING(lcLibraryTemplates, "Custom template with id {} is not new", id);
            continue;
        }
        // The last release of the lock stores the metadata and requests the upload.
        Locker<CustomTemplate> holder(customTemplate);
        customTemplate->markChanged();
        // The list is not touched here. The change signal leads to updateCustomTemplate(), which
        // copies the flag and sorts again.
        customTemplate->setNew(false);
    }
}

// Deleting means hiding: the template stays in the map and its entries stay in the list, so
// templateLocation() still finds them. Only custom templates can be deleted.
void Templates::deleteTemplate(const TemplateInfo &aTemplate)
{
    if (aTemplate.hidden) {
        LOG_WARNING(lcLibraryTemplates, "Template already hidden/deleted:{}", aTemplate.filename);
        return;
    }
    if (aTemplate.customTemplateId.isEmpty()) {
        LOG_WARNING(lcLibraryTemplates, "Can't delete static template:{}", aTemplate.filename);
        return;
    }
    const std::shared_ptr<CustomTemplate> customTemplate
        = findCustomTemplate(aTemplate.customTemplateId.toString());
    if (!customTemplate) {
        LOG_WARNING(lcLibraryTemplates, "Can't find custom template:{}", aTemplate.filename);
        return;
    }
    LOG_INFO(lcLibraryTemplates, "Setting template {} to hidden/deleted", aTemplate.filename);
    Locker<CustomTemplate> holder(customTemplate);
    // The hidden flag belongs to the template, so deleting the entry "abc:l" hides "abc:p" as
    // well. The signal templatesRemoved comes from updateCustomTemplate().
    customTemplate->markChanged();
    customTemplate->setHidden(true);
}

// Returns a function that reads the template file when it is called, or an empty function for an
// unknown id, so callers must test it before the call.
std::function<QByteArray()> Templates::getCustomTemplateFunction(const QString &id) const
{
    // The function holds a weak pointer, so keeping it does not keep a removed template alive.
    // Once the template is gone, a call returns empty bytes.
    const std::weak_ptr<CustomTemplate> weak = findCustomTemplate(id);
    if (weak.expired())
        return {};
    return [weak, id]() -> QByteArray {
        const std::shared_ptr<CustomTemplate> customTemplate = weak.lock();
        if (!customTemplate) {
            LOG_WARNING(lcLibraryTemplates, "Unable to lock template with id:{}", id);
            return {};
        }
        // readTemplateFile() fails with an error unless the template is locked, so the lock has to
        // span the read.
        Locker<CustomTemplate> holder(customTemplate);
        const auto content = customTemplate->readTemplateFile();
        if (!content) {
            LOG_WARNING(lcLibraryTemplates, "Unable to retrieve template {} with error:{}", id,
                        content.unwrap_error_as());
            return {};
        }
        LOG_DEBUG(lcLibraryTemplates, "Read {} bytes in function for {}",
                  content.unwrap_as().size(), id);
        return content.unwrap_as();
    };
}

} // namespace pefm::libs::library
