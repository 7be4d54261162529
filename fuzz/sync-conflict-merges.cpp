// The merges that a sync conflict runs over what the cloud sent. The input holds, one after
// the other and separated by lines "%%": this device's metadata of an entry, the cloud's, the
// metadata last exchanged with the cloud (none when missing or empty), this device's content
// file, the cloud's, and the page data that the conversion of the older content format reads.
//
// The metadata merge takes, field by field, this device's value where only this device
// changed it since the shared copy, the later copy's where both changed it, else the
// cloud's, and the later copy's modification time; it writes only when it kept a value of
// ours, and the cloud's copy taken as it is becomes the shared copy. Without a shared copy a
// field that differs keeps this device's value only where this device stamped it later. The content
// merge keeps the proposed copy but for its tags, which are both sides' merged by their moments:
// nothing but the inputs' tags, each name once, a name that both hold with its newer moment, and
// every tag above the newest one both hold. Merging a copy with itself gives that copy back.

#include "syncinterface/crdtconflictresolver.h"

#include "entry/contentmetadata.h"
#include "entryfile/helper-functions.h"
#include "entryfile/metadatafile.h"
#include "entryfile/pagemap.h"
#include "filesystem/file-system.h"
#include "syncinterface/metadata-resolver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

using pefm::libs::syncinterface::SyncConflict;
using ContentChoice = crdtconflictresolver::Choice;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every merge writes through a temporary file that it flushes to disk: thousands of flushes
// a second would measure the disk, and nothing here must outlive the run.
class UnflushedFileSystem : public FileSystem
{
public:
    bool sync(const QString &, SyncScope) override { return true; }
};

const QString kLastModified = QStringLiteral("lastModified");
constexpr qint64 kDayMs = 86'400'000;

// Each input writes a dozen files and renames some of them: in memory where the system has
// a memory file system, at a few times the speed of a disk's journal.
QTemporaryDir privateFolder()
{
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir())
        return QTemporaryDir(QStringLiteral("/dev/shm/fuzz-sync-conflict-XXXXXX"));
    return QTemporaryDir();
}

struct Library
{
    QTemporaryDir dir = privateFolder();
    entry::Id id {QStringLiteral("7527de2b-870f-4202-ad59-6ab6825f1c06")};
    QString metadata = dir.filePath(id.toString() + QStringLiteral(".metadata"));
    QString synced = entry::file::syncedMetadataPath(dir.path(), id);
    QString content = dir.filePath(id.toString() + QStringLiteral(".content"));
    QString pageData = dir.filePath(id.toString() + QStringLiteral(".pagedata"));

    Library() { check(dir.isValid() && QDir().mkpath(QFileInfo(synced).path())); }
};

void put(const QString &path, const std::optional<QByteArray> &bytes)
{
    QFile::remove(path);
    if (!bytes)
        return;
    QFile file(path);
    check(file.open(QIODevice::WriteOnly));
    check(file.write(*bytes) == bytes->size());
}

