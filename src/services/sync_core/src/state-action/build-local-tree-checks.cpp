// The per-document checks of the build local tree step: the schema migration the cloud asks
// for, and the integrity of the files that must not change locally and of page files.

#include "state-action/build-local-tree-action.h"

#include "sync-log.h"

#include "entryfile/filekinds.h"
#include "entryfile/path.h"
#include "entryfile/qzfile.h"
#include "filesystem/file-system.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace qzsync {

namespace {

// Exists on the server and changed in the library since the last sync.
bool changedHere(const Node &node)
{
    const NodeHash &local = node.hash(Location::Local);
    const NodeHash &server = node.hash(Location::Server);
    // With Server A and Previous A, a Local of B gives true, and so does an empty Local, which is
    // how a deleted file is noticed. Local A, Server B, Previous A gives false, as only the cloud
    // moved. An empty Server gives false too: the cloud has nothing to compare with.
    return !(local == server) && !server.isEmpty() && !(node.hash(Location::Previous) == local);
}

} // namespace

// Moves the schema version upwards only: a request equal to or below the current version returns
// early. The settings are changed only after the whole library has passed canMigrateSchema.
void BuildLocalTreeAction::bumpSchemaVersionOnRequest()
{
    const Settings settings = m_context->settings();
    if (!settings.cloudRequestedVersion
        || *settings.cloudRequestedVersion <= settings.schemaVersion)
        return;
    const SchemaVersion old = settings.schemaVersion;
    const SchemaVersion requested = *settings.cloudRequestedVersion;
    // Every document of the library takes part in the answer, and in the hashes of the new
    // version after it.
    m_context->tree().root.restoreWaiting();
    const RootNode &root = m_context->tree().root;
    if (!canMigrateSchema(root)) {
        LOG_INFO(lcSynchronizer, "Cannot migrate schema (non-uuid entries encountered");
        // The path "." is used because the report concerns the library and not one document. A
        // refusal leaves schemaVersion as it was, so the same request is weighed again on the next
        // call.
        report(SyncReport::InfoType::SchemaVersionUpgradeFailed, ".",
               QString::fromStdString(fmt::format(
                   "Refusing to upgrade ({} -> {}): non-conformant entry ids", old, requested)));
        return;
    }
    // A fresh copy is edited and set back whole; the const copy above still holds the old version
    // for the messages.
    Settings changed = m_context->settings();
    changed.schemaVersion = requested;
    m_context->setSettings(changed);
    LOG_INFO(lcSynchronizer, "Changed schema ({} -> {}) at cloud request", old, requested);
    // When the cloud's root already has the requested version, this device is only catching up,
    // and no upgrade is reported.
    if (root.hash(Location::Server).schemaVersion() < requested) {
        LOG_INFO(lcSynchronizer, "Reporting changed schema: {} -> {}", old, requested);
        report(SyncReport::InfoType::SchemaVersionUpgraded, ".",
               QString::fromStdString(fmt::format("Schema upgraded: {} -> {}", old, requested)));
    }
}

// Checks the ids of all entries before looking at any children, so a bad id ends the check before
// the longer walk. An empty library passes.
bool BuildLocalTreeAction::canMigrateSchema(const RootNode &root) const
{
    for (const auto &entry : root.entries()) {
        // An entry with an empty Server hash is exempt from the uuid rule, but its children are
        // still checked below.
        if (!entry->hash(Location::Server).isEmpty() && !entry->id().isUuid()) {
            LOG_WARNING(lcSynchronizer,
                        "Some of the entries do not satisfy requirements for v4 migration. "
                        "Cancelled");
            return false;
        }
    }
    return std::all_of(root.entries().begin(), root.entries().end(),
                       [this](const auto &entry) { return childrenAreMyOwn(*entry); });
}

// The owner is derived from each child's path and compared with the entry's id. An entry without
// children passes, and the first foreign file ends the check.
bool BuildLocalTreeAction::childrenAreMyOwn(const EntryNode &entry) const
{
    const entry::Id id = entry.id();
    for (const auto &child : entry.children()) {
        const entry::file::Path path(child->path());
        if (!(path.entryId() == id)) {
            LOG_WARNING(lcSynchronizer,
                        "File {} does not belong to parent entry {:?}. v4 migration is cancelled",
                        path, id.toStdString());
            return false;
        }
    }
    return true;
}

