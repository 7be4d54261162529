// Reading and writing the page map's JSON.

#include "entryfile/pagemap.h"

#include "entryfile/id-validation.h"

#include "entryfile-log.h"
#include "register-json.h"

#include <QJsonArray>

#include <algorithm>

using pagemapjson::registerFromJson;
using pagemapjson::registerToJson;

namespace {

const QString kId = QStringLiteral("id");
const QString kIdx = QStringLiteral("idx");
const QString kDeleted = QStringLiteral("deleted");
const QString kRedir = QStringLiteral("redir");
const QString kTemplate = QStringLiteral("template");
const QString kVerticalScroll = QStringLiteral("verticalScroll");
const QString kScrollTime = QStringLiteral("scrollTime");
// Spelled so in every stored file.
const QString kModified = QStringLiteral("modifed");
const QString kUuids = QStringLiteral("uuids");
const QString kPages = QStringLiteral("pages");
const QString kOriginal = QStringLiteral("original");
const QString kLastOpened = QStringLiteral("lastOpened");
const QString kFirst = QStringLiteral("first");
const QString kSecond = QStringLiteral("second");

// The keys of extra that the object does not hold yet.
void addMissing(QJsonObject &object, const QJsonObject &extra)
{
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) {
        if (!object.contains(it.key()))
            object.insert(it.key(), it.value());
    }
}

// Counter 0 marks a register that was never written. Leaving it out keeps a mere default from
// being stored as if it were an edit.
template<typename T>
void putIfWritten(QJsonObject &object, const QString &key, const crdt::LwwRegister<T> &reg)
{
    if (reg.timestamp.counter() != 0)
        object.insert(key, registerToJson(reg));
}

// Each element pairs an author's uuid, under first, with its index, under second. A value that is
// missing or not an array gives an empty map, for which PageMap::loadJson puts in the fixed
// authors.
crdt::UuidIndexMap authorsFromJson(const QJsonValue &uuids)
{
    std::vector<crdt::UuidIndexMap::Entry> entries;
    for (const QJsonValue &element : uuids.toArray()) {
        const QJsonObject entry = element.toObject();
        entries.emplace_back(crdt::Uuid::fromString(entry.value(kFirst).toString().toUtf8()),
                             static_cast<std::uint16_t>(entry.value(kSecond).toInt()));
    }
    return crdt::UuidIndexMap::fromEntries(entries);
}

} // namespace

// Merges one stored page into this one, register by register; a key the object lacks leaves its
// register alone. Changes to position or deletion are reported apart from changes to the other
// fields, because the caller lists pages as moved by the first flag and as changed by the second,
// and sorts only for added or moved pages.
PageMap::PageData::MergeItemResult PageMap::PageData::loadJson(const QJsonObject &page,
                                                               const crdt::IndexRemap &remap,
                                                               const crdt::UuidIndexMap &authors)
{
    MergeItemResult result;
    for (auto it = page.constBegin(); it != page.constEnd(); ++it) {
        const QString &name = it.key();
        // The id is not a register: the caller used it to find or create this page.
        if (name == kId)
            continue;
        if (name == kIdx) {
            // Positions are always written, so an unstamped one is kept as it stands.
            auto incoming = pagemapjson::storedRegister<QByteArray>(it.value(), remap);
            // Repaired before the merge, so that an invalid position does not enter the register
            // the pages are ordered by. Only the value is replaced; it still competes with the
            // timestamp from the file.
            if (!crdt::isValidPosition(incoming.value)) {
                LOG_WARNING(lcPageMap, "Page {} has invalid index {}", key, incoming.value);
                incoming.value = crdt::sanitizePosition(incoming.value);
                LOG_WARNING(lcPageMap, " - changed to: {}", incoming.value);
            }
            result.positionOrDeletionChanged |= position.merge(incoming, authors);
        } else if (name == kDeleted) {
            result.positionOrDeletionChanged
                |= deleted.merge(registerFromJson<bool>(it.value(), remap), authors);
        } else if (name == kRedir) {
            result.dataChanged
                |= redir.merge(registerFromJson<std::int32_t>(it.value(), remap, -1), authors);
        } else if (name == kTemplate) {
            result.dataChanged
                |= templateName.merge(registerFromJson<QString>(it.value(), remap), authors);
        } else if (name == kVerticalScroll) {
            result.dataChanged
                |= verticalScroll.merge(registerFromJson<double>(it.value(), remap), authors);
        } else if (name == kScrollTime) {
            result.dataChanged
                |= scrollTime.merge(registerFromJson<QString>(it.value(), remap), authors);
        } else if (name == kModified) {
            // Written as a decimal string; anything else reads as 0 and changes nothing.
            result.dataChanged
                |= takeLaterModification(it.value().toString().toLongLong(nullptr, 10));
        } else {
            LOG_WARNING(lcPageMap, "Unknown page json key={}", name);
            // Kept so that toJson can write the key back, and a load followed by a save does not
            // lose it.
            extra.insert(name, it.value());
        }
    }
    return result;
}

