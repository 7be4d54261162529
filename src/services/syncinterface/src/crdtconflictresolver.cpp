/*
 * Settles conflicts between a local file and the cloud's copy of it. Page files are only judged:
 * their versions and a trial merge decide which side wins, and nothing is written. Content files
 * are merged: page lists through a PageMap, tags with the help of the last synced copy where there
 * is one, and the result replaces the local file. When a file cannot be read or written, the
 * choice the conflict came with is returned. The functions in the shell namespace are the way in
 * from the sync interface and translate its conflict type to the one used here.
 */
#include "syncinterface/crdtconflictresolver.h"

#include "crdt/uuidindexmap.h"
#include "entry/contentmetadata.h"
#include "entryfile/entrytag_merge.h"
#include "entryfile/helper-functions.h"
#include "entryfile/pagemap.h"
#include "entryfile/qzfile.h"
#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "scene/pagefile/scenefile.h"
#include "shared/log.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaEnum>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcSyncConflict, "qz.sync.conflict", QtInfoMsg)

namespace crdtconflictresolver {

namespace {

// Both copies must reach this version: 5 against 6 ends in Choice::None, 6 against 6 goes on to
// the merge.
constexpr int kFirstMergeableVersion = 6;

// "Choice::Theirs", "Kind::Content".
template<typename Enum>
QString enumText(Enum value)
{
    // Works only for enums known to Qt's meta-object system. A value without an enumerator has no
    // key, which leaves the part after the colons empty.
    const QMetaEnum meta = QMetaEnum::fromType<Enum>();
    return QString::fromLatin1(meta.name()) + QStringLiteral("::")
        + QString::fromLatin1(meta.valueToKey(static_cast<int>(value)));
}

QString choiceName(Choice choice)
{
    return enumText(choice);
}

std::string versionText(const pestd::expected<int, std::string> &version)
{
    return version ? fmt::format("value({})", version.unwrap_as())
                   : fmt::format("error({})", version.unwrap_error_as());
}

// Returns null both when there is no file object and when it will not open, so callers have one
// failure to test for.
std::unique_ptr<File> openPageFile(const QString &path)
{
    std::unique_ptr<File> file = FileSystem::instance().openFile(path);
    if (!file || !file->open(File::Read)) {
        LOG_WARNING(lcSyncConflict, "unable to open file: {}", path);
        return nullptr;
    }
    return file;
}

} // namespace

// Two kinds of giving up are kept apart. If a file cannot be opened or its version cannot be
// parsed, nothing is known about the copies and the caller's fallback stands. If both were
// understood but cannot be ranked, the answer is None, whatever the fallback was.
Choice resolvePageFiles(const QString &localPath, const QString &remotePath, Choice fallback)
{
    LOG_DEBUG(lcSyncConflict, "Resolving conflict for {}", localPath);
    const std::unique_ptr<File> local = openPageFile(localPath);
    if (!local)
        return fallback;
    const std::unique_ptr<File> remote = openPageFile(remotePath);
    if (!remote)
        return fallback;

    const auto localVersion = entry::file::parseVersion(*local);
    const auto remoteVersion = entry::file::parseVersion(*remote);
    if (!localVersion || !remoteVersion) {
        LOG_WARNING(lcSyncConflict, "File versions {} and {}, fallback to {} for {}",
                    versionText(localVersion), versionText(remoteVersion), choiceName(fallback),
                    remotePath);
        return fallback;
    }
    if (localVersion.unwrap_as() < kFirstMergeableVersion
        || remoteVersion.unwrap_as() < kFirstMergeableVersion) {
        LOG_WARNING(lcSyncConflict, "File versions {} and {}, keeping both copies of {}",
                    versionText(localVersion), versionText(remoteVersion), localPath);
        return Choice::None;
    }

    const SceneFile::MergeResult merge = SceneFile::readForMerge(
        {local->device(), local->fileName()}, {remote->device(), remote->fileName()});
    if (merge.result != SceneFile::ReadResult::read())
        return Choice::None;
    // Only a uniform decision picks a side: all false means the local copy, all true the cloud's.
    // A mixture means each copy has something the other lacks a claim to, so neither wins.
    if (merge.decision == MigrationInfo::Decision::all(false))
        return Choice::Ours;
    if (merge.decision == MigrationInfo::Decision::all(true))
        return Choice::Theirs;
    return Choice::None;
}

} // namespace crdtconflictresolver