std::optional<QByteArray> take(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// An object as both resolvers read one: empty for anything else.
QJsonObject objectOf(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

QStringList keysOf(std::initializer_list<const QJsonObject *> objects)
{
    QStringList keys;
    for (const QJsonObject *object : objects)
        keys += object->keys();
    keys.removeDuplicates();
    return keys;
}

qint64 modifiedOf(const QJsonObject &metadata)
{
    return MetadataFile(metadata).lastModified();
}

// The cloud's copy is left for sync to remove.
SyncConflict::Choice resolveMetadata(const Library &library, SyncConflict::Choice proposal,
                                     const QByteArray &ours, const QByteArray &cloud,
                                     const std::optional<QByteArray> &synced)
{
    const QString remote = library.metadata + QStringLiteral(".remote");
    put(library.metadata, ours);
    put(remote, cloud);
    put(library.synced, synced);
    const SyncConflict::Choice choice = pefm::libs::syncinterface::metadata::resolve(
        {proposal, library.id, library.metadata, remote});
    check(take(remote) == cloud);
    return choice;
}

// Without the shared copy only the fields' own stamps tell who changed a field: ours is kept
// where we stamped it later than the cloud's copy did, and not more than a day ahead.
void checkMergeByStamps(const QJsonObject &o, const QJsonObject &t, const QByteArray &ours,
                        const QByteArray &cloud, SyncConflict::Choice choice,
                        const std::optional<QByteArray> &localAfter,
                        const std::optional<QByteArray> &syncedAfter)
{
    const MetadataFile ourFile(o);
    const MetadataFile theirFile(t);
    const qint64 latest = QDateTime::currentMSecsSinceEpoch() + kDayMs;
    const QString &stamps = MetadataFile::fieldsModifiedKey();
    QStringList kept;
    for (const QString &key : keysOf({&o, &t})) {
        if (key == kLastModified || key == stamps || o.value(key) == t.value(key))
            continue;
        const qint64 ourStamp = ourFile.fieldModified(key);
        if (ourStamp > theirFile.fieldModified(key) && ourStamp <= latest)
            kept.append(key);
    }
    if (kept.isEmpty()) {
        // The cloud's copy stands, and is the shared copy from now on.
        check(choice == SyncConflict::Theirs && localAfter == ours && syncedAfter == cloud);
        return;
    }
    check(choice == SyncConflict::MergedOurs && !syncedAfter);
    const QJsonObject m = objectOf(localAfter);
    for (const QString &key : keysOf({&o, &t, &m})) {
        if (key == kLastModified || key == stamps)
            continue;
        check(m.value(key) == (kept.contains(key) ? o.value(key) : t.value(key)));
    }
    const bool oursIsLater = modifiedOf(o) > modifiedOf(t) && modifiedOf(o) <= latest;
    check(modifiedOf(m) == (oursIsLater ? modifiedOf(o) : modifiedOf(t)));
}

void checkMetadataMerge(const Library &library, const QByteArray &ours, const QByteArray &cloud,
                        const std::optional<QByteArray> &synced)
{
    const SyncConflict::Choice choice
        = resolveMetadata(library, SyncConflict::Theirs, ours, cloud, synced);
    const std::optional<QByteArray> localAfter = take(library.metadata);
    const std::optional<QByteArray> syncedAfter = take(library.synced);

    const QJsonObject o = objectOf(ours);
    const QJsonObject t = objectOf(cloud);
    const QJsonObject b = objectOf(synced);
    if (o.isEmpty() || t.isEmpty() || (synced && b.isEmpty())) {
        check(choice == SyncConflict::Theirs && localAfter == ours && syncedAfter == synced);
        return;
    }
    if (!synced) {
        checkMergeByStamps(o, t, ours, cloud, choice, localAfter, syncedAfter);
        return;
    }
    // A field both devices changed takes the later copy's value; a copy of ours stamped more
    // than a day ahead is never the later one.
    const bool oursIsLater = modifiedOf(o) > modifiedOf(t)
        && modifiedOf(o) <= QDateTime::currentMSecsSinceEpoch() + kDayMs;
    bool oursKept = false;
    for (const QString &key : keysOf({&o, &t, &b})) {
        if (key != kLastModified && o.value(key) != b.value(key) && o.value(key) != t.value(key)
            && (t.value(key) == b.value(key) || oursIsLater))
            oursKept = true;
    }
    if (!oursKept) {
        // The cloud's copy replaces ours whole, and both devices share it from now on.
        check(choice == SyncConflict::Theirs && localAfter == ours && syncedAfter == cloud);
        return;
    }
    check(choice == SyncConflict::MergedOurs && syncedAfter == synced);
    const QJsonObject m = objectOf(localAfter);
    check(!m.isEmpty() && m != t);
    for (const QString &key : keysOf({&o, &t, &b, &m})) {
        const QJsonValue value = m.value(key);
        check(value == o.value(key) || value == t.value(key));
        if (key == kLastModified)
            continue;
        if (o.value(key) == b.value(key))
            check(value == t.value(key));
        else if (t.value(key) == b.value(key))
            check(value == o.value(key));
        else
            check(value == (oursIsLater ? o.value(key) : t.value(key)));
    }
    check(modifiedOf(m) == (oursIsLater ? modifiedOf(o) : modifiedOf(t)));
}

// Our proposal stands unless the cloud's copy is clearly the newer one; no file changes.
void checkMetadataProposal(const Library &library, const QByteArray &ours, const QByteArray &cloud,
                           const std::optional<QByteArray> &synced)
{
    const SyncConflict::Choice choice
        = resolveMetadata(library, SyncConflict::Ours, ours, cloud, synced);
    check(choice == SyncConflict::Ours || choice == SyncConflict::Theirs);
    if (choice == SyncConflict::Theirs)
        check(modifiedOf(objectOf(cloud)) - modifiedOf(objectOf(ours)) >= kDayMs);
    check(take(library.metadata) == ours && take(library.synced) == synced);
}

// The tags of a merged content file under key, each element read as the file's readers do.
template<typename Tag>
std::vector<Tag> tagsUnder(const QJsonObject &content, const QString &key)
{
    std::vector<Tag> tags;
    for (const QJsonValue &element : content.value(key).toArray()) {
        auto tag = Tag::fromJson(element.toObject());
        // The merge writes only tags it read.
        check(bool(tag));
        tags.push_back(std::move(tag).unwrap_as());
    }
    return tags;
}

// Entry tags merge as one list, page tags page by page.
QString groupOf(const TagMoment &)
{
    return {};
}

QString groupOf(const PageTag &tag)
{
    return tag.pageId();
}

template<typename Tag>
std::pair<QString, QString> keyOf(const Tag &tag)
{
    return {groupOf(tag), tag.name()};
}

// The newest moment of each name (of each page's name, for page tags).
template<typename Tag>
auto newestByKey(const std::vector<Tag> &tags)
{
    std::map<std::pair<QString, QString>, std::uint64_t> newest;
    for (const Tag &tag : tags) {
        const auto [it, inserted] = newest.emplace(keyOf(tag), tag.timestamp());
        if (!inserted)
            it->second = std::max(it->second, tag.timestamp());
    }
    return newest;
}

template<typename Tag>
void checkMergedTags(const std::vector<Tag> &ours, const std::vector<Tag> &theirs,
                     const std::vector<Tag> &merged)
{
    const auto mergedNewest = newestByKey(merged);
    // Each name once.
    check(mergedNewest.size() == merged.size());
    for (const Tag &tag : merged) {
        check(std::find(ours.begin(), ours.end(), tag) != ours.end()
              || std::find(theirs.begin(), theirs.end(), tag) != theirs.end());
    }
    // The newest moment that both hold a tag of one name at, by group.
    std::map<QString, std::uint64_t> common;
    for (const Tag &tag : ours) {
        if (std::find(theirs.begin(), theirs.end(), tag) != theirs.end()) {
            const auto [it, inserted] = common.emplace(groupOf(tag), tag.timestamp());
            if (!inserted)
                it->second = std::max(it->second, tag.timestamp());
        }
    }
    const auto ourNewest = newestByKey(ours);
    const auto theirNewest = newestByKey(theirs);
    for (const auto &[key, moment] : ourNewest) {
        const auto there = theirNewest.find(key);
        if (there == theirNewest.end())
            continue;
        const auto kept = mergedNewest.find(key);
        check(kept != mergedNewest.end() && kept->second == std::max(moment, there->second));
    }
    for (const auto *side : {&ourNewest, &theirNewest}) {
        for (const auto &[key, moment] : *side) {
            const auto shared = common.find(key.first);
            if (shared != common.end() && moment <= shared->second)
                continue;
            const auto kept = mergedNewest.find(key);
            check(kept != mergedNewest.end() && kept->second >= moment);
        }
    }
}

void checkContentMerge(const Library &library, const QByteArray &ours, const QByteArray &cloud,
                       const QByteArray &pageData, ContentChoice proposal)
{
    const QString remote = library.content + QStringLiteral(".remote");
    put(library.content, ours);
    put(remote, cloud);
    put(library.pageData, pageData);
    const ContentChoice choice
        = crdtconflictresolver::content::resolve({proposal, library.id, library.content, remote});
    check(take(remote) == cloud);
    const std::optional<QByteArray> localAfter = take(library.content);

    const QJsonObject o = objectOf(ours);
    const QJsonObject t = objectOf(cloud);
    if (o.isEmpty() || t.isEmpty()) {
        check(choice == proposal && localAfter == ours);
        return;
    }
    const bool older = readFormatVersion(o, 1) != 2 && readFormatVersion(t, 1) != 2;
    check(choice == ContentChoice::MergedOurs || (older && choice == proposal));
    if (choice != ContentChoice::MergedOurs)
        check(localAfter == ours);
    const QJsonObject &start = proposal == ContentChoice::Ours ? o : t;
    const QJsonObject result = choice == ContentChoice::MergedOurs ? objectOf(localAfter) : start;
    check(!result.isEmpty());
    const QString tagsKey = QStringLiteral("tags");
    const QString pageTagsKey = QStringLiteral("pageTags");
    // A copy in the newer format keeps every key but its pages and tags.
    const bool startConverted = readFormatVersion(start, 1) != 2 && !older;
    if (!startConverted) {
        for (const QString &key : keysOf({&start, &result})) {
            if (key != tagsKey && key != pageTagsKey && (older || key != QLatin1String("cPages")))
                check(result.value(key) == start.value(key));
        }
    }
    if (older && choice == ContentChoice::MergedOurs)
        check(result != start);
    if (hasEntryTags(o) || hasEntryTags(t))
        checkMergedTags(entryTags(o), entryTags(t), tagsUnder<TagMoment>(result, tagsKey));
    else
        check(result.value(tagsKey) == start.value(tagsKey));
    if (hasPageTags(o) || hasPageTags(t))
        checkMergedTags(pageTags(o), pageTags(t), tagsUnder<PageTag>(result, pageTagsKey));
    else
        check(result.value(pageTagsKey) == start.value(pageTagsKey));

    if (!older && ours == cloud && readFormatVersion(o, 1) == 2) {
        PageMap own;
        readPageMap(o, own);
        PageMap merged;
        readPageMap(result, merged);
        check(merged.pageIds() == own.pageIds());
    }
}

std::vector<QByteArray> partsOf(const QByteArray &input)
{
    std::vector<QByteArray> parts;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = input.indexOf("\n%%\n", from);
        if (at < 0) {
            parts.push_back(input.mid(from));
            break;
        }
        parts.push_back(input.mid(from, at - from));
        from = at + 4;
    }
    parts.resize(std::max<std::size_t>(parts.size(), 6));
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static UnflushedFileSystem fileSystem;
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;
    static const Library library;
    const std::vector<QByteArray> parts
        = partsOf(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const QByteArray &ourMetadata = parts[0];
    const QByteArray &cloudMetadata = parts[1];
    const std::optional<QByteArray> synced
        = parts[2].isEmpty() ? std::nullopt : std::optional<QByteArray>(parts[2]);

    checkMetadataMerge(library, ourMetadata, cloudMetadata, synced);
    // A copy merged with itself, or one that nothing changed here, is the cloud's.
    checkMetadataMerge(library, cloudMetadata, cloudMetadata, synced);
    if (synced)
        checkMetadataMerge(library, *synced, cloudMetadata, synced);
    checkMetadataProposal(library, ourMetadata, cloudMetadata, synced);

    for (const ContentChoice proposal : {ContentChoice::Theirs, ContentChoice::Ours}) {
        checkContentMerge(library, parts[3], parts[4], parts[5], proposal);
        checkContentMerge(library, parts[4], parts[4], parts[5], proposal);
    }
    return 0;
}