namespace {

QByteArray entryFilePath(const EntryNode &entry, std::u16string_view suffix)
{
    // Nothing is put between the two parts, so a suffix must bring its own dot or slash: "abc" and
    // ".qz" give "abc.qz". The result is in the byte form of node paths, ready for findChild and
    // for comparison with a child's path.
    return entry.path() + entry::kinds::qs(suffix).toLatin1();
}

// The files whose loss is said: each kind's imported file, unless another kind's imported
// file is there that it is made from (a book's printed PDF).
std::vector<QByteArray> lostSourceCandidates(const EntryNode &entry)
{
    std::vector<QByteArray> sources;
    for (const entry::kinds::FileKind &kind : entry::kinds::kFileKinds) {
        if (!kind.saysLostSource.value)
            continue;
        // Only the first source file of a kind counts as its imported file. A kind with
        // saysLostSource set must therefore list at least one, as front() needs an element.
        const std::u16string_view file = kind.sourceFiles.value.front();
        bool madeFromAnother = false;
        for (const entry::kinds::FileKind &other : entry::kinds::kFileKinds) {
            // Say one kind lists only .pdf, and another lists .epub first and .pdf after it. A
            // document with an .epub child then leaves the .pdf out, and one without it keeps the
            // .pdf as a candidate. Kinds that share the same first file are passed over, or that
            // file would rule itself out.
            const entry::kinds::Suffixes &made = other.sourceFiles.value;
            if (other.type.value != kind.type.value && !made.empty() && made.front() != file
                && made.contains(file))
                madeFromAnother = madeFromAnother
                    || entry.findChild(entryFilePath(entry, made.front())) != nullptr;
        }
        // Added whether or not the document has such a child; the caller matches the list against
        // real children.
        if (!madeFromAnother)
            sources.push_back(entryFilePath(entry, file));
    }
    return sources;
}

} // namespace

// Only FailEntry gives an error. Rollback and forced downloads are told through marks on the entry
// or file while the result is still success, so a caller has to look at the marks as well.
pestd::expected<void, QString> BuildLocalTreeAction::checkFileIntegrity(EntryNode &entry)
{
    // The document's own hash is tested first, so the files of an unchanged document, or of one
    // the cloud does not have yet, are not looked at.
    if (!changedHere(entry))
        return {};
    const Settings settings = m_context->settings();
    const std::vector<QByteArray> sources = lostSourceCandidates(entry);
    for (const auto &child : entry.children()) {
        Node &file = *child;
        if (!changedHere(file))
            continue;
        const QByteArray &path = file.path();
        const bool source = std::find(sources.begin(), sources.end(), path) != sources.end();
        // An empty Local hash means the file is gone from the library, since changedHere has
        // already established that the server has it.
        if (source && file.hash(Location::Local).isEmpty()) {
            // In an archived document a missing source file is not treated as a loss.
            if (entry.isMarked(Marker::Archived))
                continue;
            const DeletedImmutableAction action = settings.deletedImmutableAction;
            // Reported ahead of the switch so that every action, None included, leaves a report.
            report(SyncReport::ErrorType::ImmutableFileDeleted, path,
                   QString::fromStdString(fmt::format("{}", action)));
            switch (action) {
            case DeletedImmutableAction::FailEntry:
                LOG_WARNING(lcSynchronizer, " - failing entry since file {} is missing", path);
                return pestd::make_unexpected(
                    QStringLiteral("Missing file:%1").arg(QString::fromUtf8(path)));
            case DeletedImmutableAction::Rollback:
                LOG_WARNING(lcSynchronizer, " - rollback entry due to missing file:{}", path);
                // The mark covers the whole document, so checking its remaining files would serve
                // nothing.
                entry.mark(Marker::Rollback);
                return {};
            case DeletedImmutableAction::ReDownload:
                LOG_WARNING(lcSynchronizer, " - force download of missing file:{}", path);
                // Only this file is marked; the break leaves the switch, and the loop goes on to
                // the next file.
                file.mark(Marker::ForceDownload);
                break;
            case DeletedImmutableAction::None:
                break;
            }
        } else if (source) {
            LOG_WARNING(lcSynchronizer, "Local immutable file changed:{}", path);
            // The report sets the times and size on disk now beside those kept from the last sync,
            // which shows how the file differs.
            const FileSystem::FileInfo info
                = FileSystem::instance().fileInfo(entry::file::absolutePath(m_basePath, path));
            const NodeHash &previous = file.hash(Location::Previous);
            report(SyncReport::ErrorType::ImmutableFileModified, path,
                   QString::fromStdString(fmt::format(
                       "cTime:{}, mTime:{}, lastMTime:{}, lastSize:{}, size:{}",
                       info.birthTime.toMSecsSinceEpoch(), info.lastModified.toMSecsSinceEpoch(),
                       previous.stamp(), previous.size(), info.size)));
            if (settings.checkAndroidFileIntegrity) {
                LOG_WARNING(lcSynchronizer, " - force download");
                report(SyncReport::InfoType::RestoreAfterFailedVerification, path, {});
                file.mark(Marker::ForceDownload);
            }
        } else if (path.endsWith(".qz") && !file.hash(Location::Local).isEmpty()) {
            // A page file with an empty Local hash does not get here: there is nothing to open.
            // False means the document has just been marked for rollback, so the loop ends.
            if (!checkPageFile(entry, file, settings))
                return {};
        }
    }
    return {};
}