// The id and position are written unconditionally, the other registers only once stamped. The
// modification time carries no stamp and is a decimal string, the form loadJson parses. The extra
// keys come last and fill gaps only, so they cannot replace a known key.
QJsonObject PageMap::PageData::toJson() const
{
    QJsonObject page {{kId, key}, {kIdx, registerToJson(position)}};
    putIfWritten(page, kDeleted, deleted);
    putIfWritten(page, kRedir, redir);
    putIfWritten(page, kTemplate, templateName);
    putIfWritten(page, kVerticalScroll, verticalScroll);
    putIfWritten(page, kScrollTime, scrollTime);
    if (modified)
        page.insert(kModified, QString::number(*modified));
    addMissing(page, extra);
    return page;
}

// Merges the stored map into this one rather than replacing it, so pages the file does not mention
// stay. The author tables are merged first, since stamps can be compared only in one numbering. If
// that fails, the result is empty and no page or register has been touched.
PageMap::MergeResult PageMap::loadJson(const QJsonObject &json)
{
    // Taken before anything is merged: keepLastOpenedVisible needs the old state to fall back on
    // if the merge leaves no visible last-opened page.
    const int previousIndex = lastOpenedPage();
    const QString previousId = m_lastOpened.value;

    crdt::UuidIndexMap fileAuthors = authorsFromJson(json.value(kUuids));
    // Files written before the table was stored name their authors by the fixed table.
    if (fileAuthors.size() == 0)
        fileAuthors = crdt::UuidIndexMap::withFixedAuthors();
    auto merged = m_authors.merge(fileAuthors);
    if (!merged) {
        LOG_WARNING(lcPageMap, "Page map not loaded: {}", merged.unwrap_error_as());
        return {};
    }
    // If the file numbers an author 1 and this table has the same author as 2, the remap takes 1
    // to 2 for the stamps read below.
    const crdt::IndexRemap remap = std::move(merged).unwrap_as();

    MergeResult result;
    // QJsonObject iterates in key order, which puts uuids after pages. That is why the author
    // table is read ahead of this loop.
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const QString &name = it.key();
        if (name == kUuids)
            continue;
        if (name == kOriginal) {
            result.registersChanged |= m_original.merge(
                registerFromJson<std::int32_t>(it.value(), remap, -1), m_authors);
        } else if (name == kLastOpened) {
            result.registersChanged
                |= m_lastOpened.merge(registerFromJson<QString>(it.value(), remap), m_authors);
        } else if (name == kPages) {
            for (const QJsonValue &element : it.value().toArray()) {
                // An element that is not an object becomes an empty one here, and so is skipped
                // for its missing id.
                const QJsonObject object = element.toObject();
                const QString id = object.value(kId).toString();
                if (id.isEmpty()) {
                    LOG_WARNING(lcPageMap, "Couldn't find id in json object");
                    continue;
                }
                // Page ids name the page's files, which page deletion removes.
                if (!entry::acceptPageId(id, "page map"))
                    continue;
                // findPage also finds deleted pages, as toJson relies on, so a record for a
                // deleted page merges into it instead of creating a second page with that id.
                PagePointer page = findPage(id);
                const bool isNew = !page;
                if (isNew)
                    page = std::make_shared<PageData>(id);
                // Read before loadJson can overwrite the flag, as the comparison below needs the
                // old value.
                const bool wasDeleted = page->deleted.value;
                const PageData::MergeItemResult changed = page->loadJson(object, remap, m_authors);
                if (isNew) {
                    result.added.push_back(id);
                    m_pages.addLoaded(page);
                } else if (!page->deleted.value) {
                    // This flag covers deletion too, so a page that the merge restores is listed
                    // under moved as well as deletionChanged. A known page that ends up deleted is
                    // listed under neither moved nor changed.
                    if (changed.positionOrDeletionChanged)
                        result.moved.push_back(id);
                    if (changed.dataChanged)
                        result.changed.push_back(id);
                }
                if (page->deleted.value != wasDeleted) {
                    result.deletionChanged.push_back(id);
                    m_pages.refresh(id);
                }
            }
        } else if (name == kDeleted) {
            LOG_DEBUG(lcPageMap, "depricated json key={}", name);
        } else {
            LOG_WARNING(lcPageMap, "Unknown json key={}", name);
            m_extra.insert(name, it.value());
        }
    }
    // One sort after the loop serves all the pages together; changes to page data alone do not
    // affect the order.
    if (!result.added.empty() || !result.moved.empty())
        m_pages.sort();
    // Has to come last, because the index of the last-opened page depends on the final order and
    // on which pages are deleted.
    keepLastOpenedVisible(previousIndex, previousId);
    return result;
}

QJsonObject PageMap::toJson() const
{
    // Sorted by index, so the stored array does not depend on the order in which entries() returns
    // the authors.
    std::vector<crdt::UuidIndexMap::Entry> entries = m_authors.entries();
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });
    QJsonArray uuids;
    for (const auto &[uuid, index] : entries)
        uuids.append(
            QJsonObject {{kFirst, QString::fromLatin1(uuid.toString())}, {kSecond, index}});

    QJsonArray pages;
    // Visible pages are written in page order, followed by the deleted ones. Deleted pages have to
    // be stored too, or a replica that reads this file would not learn of the deletion.
    for (const auto &item : m_pages.visible())
        pages.append(static_cast<const PageData &>(*item).toJson());
    for (const QString &id : m_pages.deletedValues())
        pages.append(findPage(id)->toJson());

    QJsonObject json {{kUuids, uuids},
                      {kPages, pages},
                      {kOriginal, registerToJson(m_original)},
                      {kLastOpened, registerToJson(m_lastOpened)}};
    addMissing(json, m_extra);
    return json;
}
