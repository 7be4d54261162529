#include "sync_core/document-progress.h"

#include "sync-log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace qzsync {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kReportStep = 0.05;

bool isRootPath(const entry::file::Path &path)
{
    return path.data() == ".";
}

std::string_view viewOf(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<size_t>(bytes.size())};
}

} // namespace

// Named, not anonymous: the records' maps, members of a class of the library, use them.
namespace progressrecords {

// A transfer is known by its file's path and its hash, stored as the one string of both;
// looked up as the two parts, so that no string is made for a lookup.
struct TransferKey
{
    std::string_view path;
    std::string_view hash;
};

// FNV-1a, carried on from one part to the next: a key hashes the same in two parts as whole.
constexpr std::uint64_t kHashBasis = 14695981039346656037ULL;

inline std::uint64_t hashOn(std::uint64_t hash, std::string_view bytes)
{
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return hash;
}

struct KeyHash
{
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return hashOn(kHashBasis, key); }
    size_t operator()(const TransferKey &key) const
    {
        return hashOn(hashOn(kHashBasis, key.path), key.hash);
    }
};

struct KeyEqual
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    bool operator()(const TransferKey &key, std::string_view stored) const
    {
        return stored.size() == key.path.size() + key.hash.size() && stored.starts_with(key.path)
            && stored.ends_with(key.hash);
    }
    bool operator()(std::string_view stored, const TransferKey &key) const
    {
        return (*this)(key, stored);
    }
};

template<typename Value>
using ArenaMap = std::pmr::unordered_map<std::pmr::string, Value, KeyHash, KeyEqual>;

} // namespace progressrecords

using progressrecords::ArenaMap;
using progressrecords::TransferKey;

namespace progressrecords {

// A transfer's bytes, among those of its document still held: each names the one held
// before it, so that a document's end finds them all without a walk over every transfer.
struct Transfer
{
    TransferProgress progress;
    std::pair<const std::pmr::string, Transfer> *before = nullptr;
};

using HeldTransfer = std::pair<const std::pmr::string, Transfer>;

} // namespace progressrecords

using progressrecords::HeldTransfer;
using progressrecords::Transfer;

struct DocumentProgress::DocumentRecord
{
    TransferProgress totals;
    // The document's last transfer still held.
    HeldTransfer *lastTransfer = nullptr;
    // Among the documents of the sync (left to move at some point, or finished).
    bool counted = false;
    bool finished = false;
    // In m_countedInOrder.
    bool listed = false;
};

struct DocumentProgress::Records
{
    explicit Records(std::pmr::memory_resource *arena) : documents(arena), transfers(arena) { }

    TransferProgress &transfer(DocumentRecord &document, std::string_view path,
                               std::string_view hash)
    {
        if (const auto found = transfers.find(TransferKey {path, hash}); found != transfers.end())
            return found->second.progress;
        std::pmr::string key(transfers.get_allocator());
        key.reserve(path.size() + hash.size());
        key.append(path).append(hash);
        HeldTransfer &added = *transfers.emplace(std::move(key), Transfer {}).first;
        added.second.before = std::exchange(document.lastTransfer, &added);
        return added.second.progress;
    }

    void dropTransfer(DocumentRecord &document, std::string_view path, std::string_view hash)
    {
        const auto found = transfers.find(TransferKey {path, hash});
        if (found == transfers.end())
            return;
        HeldTransfer **link = &document.lastTransfer;
        while (*link != &*found)
            link = &(*link)->second.before;
        *link = found->second.before;
        transfers.erase(found);
    }

    void dropTransfers(DocumentRecord &document)
    {
        for (HeldTransfer *held = std::exchange(document.lastTransfer, nullptr); held;) {
            const auto found = transfers.find(std::string_view(held->first));
            held = held->second.before;
            transfers.erase(found);
        }
    }

    ArenaMap<DocumentRecord> documents;
    ArenaMap<Transfer> transfers;
};

DocumentProgress::DocumentProgress()
    : m_records(new (m_arena.allocate(sizeof(Records), alignof(Records))) Records(&m_arena))
{ }

// The records' memory is all the arena's: it goes with the arena, without a walk over them.
DocumentProgress::~DocumentProgress() = default;

DocumentProgress::DocumentRecord &DocumentProgress::document(QByteArrayView id)
{
    auto &documents = m_records->documents;
    const std::string_view key = viewOf(id);
    if (const auto found = documents.find(key); found != documents.end())
        return found->second;
    return documents
        .emplace(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple())
        .first->second;
}

void DocumentProgress::count(DocumentRecord &document)
{
    if (!std::exchange(document.counted, true))
        ++m_countedDocuments;
}

qsizetype DocumentProgress::transfersHeld() const
{
    return qsizetype(m_records->transfers.size());
}

double TransferProgress::fraction() const
{
    if (total == 0)
        return 0.0;
    return std::clamp(double(transferred) / double(total), 0.0, 1.0);
}

bool TransferProgress::shouldReport() const
{
    const double f = fraction();
    if (f == reported)
        return false;
    return std::abs(f - 1.0) < kEpsilon || std::abs(reported) < kEpsilon
        || std::abs(f - reported) >= kReportStep;
}

