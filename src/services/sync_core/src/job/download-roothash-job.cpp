/*
 * Reads the root reply in two steps: the body must first match its checksum, then parseRootReply
 * turns it into a RootHashSpec that is emitted before the job finishes. The directives are
 * optionals, so an empty one means that the cloud gave no usable value and is not the same as
 * false or zero. On the failure path, one particular 404 is turned into a successful empty root;
 * other errors go to the base class.
 */
#include "job/download-roothash-job.h"

#include "optional-format.h"
#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/checksum-helpers.h"

#include "http/cloud-error-codes.h"
#include "http/reply.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace qzsync {

namespace {

// Upper bound for the job count that a reply may ask for; larger requests are cut to it, not
// refused.
constexpr std::int32_t kMaxNetworkJobs = 64;

// A JSON number that holds an integer exactly; fractions and huge values are not one.
std::optional<std::int64_t> integerValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Doubles hold every integer only up to 2^53, about 9.007e15, so the limit sits just below
    // that. 3.0 passes and gives 3, while 3.5 and 1e16 give nothing.
    if (std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

// A numeric string is as good as a number; anything else reads as no generation.
std::int64_t generationValue(const QJsonValue &value)
{
    if (!value.isString())
        return value.toInteger(0);
    bool ok = false;
    // The whole string must be a number that fits 64 bits: "42" gives 42, but "42x" or an empty
    // string leaves ok false and gives 0.
    const qint64 number = value.toString().toLongLong(&ok);
    return ok ? number : 0;
}

std::optional<DeletedImmutableAction> deletedImmutableActionFromName(const QString &text)
{
    // The accepted names come from the enum's own formatter, so parsing and logging share one
    // spelling. A new enumerator must also be added to this list, or its name will never match.
    for (const DeletedImmutableAction action :
         {DeletedImmutableAction::None, DeletedImmutableAction::FailEntry,
          DeletedImmutableAction::Rollback, DeletedImmutableAction::ReDownload}) {
        if (text.compare(QString::fromLatin1(fmt::format("{:s}", action)), Qt::CaseInsensitive)
            == 0)
            return action;
    }
    return std::nullopt;
}

} // namespace

std::string DownloadRootHashJob::RootHashSpec::toString() const
{
    return fmt::format("generation: {}, hash: {}, hasMissingHashes: {}, schemaVersion: {} "
                       "httpdisabled: {} maxNetworkJobs:{}, deletedImmutableAction:{}",
                       generation, hash, hasMissingHashes, formatOptional(schemaVersion),
                       formatOptional(disableHTTP2), formatOptional(maxNetworkJobs),
                       formatOptional(deletedImmutableAction));
}

DownloadRootHashJob::DownloadRootHashJob(http::Client *client, RequestContext context)
    : NetworkJob(client, std::move(context), QByteArray("root"))
{
    qRegisterMetaType<RootHashSpec>();
}

DownloadRootHashJob::~DownloadRootHashJob() = default;

pestd::expected<DownloadRootHashJob::RootHashSpec, QJsonParseError>
DownloadRootHashJob::parseRootReply(const QByteArray &body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (document.isNull())
        return pestd::make_unexpected(error);
    // Valid JSON that is not an object, such as an array, gives an empty object here, so the root
    // keeps its defaults: generation 0, empty hash, no directives.
    const QJsonObject object = document.object();
    RootHashSpec root;
    root.generation = generationValue(object.value(u"generation"));
    root.hash = object.value(u"hash").toString().toUtf8();
    root.hasMissingHashes = object.value(u"hasMissingHashes").toBool(false);

    const auto schema = integerValue(object.value(u"schemaVersion"));
    // 4 is accepted, while 0, 5 and 2.5 leave the optional empty. A reply without the key also
    // takes the else branch, so that log line does not prove that a bad value was sent.
    if (schema && *schema >= 1 && *schema <= 4) {
        root.schemaVersion = static_cast<std::int32_t>(*schema);
        LOG_DEBUG(lcSynchronizer, "Cloud requested schema version change: {}",
                  formatOptional(root.schemaVersion));
    } else {
        LOG_INFO(lcSynchronizer, "Unsupported schema version value specified. Ignoring");
    }
    // Testing for the key keeps an explicit false apart from a reply that does not mention the
    // setting.
    if (object.contains(u"disableHTTP2")) {
        root.disableHTTP2 = object.value(u"disableHTTP2").toBool(false);
        LOG_DEBUG(lcSynchronizer, "Cloud requested HTTP/2 disabled: {}", *root.disableHTTP2);
    }
    if (const auto jobs = integerValue(object.value(u"maxNetworkJobs")); jobs && *jobs > 0) {
        LOG_DEBUG(lcSynchronizer, "Cloud requested max network jobs: {}", *jobs);
        // The minimum is taken in 64 bits before the narrowing cast, so 5000000000 becomes 64 and
        // cannot wrap. 8 stays 8, and 0 or a negative count never gets here. The log line above
        // shows the number before the cut.
        root.maxNetworkJobs
            = static_cast<std::int32_t>(std::min<std::int64_t>(*jobs, kMaxNetworkJobs));
    }
    if (object.contains(u"deletedImmutableAction")) {
        const QString text = object.value(u"deletedImmutableAction").toString();
        // An unknown name leaves the optional empty, just as a missing key does; only the warning
        // tells the two apart.
        root.deletedImmutableAction = deletedImmutableActionFromName(text);
        if (root.deletedImmutableAction)
            LOG_DEBUG(lcSynchronizer, "Cloud requested deletedImmutableAction: {}", text);
        else
            LOG_WARNING(lcSynchronizer, "Unable to parse DeletedImmutableAction from JSON: {}",
                        text);
    }
    return root;
}

pestd::expected<http::Request, NetworkJob::Failure>
DownloadRootHashJob::makeRequest(std::string_view endpoint)
{
    http::Request request = createRequest(cloudcalls::syncGetRoot, endpoint);
    setRootHashFileNameHeader(request);
    request.setMode(http::RedirectMode::Follow);
    return request;
}

void DownloadRootHashJob::requestSucceeded(const http::Reply &reply)
{
    const QByteArray body = reply.readAll();
    // Unlike the missing-hashes list, a root with a bad checksum ends the job before parsing, so a
    // corrupt hash never reaches the receivers of rootHashDownloaded.
    if (const auto verified = verifyPayloadChecksum(body, reply); !verified) {
        LOG_WARNING(lcSynchronizer, "Checksum failed validating roothash:{}",
                    verified.unwrap_error_as());
        fail(ErrorCode::RootHashError, 206, tr("Corrupt root hash"));
        return;
    }
    const auto root = parseRootReply(body);
    if (!root) {
        const QJsonParseError &error = root.unwrap_error_as();
        LOG_WARNING(lcSynchronizer, "json parse error in download root hash: {}",
                    error.errorString());
        LOG_DEBUG(lcSynchronizer, " - json from server: '{}'", body);
        fail(ErrorCode::RequestNetworkError, error.error, error.errorString());
        return;
    }
    LOG_DEBUG(lcSynchronizer, "got root reply {}", root->toString());
    Q_EMIT rootHashDownloaded(root.unwrap_as());
    finish();
}

void DownloadRootHashJob::requestFailed(const http::Reply &reply)
{
    const auto &errorBody = reply.errorBody();
    // Without an error body that has a type field there is no error id to look at, so the base
    // class handles the failure.
    if (!errorBody || errorBody->count(http::Field::type) == 0) {
        LOG_WARNING(lcSynchronizer, "Root hash error without proper error reply");
        NetworkJob::requestFailed(reply);
        return;
    }
    // The error id is what follows the base URL in the type, so a type no longer than the base has
    // none. The condition below tests this before it asks for the id.
    const bool idPresent
        = http::cloudErrorTypeUrl(*errorBody).size() > http::kCloudErrorTypeBaseUrl.size();
    // Status and id must both match. A bare 404, for instance from a wrong address, would
    // otherwise pass for an account that has no root.
    if (reply.hasStatus(404) && idPresent
        && http::cloudErrorId(*errorBody) == "sync/root-not-found") {
        LOG_WARNING(lcSynchronizer, " -> no root hash available at {}. New account?",
                    reply.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
        // The default spec has generation 0, an empty hash and no directives, and the job counts
        // as finished, not failed.
        Q_EMIT rootHashDownloaded(RootHashSpec {});
        finish();
        return;
    }
    NetworkJob::requestFailed(reply);
}

} // namespace qzsync
