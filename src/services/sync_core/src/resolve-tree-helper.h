#pragma once

// Turns each node's Previous, Local and Server hashes into a decision (upload, download,
// removal on either side, conflict), written as markers and as the Final hash the node will
// have after the batch, and combines the decisions of files into documents and of documents
// into the root. Also estimates what the pending downloads need of the disk.

#include "sync_core/download-estimate.h"
#include "sync_core/node-markers.h"
#include "sync_core/state.h"
#include "sync_core/syncreport.h"

#include "shared/enum-names.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qzsync {

class EntryNode;
class Node;
class RootNode;

#define QZ_SYNC_RESOLUTION_LIST(X)                                                                 \
    X(Nothing, 0)                                                                                  \
    X(Local, 1) X(Server, 2) X(Either, 3) X(RemoveLocal, 4) X(RemoveServer, 5) X(Conflict, 6)
enum class Resolution : std::int32_t { QZ_SYNC_RESOLUTION_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(Resolution, QZ_SYNC_RESOLUTION_LIST)

class ResolveTreeHelper
{
public:
    using Report = std::function<void(SyncReport::Msg)>;

    ResolveTreeHelper(QString rootPath, SyncMode mode, Report report);

    void resolveTree(RootNode &root);
    // As resolveTree, and gives the candidates of the check of downloads in the check's order.
    // A document only the cloud has, new to this device, keeps its nodes as they were: it is
    // one of them, marked unresolved, and resolveNewDownload gives it its decisions.
    DownloadEstimates resolveTreeForCheck(RootNode &root);
    static Resolution compare(Node &node);
    void handleResolution(Node &node, Resolution resolution);

private:
    void resolveEntries(RootNode &root, DownloadEstimates *estimates);
    void resolveEntry(EntryNode &entry);
    void resolveNode(Node &node, const Node *page);
    Resolution adjustResourceResolution(Node &node, const Node *page, Resolution resolution);
    std::optional<Resolution> checkImageDeletion(Node &node, const Node &page,
                                                 Resolution resolution);
    std::optional<Resolution> checkServerOverride(Node &node, const Node &page,
                                                  Resolution resolution);
    void repairSize(Node &node, Resolution resolution);
    void checkSchemaMigration(EntryNode &entry);
    void overrideRemoveOfEntry(EntryNode &entry);
    bool undeleteEntryWithoutTombstone(EntryNode &entry);
    bool deleteEntryWithMetafileOnly(EntryNode &entry);
    void reportMessage(SyncReport::Type type, const QByteArray &path, const QString &detail);

    QString m_rootPath;
    SyncMode m_mode;
    Report m_report;
};

void applyCombinedMarkers(Node &node, Markers markers);
void undeleteEntry(EntryNode &entry, Resolution resolution);
DownloadEstimates collectDownloadEstimates(RootNode &root);
// Documents with local content first, then by the room they take, then by path: a total
// order, so that the documents held out of the tree take their turns among the others as
// they would in one list.
bool inCheckOrder(const DownloadEstimate &a, const DownloadEstimate &b);
// The room a document that only the cloud has, and that this device never had, needs for its
// downloads; none when the resolution may decide other than a download of each file.
std::optional<qint64> newDownloadBytes(const EntryNode &entry);
// Whether the resolution takes the document as settled: its Local hashes as the Final ones.
bool settledEntry(const EntryNode &entry);
// What the resolution gives a document that resolveTreeForCheck left unresolved.
void resolveNewDownload(EntryNode &entry);

} // namespace qzsync