void DocumentProgress::setPhase(qint32 phase)
{
    if (phase == m_stats.phase)
        return;
    m_stats.phase = phase;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::setBatch(qint32 index)
{
    m_batch = {};
    if (index == m_stats.batchIndex)
        return;
    m_stats.batchIndex = index;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::setRateLimited(bool limited)
{
    if (limited == m_stats.rateLimited)
        return;
    m_stats.rateLimited = limited;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::setSlowTransfer(bool slow)
{
    if (slow == m_stats.slowTransfer)
        return;
    m_stats.slowTransfer = slow;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::setCloudFull(bool full, qint64 retryInMs)
{
    if (!full)
        retryInMs = 0;
    if (full == m_stats.cloudFull && retryInMs == m_stats.retryInMs)
        return;
    m_stats.cloudFull = full;
    m_stats.retryInMs = retryInMs;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::updateDocumentCount(std::span<const QByteArrayView> toMove,
                                           qint32 maxLockCount)
{
    const auto batches
        = static_cast<qint32>(std::ceil(double(toMove.size()) / double(std::max(maxLockCount, 1))));
    m_stats.batchCount = std::max(m_stats.batchCount, batches);
    // What is left to move no longer holds what earlier batches or rounds moved, and a round
    // for requests that came during the sync has documents the first count never saw; a
    // document whose transfers failed is left to move again. Each is one document of the
    // sync, however often it is met.
    auto known = m_countedInOrder.cbegin();
    std::vector<std::string_view> added;
    auto &documents = m_records->documents;
    for (const QByteArrayView id : toMove) {
        const std::string_view key = viewOf(id);
        // Only ever passes: an id out of order is looked up.
        while (known != m_countedInOrder.cend() && *known < key)
            ++known;
        if (known != m_countedInOrder.cend() && *known == key)
            continue;
        auto found = documents.find(key);
        if (found == documents.end())
            found = documents
                        .emplace(std::piecewise_construct, std::forward_as_tuple(key),
                                 std::forward_as_tuple())
                        .first;
        count(found->second);
        if (!std::exchange(found->second.listed, true))
            added.emplace_back(found->first);
    }
    if (!added.empty()) {
        std::sort(added.begin(), added.end());
        const auto middle
            = m_countedInOrder.insert(m_countedInOrder.end(), added.begin(), added.end());
        std::inplace_merge(m_countedInOrder.begin(), middle, m_countedInOrder.end());
    }
    const qint32 total = m_countedDocuments;
    if (total <= m_stats.documentCount)
        return;
    m_stats.documentCount = total;
    Q_EMIT syncProgressChanged(m_stats);
}

void DocumentProgress::onJobScheduled(const entry::file::Path &relativePath, const QByteArray &hash,
                                      qint64 bytesTotal)
{
    if (hash == "root" || isRootPath(relativePath))
        return;
    const entry::Id id = relativePath.entryId();
    if (!id.isUuid()) {
        LOG_WARNING(lcSynchronizer, "unable to resolve {:?} to id when scheduling hash {:?}",
                    relativePath.toStringView(), hash.toStdString());
        return;
    }
    m_batch.total += bytesTotal;
    DocumentRecord &record = document(id.toByteArrayView());
    record.totals.total += bytesTotal;
    m_records->transfer(record, relativePath.toStringView(), viewOf(hash)) = {0, bytesTotal, 0.0};
}

void DocumentProgress::onProgress(const entry::file::Path &relativePath,
                                  const QByteArray &serverPath, qint64 bytesTransferred,
                                  qint64 bytesTotal, ProgressType progressType)
{
    if (isRootPath(relativePath))
        return;
    const entry::Id id = relativePath.entryId();
    if (!id.isUuid()) {
        LOG_WARNING(lcSynchronizer, "unable to resolve '{}' to id for progress with hash '{}'",
                    relativePath, serverPath);
        return;
    }
    DocumentRecord &record = document(id.toByteArrayView());
    TransferProgress &transfer
        = m_records->transfer(record, relativePath.toStringView(), viewOf(serverPath));
    const qint64 transferredDelta = bytesTransferred - transfer.transferred;
    const qint64 totalDelta = bytesTotal - transfer.total;
    transfer.transferred = bytesTransferred;
    transfer.total = bytesTotal;

    TransferProgress &document = record.totals;
    document.transferred += transferredDelta;
    document.total += totalDelta;
    if (document.shouldReport()) {
        document.reported = document.fraction();
        Q_EMIT documentProgress(id, document.reported, progressType);
    }

    m_batch.transferred += transferredDelta;
    m_batch.total += totalDelta;
    const double batchFraction = m_batch.fraction();
    const double count = double(m_stats.batchCount);
    m_stats.progress
        = std::clamp(batchFraction / count + double(m_stats.batchIndex) / count, 0.0, 1.0);
    if (m_batch.shouldReport()) {
        m_batch.reported = batchFraction;
        Q_EMIT syncProgressChanged(m_stats);
    }
}

void DocumentProgress::onTransferEnded(const entry::file::Path &relativePath,
                                       const QByteArray &hash)
{
    if (isRootPath(relativePath))
        return;
    const entry::Id id = relativePath.entryId();
    if (!id.isUuid())
        return;
    const auto found = m_records->documents.find(viewOf(id.toByteArrayView()));
    if (found != m_records->documents.end())
        m_records->dropTransfer(found->second, relativePath.toStringView(), viewOf(hash));
}

void DocumentProgress::onDocumentFinished(const entry::Id &entryId)
{
    LOG_DEBUG(lcSynchronizer, "finished tracking transfer progress for entry={}", entryId);
    DocumentRecord &record = document(entryId.toByteArrayView());
    // Its transfers are over: one of a later round is scheduled anew, and starts from nothing.
    m_records->dropTransfers(record);
    if (std::exchange(record.finished, true))
        return;
    count(record);
    ++m_stats.documentsFinished;
    m_stats.documentCount = std::max(m_stats.documentCount, m_countedDocuments);
    Q_EMIT syncProgressChanged(m_stats);
}

} // namespace qzsync
