/*
 * Gathers a batch's events as Msg values and hands them over with the batch's figures in a
 * ReportInfo. An event's type is a variant of two enums, so errors and infos take the same path
 * through logReport into one list of messages. The limiter that SyncReport owns keeps a history of
 * its own, apart from that list and keyed by type and path together. The client is only pointed
 * to, while the configuration is passed in by value.
 */
#pragma once

// The unusual events of a sync batch, collected as short messages under a rate limit and sent
// to the cloud as one report per batch. Details go to the cloud, so every detail is cleaned
// of the library's location, the home folder, the user name and anything token-like when
// it is taken.

#include "sync_core/sync-values.h"

#include "entryfile/path.h"
#include "shared/enum-format.h"
#include "shared/enum-names.h"
#include "sync_core/sync-enum.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace http {
class Client;
}

namespace qzsync {

class SyncReport
{
public:
// One list feeds both the enum and its names, so a new event is one new line here. The values are
// written out, so moving a line changes no number. The text form carries the enumerator's name, so
// renaming one changes that text.
#define QZ_SYNC_REPORT_ERROR_LIST(X)                                                               \
    X(SchemaError, 0)                                                                              \
    X(RemoveWithoutTombstone, 1)                                                                   \
    X(ShouldBeLocked, 2)                                                                           \
    X(UnableToOpenFile, 3)                                                                         \
    X(UnableToMoveInPlace, 4)                                                                      \
    X(UnableToSyncFs, 5)                                                                           \
    X(ImmutableFileModified, 6)                                                                    \
    X(ImmutableFileDeleted, 7)                                                                     \
    X(LocalTreeBuilderFindEntries, 8)                                                              \
    X(LocalTreeBuilderProcessEntry, 9)                                                             \
    X(DownloadVerificationFailure, 10)                                                             \
    X(IntegrityCheckFailed, 11)                                                                    \
    X(UnableToRenameNonUUID, 12)                                                                   \
    X(UnableToLoadTree, 13)                                                                        \
    X(UnableToSaveTree, 14)                                                                        \
    X(SchemaDowngrade, 15)                                                                         \
    X(SchemaHashMismatch, 16)                                                                      \
    X(SchemaMissing, 17)                                                                           \
    X(SchemaMismatchCount, 18)                                                                     \
    X(SchemaMismatchSize, 19)
    enum class ErrorType : std::int32_t { QZ_SYNC_REPORT_ERROR_LIST(QZ_SYNC_ENUMERATOR) };
    QZ_ENUM_NAMES_IN_CLASS(ErrorType, QZ_SYNC_REPORT_ERROR_LIST)

#define QZ_SYNC_REPORT_INFO_LIST(X)                                                                \
    X(SchemaVersionUpgraded, 0)                                                                    \
    X(SchemaVersionUpgradeFailed, 1)                                                               \
    X(RestoreAfterFailedVerification, 2)                                                           \
    X(RenamedNonUUID, 3)                                                                           \
    X(RangeRequestAttempted, 4)                                                                    \
    X(MissingTreeFile, 5)                                                                          \
    X(StaleResourceMarker, 6)                                                                      \
    X(SchemaReupload, 7)                                                                           \
    X(UndeleteRemovalWithoutTombstone, 8)
    enum class InfoType : std::int32_t { QZ_SYNC_REPORT_INFO_LIST(QZ_SYNC_ENUMERATOR) };
    QZ_ENUM_NAMES_IN_CLASS(InfoType, QZ_SYNC_REPORT_INFO_LIST)

    using Type = std::variant<ErrorType, InfoType>;

    // Without a type set, a message reads as SchemaError, since a variant starts as its first
    // alternative with the value 0.
    struct Msg
    {
        Type type;
        entry::file::Path path;
        QString detail;
        qint64 time = 0;
    };

    // The defaults describe a successful batch with both generations at 0, so the caller has to
    // fill in the result of a batch that failed.
    struct ReportInfo
    {
        qint64 loadedGeneration = 0;
        qint64 currentGeneration = 0;
        qint64 lastSyncTime = 0;
        qint64 loadedTreeVersion = 0;
        qint32 schemaVersion = 0;
        Status result = Status::Success;
        bool minimalSync = false;
    };

    // These are the values of a plain Config; what the engine runs with comes from engineConfig.
    // The limiter holds its own copy, so changing a Config after handing it over has no effect on
    // it.
    struct Config
    {
        quint64 maxReportsPerEntry = 3;
        quint64 maxEntries = 500;
        std::chrono::seconds limitWindow {3600};
        std::vector<QByteArray> exemptPaths;
        // The elements are variants, so one list can name errors and infos side by side.
        std::vector<Type> exemptTypes;
    };

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    class RateLimiter
    {
    public:
        explicit RateLimiter(Config config);
        bool add(const Msg &msg);
        void discardOldestReport();
        void purge();
        std::size_t historySize() const { return m_history.size(); }
        // Lets a caller decide what time it is, for instance to pass an hour's window without
        // waiting. Entries already in the history keep the window start they were given, so the
        // new clock should count from the same origin.
        void setClock(Clock clock) { m_clock = std::move(clock); }

    private:
        // The count belongs to the window that began at windowStart. The time is a steady one, so
        // setting the system's clock neither stretches nor cuts a window.
        struct RateLimitEntry
        {
            quint64 count = 0;
            std::chrono::steady_clock::time_point windowStart;
        };
        using Key = std::pair<Type, entry::file::Path>;

        Config m_config;
        // Sorted by type, then by path. The same error on two paths has two entries. SchemaError
        // and SchemaVersionUpgraded are both 0 and still stay apart, because a variant compares
        // which enum it holds before the value.
        std::map<Key, RateLimitEntry> m_history;
        Clock m_clock;
    };

    // A constant of the class and not a part of Config, so it is the same for every instance.
    static constexpr std::size_t kMaxMessages = 100;

    // The client is not owned and has to outlive its use here.
    SyncReport(http::Client *client, Config config);
    // The configuration the engine reports with.
    static Config engineConfig();

    bool logReport(Msg msg);
    void sendReports(const ReportInfo &info);
    void setEnabled(bool enabled);
    bool isEnabled() const
    {
        return m_enabled;
    }

    // The library folder, whose absolute path never reaches a report.
    void setBasePath(const QString &basePath)
    {
        // Details are cleaned when a message is taken, so the path has to be set before the first
        // message is logged.
        m_basePath = basePath;
    }
    // Refers to the live list, so iterators into it do not survive a message being added.
    const std::vector<Msg> &messages() const
    {
        return m_messages;
    }
    RateLimiter &rateLimiter()
    {
        return *m_limiter;
    }

    // The detail as it may leave the machine.
    static QString cleanDetail(const QString &detail, const QString &basePath);

private:
    http::Client *m_client;
    std::vector<Msg> m_messages;
    // Makes a SyncReport movable but not copyable; the limiter keeps its address through a move.
    std::unique_ptr<RateLimiter> m_limiter;
    bool m_enabled = true;
    QString m_basePath;
};

// "syncerror:<name>" or "syncinfo:<name>".
std::string toString(const SyncReport::Type &type);
std::string toString(const SyncReport::Msg &msg);

} // namespace qzsync