// False when the document was rolled back and the remaining files are not looked at.
bool BuildLocalTreeAction::checkPageFile(EntryNode &entry, Node &file, const Settings &settings)
{
    const QByteArray &path = file.path();
    const qint64 size = file.hash(Location::Local).size();
    // The limit is 10485760 bytes: a file of exactly that size is skipped and one a byte smaller
    // is verified. With checkAndroidFileIntegrity on, size does not matter.
    if (!settings.checkAndroidFileIntegrity && size >= kLargePageFile) {
        LOG_INFO(lcSynchronizer, "Skipping integrity check large ({}) .qz file: {}", size, path);
        return true;
    }
    std::unique_ptr<File> opened
        = FileSystem::instance().openFile(entry::file::absolutePath(m_basePath, path));
    if (!opened || !opened->open(File::Read | File::Binary)) {
        LOG_WARNING(lcSynchronizer, "Unable to open file for reading:{}", path);
        // A file that can't be opened rolls back the whole document, whereas one that opens but
        // fails verification affects at most itself.
        entry.mark(Marker::Rollback);
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    const auto verified = entry::file::verifyPageFile(*opened);
    LOG_DEBUG(lcSynchronizer, "Spent {}µs time validating {} bytes: {}",
              timer.nsecsElapsed() / 1000, size, path);
    if (!verified) {
        const std::string &message = verified.unwrap_error_as();
        LOG_WARNING(lcSynchronizer, "Failed verification of {} with msg:{}", path, message);
        QString detail = QString::fromStdString(message);
        // Takes the library's location out of the text, so the report does not carry the device's
        // absolute path. The log line above keeps the message whole.
        detail.replace(m_basePath, QString());
        report(SyncReport::ErrorType::IntegrityCheckFailed, path,
               QString::fromStdString(fmt::format("s:{}, l:{}, msg:", file.hash(Location::Server),
                                                  file.hash(Location::Local)))
                   + detail);
        // With the setting off, a failed verification is reported and the file is left unmarked.
        if (settings.checkAndroidFileIntegrity) {
            report(SyncReport::InfoType::RestoreAfterFailedVerification, path, {});
            LOG_WARNING(lcSynchronizer, " - force download");
            file.mark(Marker::ForceDownload);
        }
    } else {
        LOG_DEBUG(lcSynchronizer, "Verified .qz to version {} for {}", verified.unwrap_as(), path);
    }
    // Also reached after a failed verification, so the caller goes on to the document's other
    // files.
    return true;
}

void BuildLocalTreeAction::renameIllegalNodeToUUID(const EntryNode &entry)
{
    LOG_DEBUG(lcSynchronizer, "Renaming non-uuid is not supported on this client (path={})",
              entry.id());
}

} // namespace qzsync