namespace crdtconflictresolver {

namespace {

const QString kContentSuffix = QStringLiteral(".content");
const QString kRemoteSuffix = QStringLiteral(".remote");

// Accepts "x.content" as well as "x.content.remote", the two names under which a content file is
// met here.
bool isContentPath(const QString &path)
{
    return path.endsWith(kContentSuffix + kRemoteSuffix) || path.endsWith(kContentSuffix);
}

// The template names of a document's pages, one a line up to the first empty one.
QStringList pageDataTemplates(const QString &pageDataPath)
{
    const QByteArray bytes = FileSystem::instance().readFile(pageDataPath, FileSystem::MaxReadSize);
    QStringList templates;
    // Lines are trimmed, so Windows line ends do no harm. "A", "B", an empty line and "C" give A
    // and B; an empty file gives no names at all.
    for (const QString &line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (name.isEmpty())
            break;
        templates.append(name);
    }
    return templates;
}

} // namespace

// Looks at the local path alone, whose suffix is the plain one; a path ending in ".remote" would
// match nothing and be Undefined.
Kind Conflict::kind() const
{
    // In this order: the first suffix that matches decides.
    static const std::pair<const char *, Kind> suffixes[] = {
        {".qz", Kind::Qz},
        {".json", Kind::JSON},
        {".content", Kind::Content},
        {".metadata", Kind::Metadata},
        {".pagedata", Kind::Pagedata},
    };
    for (const auto &suffix : suffixes) {
        if (localPath.endsWith(QLatin1String(suffix.first)))
            return suffix.second;
    }
    return Kind::Undefined;
}

Choice resolve(const Conflict &conflict)
{
    LOG_DEBUG(lcSyncConflict, "Resolving conflict for {} {}", conflict.entryId.toString(),
              conflict.localPath);
    // Content files have their own way through content::resolve; here anything but a page file
    // gets its choice back unchanged.
    if (conflict.kind() != Kind::Qz) {
        LOG_WARNING(lcSyncConflict, "{} not supported", enumText(conflict.kind()));
        return conflict.choice;
    }
    return resolvePageFiles(conflict.localPath, conflict.remotePath, conflict.choice);
}

namespace content {

Choice resolve(const Conflict &conflict)
{
    LOG_DEBUG(lcSyncConflict, "Resolving conflict for {}", conflict.entryId.toString());
    if (conflict.kind() != Kind::Content) {
        LOG_WARNING(lcSyncConflict, "{} not supported", enumText(conflict.kind()));
        return conflict.choice;
    }
    // kind() has vouched for the local path only; this also covers the remote one before anything
    // is read or written.
    for (const QString &path : {conflict.localPath, conflict.remotePath}) {
        if (!isContentPath(path)) {
            LOG_DEBUG(lcSyncConflict, "File not supported {}", path);
            return conflict.choice;
        }
    }
    return resolveContent(conflict);
}

} // namespace content

namespace {

// Picks the copy that supplies all the fields the merge does not touch. Anything other than Ours,
// None included, starts from the cloud's copy.
QJsonObject startingCopy(const Conflict &conflict, const QJsonObject &ours,
                         const QJsonObject &theirs)
{
    return conflict.choice == Choice::Ours ? ours : theirs;
}

// The merge leaves a name twice where a newer tag of the cloud's copy was taken before our
// older tag of that name was met, and gives back a side's page tags as they came when the
// other has none. The file holds each name once (once a page, for page tags): the newest,
// which is the one a document keeps of several.
template<typename Tag, typename KeyOf>
std::vector<Tag> newestOfEachName(const std::vector<Tag> &tags, KeyOf keyOf)
{
    std::vector<Tag> kept;
    // Maps each key to its place in kept. For a at 5, b at 3 and a at 9 the result is a at 9, then
    // b at 3: the newer tag takes over the older one's place, so the order of first appearance
    // holds. With equal times the first stays. tags.front() is only inside decltype and never
    // runs, so an empty list is fine.
    std::map<decltype(keyOf(tags.front())), std::size_t> where;
    for (const Tag &tag : tags) {
        const auto [it, inserted] = where.emplace(keyOf(tag), kept.size());
        if (inserted)
            kept.push_back(tag);
        else if (tag.timestamp() > kept[it->second].timestamp())
            kept[it->second] = tag;
    }
    return kept;
}

// The content of the document as this device last exchanged it with the cloud, when there is
// one: both copies descend from it.
std::optional<QJsonObject> sharedCopy(const Conflict &conflict)
{
    const QString path
        = entry::file::syncedContentPath(QFileInfo(conflict.localPath).path(), conflict.entryId);
    // Tested first because a missing shared copy is ordinary, and reading it would log a warning.
    // A copy that is unreadable or empty counts as none.
    if (!FileSystem::instance().exists(path))
        return std::nullopt;
    QJsonObject shared = readJsonObjectFromFile(path);
    if (shared.isEmpty())
        return std::nullopt;
    return shared;
}

void mergeTagsInto(QJsonObject &merged, const QJsonObject &ours, const QJsonObject &theirs,
                   const std::optional<QJsonObject> &shared)
{
    // Without the shared copy the tags merge by their moments alone, which takes a tag that only
    // one copy holds, older than a tag both hold, as removed by the other device: also when that
    // device never saw it.
    if (hasEntryTags(ours) || hasEntryTags(theirs)) {
        // Written only when at least one copy has tags. Otherwise merged stays exactly as it was,
        // which resolveContent relies on to see that nothing changed.
        writeEntryTags(
            merged,
            newestOfEachName(shared ? tag::mergedTagsWithBase(entryTags(*shared), entryTags(ours),
                                                              entryTags(theirs))
                                    : tag::mergedTags(entryTags(ours), entryTags(theirs)),
                             [](const TagMoment &tag) { return tag.name(); }));
    }
    if (hasPageTags(ours) || hasPageTags(theirs)) {
        writePageTags(
            merged,
            newestOfEachName(
                shared ? tag::mergedPageTagsWithBase(pageTags(*shared), pageTags(ours),
                                                     pageTags(theirs))
                       : tag::mergedPageTags(pageTags(ours), pageTags(theirs)),
                [](const PageTag &tag) { return std::make_pair(tag.pageId(), tag.name()); }));
    }
}

// MergedOurs tells the caller that the file at the local path now holds the merged result. If the
// write fails, the merge is given up and the incoming choice is returned.
Choice writeMerged(const Conflict &conflict, const QJsonObject &merged)
{
    if (!writeJsonOBjectToFile(merged, conflict.localPath)) {
        LOG_WARNING(lcSyncConflict, "Unable to write file {} - fallback to {}", conflict.localPath,
                    choiceName(conflict.choice));
        return conflict.choice;
    }
    return Choice::MergedOurs;
}

} // namespace

// With two version 2 copies the page maps merge directly. If only one is version 2, the other is
// first converted in memory, so 1 against 2 still merges pages. If neither is, only the tags are
// merged.
Choice resolveContent(const Conflict &conflict)
{
    LOG_DEBUG(lcSyncConflict, "Resolving content conflict for {} ", conflict.entryId.toString());
    QJsonObject ours = readJsonObjectFromFile(conflict.localPath);
    QJsonObject theirs = readJsonObjectFromFile(conflict.remotePath);
    if (ours.isEmpty() || theirs.isEmpty())
        return conflict.choice;

    const int ourVersion = readFormatVersion(ours, 1);
    const int theirVersion = readFormatVersion(theirs, 1);
    if (ourVersion != 2 && theirVersion != 2) {
        LOG_DEBUG(lcSyncConflict, "Only version 2 is supported for crdt resolution our={} their={}",
                  ourVersion, theirVersion);
        // The page lists of older copies cannot be merged, but their tags can: otherwise a tag
        // added on one device is lost as soon as the other device's copy wins.
        const QJsonObject start = startingCopy(conflict, ours, theirs);
        QJsonObject merged = start;
        mergeTagsInto(merged, ours, theirs, sharedCopy(conflict));
        // Nothing was gained from the other copy's tags, so the file is left alone and the
        // conflict is settled by the choice it came with.
        if (merged == start)
            return conflict.choice;
        return writeMerged(conflict, merged);
    }
    if (ourVersion != 2) {
        convertContentFileToV2(ours, conflict.localPath);
        LOG_DEBUG(lcSyncConflict, "Converted our .content to v2 {}", conflict.localPath);
    }
    if (theirVersion != 2) {
        convertContentFileToV2(theirs, conflict.remotePath);
        LOG_DEBUG(lcSyncConflict, "Converted their .content to v2 {}", conflict.remotePath);
    }

    // Loading the second copy into the map of the first merges them.
    PageMap pageMap;
    readPageMap(ours, pageMap);
    readPageMap(theirs, pageMap);

    // Taken after the conversions, so that the page map is put into a copy already in the version
    // 2 form, whichever side it comes from.
    QJsonObject merged = startingCopy(conflict, ours, theirs);
    merged.insert(QStringLiteral("cPages"), pageMap.toJson());
    mergeTagsInto(merged, ours, theirs, sharedCopy(conflict));
    return writeMerged(conflict, merged);
}

// Changes only the object passed in; the path serves to find the page templates that the older
// form lacks.
void convertContentFileToV2(QJsonObject &content, const QString &path)
{
    // The cloud's copy has no page-data file of its own: both read the local one.
    const qsizetype suffixLength = FileSystem::fileName(path).contains(kRemoteSuffix)
        ? kContentSuffix.size() + kRemoteSuffix.size()
        : kContentSuffix.size();
    // From "/d/x.content" 8 characters are cut and from "/d/x.content.remote" 15, so both lead to
    // "/d/x.pagedata". The minimum keeps a path shorter than the suffix from being cut by more
    // than its length, which chopped does not allow.
    const QString basePath = path.chopped(std::min(suffixLength, path.size()));
    const QStringList templates = pageDataTemplates(basePath + QStringLiteral(".pagedata"));
    const crdt::Uuid author = crdt::UuidIndexMap::withFixedAuthors().uuidAt(1);
    convertToVersion2(content, templates, author);
}

// An empty object stands for each failure: unreadable or empty file, broken JSON, or a document
// whose root is an array. A file holding just "{}" looks the same to callers, which treat all of
// these as having no copy.
QJsonObject readJsonObjectFromFile(const QString &path)
{
    const QByteArray bytes = FileSystem::instance().readFile(path, FileSystem::MaxReadSize);
    if (bytes.isEmpty()) {
        LOG_WARNING(lcSyncConflict, "unable to read file: {}", path);
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (document.isNull()) {
        LOG_WARNING(lcSyncConflict, "Could not parse json file: {} error: {}", path,
                    error.errorString());
        return {};
    }
    return document.object();
}

bool writeJsonOBjectToFile(const QJsonObject &object, const QString &path)
{
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (bytes.isEmpty()) {
        LOG_WARNING(lcSyncConflict, "Trying to write empty file to {}", path);
        return false;
    }
    // Only metadata files are read back after writing; a merged content file is written without
    // that step.
    const int verify = path.endsWith(QLatin1String(".metadata")) ? 1 : 0;
    return FileSystem::instance().durableReplace(path, bytes, {.readBack = verify == 1})
        == pefs::ReplaceResult::Replaced;
}

} // namespace crdtconflictresolver

namespace shell {

namespace {

// The choice is carried over by its number, here and on the way back, so the two Choice enums must
// keep the same values for the same names. Adding or reordering an enumerator in one of them alone
// would silently change the outcome.
crdtconflictresolver::Conflict toConflict(const pefm::libs::syncinterface::SyncConflict &conflict)
{
    crdtconflictresolver::Conflict converted;
    converted.choice = static_cast<crdtconflictresolver::Choice>(conflict.choice);
    converted.entryId = conflict.entryId;
    converted.localPath = conflict.localPath;
    converted.remotePath = conflict.remotePath;
    return converted;
}

} // namespace

pefm::libs::syncinterface::SyncConflict::Choice
resolvePageConflict(const pefm::libs::syncinterface::SyncConflict &conflict)
{
    return static_cast<pefm::libs::syncinterface::SyncConflict::Choice>(
        crdtconflictresolver::resolve(toConflict(conflict)));
}

pefm::libs::syncinterface::SyncConflict::Choice
resolveContentConflict(const pefm::libs::syncinterface::SyncConflict &conflict)
{
    return static_cast<pefm::libs::syncinterface::SyncConflict::Choice>(
        crdtconflictresolver::content::resolve(toConflict(conflict)));
}

} // namespace shell
