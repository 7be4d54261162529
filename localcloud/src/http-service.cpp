#include "http-service.h"

#include "fault-switch.h"
#include "file-sender.h"
#include "gate.h"
#include "gentree-service.h"
#include "handwriting-worker.h"
#include "localcloud-log.h"
#include "notification-hub.h"
#include "owner-page.h"
#include "request-head.h"
#include "room-service.h"
#include "routes.h"
#include "sync-service.h"
#include "sync-store.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <array>
#include <string>

namespace localcloud {

namespace {

// The service's own calls, for the account's owner and for tests: no client of the cloud
// sends them, so they are not in the cloud's table.
namespace owncalls {
using cloudcalls::Endpoint;
using cloudcalls::Method;
constexpr Endpoint ownerPage {"ownerPage", Method::Get, "/"};
constexpr Endpoint removeDevice {"removeDevice", Method::Post, "/devices/remove"};
constexpr Endpoint sendEvent {"sendEvent", Method::Post, "/localcloud/v1/events", 1};
constexpr Endpoint setFault {"setFault", Method::Post, "/localcloud/v1/faults", 1};
constexpr Endpoint listReports {"listReports", Method::Get, "/localcloud/v1/reports", 1};
} // namespace owncalls

Reply invalidField(const char *name, std::string_view what)
{
    return problemReply(400, "request/invalid-field", "Bad request",
                        std::string("'") + name + "' must be " + std::string(what));
}

pestd::expected<QJsonObject, Reply> jsonObjectBody(const QHttpServerRequest &request)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body());
    if (!document.isObject()) {
        return pestd::unexpected(problemReply(400, "request/malformed-json", "Bad request",
                                              "the body must be a JSON object"));
    }
    return document.object();
}

// A text member of at most MaxFieldLength characters; an absent optional member is empty.
pestd::expected<QString, Reply> textMember(const QJsonObject &object, const char *name,
                                           bool required, bool nonEmpty = false)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isUndefined() && !required)
        return QString();
    if (!value.isString() || value.toString().size() > HttpService::MaxFieldLength
        || (nonEmpty && value.toString().isEmpty())) {
        return pestd::unexpected(
            invalidField(name,
                         std::string(nonEmpty ? "a non-empty" : "a") + " string of at most "
                             + std::to_string(HttpService::MaxFieldLength) + " characters"));
    }
    return value.toString();
}

// The bearer credentials of the request; empty when it has none, and a refusal when it has
// more than one authorization field.
template<typename Fields>
pestd::expected<QByteArray, Reply> bearerOf(const Fields &fields)
{
    QByteArray value;
    int count = 0;
    for (const auto &[name, fieldValue] : fields) {
        if (name.compare("authorization", Qt::CaseInsensitive) == 0) {
            value = fieldValue;
            ++count;
        }
    }
    if (count > 1)
        return pestd::unexpected(failureReply(Failure::InvalidToken));
    return bearerToken(value);
}

pestd::expected<QByteArray, Reply> requestBearer(const QHttpServerRequest &request)
{
    return bearerOf(request.headers());
}

// The calls that a user token opens.
bool takesUserToken(QByteArrayView path)
{
    return path.startsWith("/sync/") || path.startsWith("/gentree/")
        || path.startsWith("/screenshare/") || path.startsWith("/localcloud/v1/")
        || cloudcalls::match(cloudcalls::convertHandwriting, pathText(path));
}

} // namespace

Reply HttpService::refusal(Failure failure) const
{
    Reply reply = failureReply(failure);
    if (reply.status == 401)
        reply.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"localcloud\"");
    if (reply.status == 429)
        reply.headers.emplace_back("Retry-After",
                                   QByteArray::number(m_cloud.retryAfter(failure, m_peerUser)));
    return reply;
}

namespace {

bool isEventName(const QString &name)
{
    return !name.isEmpty() && name.size() <= 64
        && std::all_of(name.begin(), name.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                   || (c >= u'0' && c <= u'9');
           });
}

} // namespace

HttpService::HttpService(Cloud &cloud, NotificationHub &hub, SyncParts sync, QString host,
                         QByteArray pageSecret, QObject *parent)
    : QAbstractHttpServer(parent),
      m_cloud(cloud),
      m_hub(hub),
      m_sync(sync),
      m_host(std::move(host)),
      m_pageSecret(std::move(pageSecret)),
      m_handwriting(std::make_unique<HandwritingWorker>())
{ }

HttpService::~HttpService() = default;

void HttpService::bindGate(Gate *gate)
{
    m_gate = gate;
    gate->setRequestCheck([this](const RequestHead &head) { return checkHead(head); });
    QObject::connect(
        gate, &Gate::uploadReceived, this,
        [this](QTcpSocket *socket, const RequestHead &head,
               const std::shared_ptr<BodySpool> &body) { answerUpload(socket, head, body); });
    bind(gate);
}

std::optional<Reply> HttpService::checkHead(const RequestHead &head) const
{
    if (!takesUserToken(head.path))
        return std::nullopt;
    const auto identity = signedIn(head);
    if (!identity)
        return identity.unwrap_error_as();
    return std::nullopt;
}

bool HttpService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (m_gate)
        m_gate->answering(socket);
    const std::optional<uid_t> peer = Gate::peerUser(socket);
    m_peerUser = peer ? LocalUser(*peer) : UnknownLocalUser;
    // Answered once the strokes are read, on a thread of their own.
    const cloudcalls::Endpoint &conversion = cloudcalls::convertHandwriting;
    if (cloudcalls::match(conversion, pathText(request.url().path(QUrl::FullyEncoded).toUtf8()))) {
        if (callMethod(request.method()) != conversion.method)
            respond(request, socket, methodNotAllowed(methodText(conversion.method)));
        else
            convertHandwriting(request, socket);
        return true;
    }
    respond(request, socket, dispatch(request));
    return true;
}

void HttpService::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    respond(request, socket, problemReply(404, "not-found", "Not found"));
}

Reply HttpService::dispatch(const QHttpServerRequest &request)
{
    using Handler = Reply (HttpService::*)(const QHttpServerRequest &);
    static constexpr auto routes = std::to_array<Route<Handler>>({
        {&owncalls::ownerPage, &HttpService::home},
        {&owncalls::removeDevice, &HttpService::removeDeviceFromPage},
        {&cloudcalls::discovery, &HttpService::discovery},
        {&cloudcalls::pairDevice, &HttpService::pairDevice},
        {&cloudcalls::newUserToken, &HttpService::newUserToken},
        {&cloudcalls::deleteDevice, &HttpService::deleteDevice},
        // The socket's upgrade goes through the gate: a plain request is refused.
        {&cloudcalls::notifications, &HttpService::notificationsWithoutUpgrade},
        {&owncalls::sendEvent, &HttpService::sendEvent},
        {&owncalls::setFault, &HttpService::setFault},
        {&owncalls::listReports, &HttpService::listReports},
    });
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
    if (std::optional<Reply> reply = syncCall(request, path))
        return *reply;
    if (m_rooms && path.startsWith("/screenshare/")) {
        const auto identity = signedIn(request);
        if (!identity)
            return identity.unwrap_error_as();
        std::optional<Reply> reply = m_rooms->handle(request, path, identity.unwrap_as());
        return reply ? std::move(*reply) : problemReply(404, "not-found", "Not found");
    }
    const RouteMatch found(routes, path);
    if (!found)
        return problemReply(404, "not-found", "Not found");
    const Route<Handler> *route = found.find(request.method());
    if (!route)
        return found.methodNotAllowed();
    Reply reply = (this->*route->handler)(request);
    LOG_DEBUG(lcLocalCloud, "{} {} -> {}", cloudcalls::methodName(route->call->method),
              route->call->path, reply.status);
    return reply;
}

Reply HttpService::home(const QHttpServerRequest &request)
{
    switch (pageAccess(request, m_pageSecret)) {
    case PageAccess::Denied:
        return pageDeniedReply();
    case PageAccess::ByQuery:
        return pageEntryReply(m_pageSecret);
    case PageAccess::ByCookie:
        break;
    }
    const auto code = m_cloud.issueCode();
    std::optional<QString> shown;
    QString problem;
    if (code)
        shown = code.unwrap_as();
    else
        problem = failureText(code.unwrap_error_as());
    const qint64 minutes = std::max<qint64>(1, m_cloud.settings().codeLifetime.count() / 60);
    return pageReply(shown, problem, minutes, m_cloud.devices());
}

Reply HttpService::removeDeviceFromPage(const QHttpServerRequest &request)
{
    if (pageAccess(request, m_pageSecret) != PageAccess::ByCookie
        || !fromOwnOrigin(request, m_host))
        return pageDeniedReply();
    const QString id = removedDevice(request.body());
    if (id.isEmpty())
        return invalidField("device", "the id of a device of the account");
    const auto removed = m_cloud.removeDeviceById(id);
    if (!removed)
        return failureReply(removed.unwrap_error_as());
    m_hub.closeDevice(removed.unwrap_as());
    return seeThePage();
}

Reply HttpService::discovery(const QHttpServerRequest &)
{
    return jsonReply(QJsonObject {{"webapp", m_host}});
}

Reply HttpService::pairDevice(const QHttpServerRequest &request)
{
    const auto body = jsonObjectBody(request);
    if (!body)
        return body.unwrap_error_as();
    const auto code = textMember(body.unwrap_as(), "code", true);
    const auto description = textMember(body.unwrap_as(), "deviceDesc", true);
    const auto deviceId = textMember(body.unwrap_as(), "deviceID", true, true);
    // Sent by clients, used by none here.
    const auto secret = textMember(body.unwrap_as(), "secret", false);
    for (const auto *member : {&code, &description, &deviceId, &secret}) {
        if (!member->has_value())
            return member->unwrap_error_as();
    }
    const auto token
        = m_cloud.pair(code.unwrap_as(), deviceId.unwrap_as(), description.unwrap_as(), m_peerUser);
    if (!token)
        return refusal(token.unwrap_error_as());
    return textReply(token.unwrap_as());
}

Reply HttpService::newUserToken(const QHttpServerRequest &request)
{
    const auto bearer = requestBearer(request);
    if (!bearer)
        return bearer.unwrap_error_as();
    const auto token = m_cloud.userToken(bearer.unwrap_as());
    if (!token)
        return refusal(token.unwrap_error_as());
    return textReply(token.unwrap_as());
}

Reply HttpService::deleteDevice(const QHttpServerRequest &request)
{
    const auto bearer = requestBearer(request);
    if (!bearer)
        return bearer.unwrap_error_as();
    const auto removed = m_cloud.removeDevice(bearer.unwrap_as());
    if (!removed)
        return refusal(removed.unwrap_error_as());
    m_hub.closeDevice(removed.unwrap_as());
    return textReply({});
}

Reply HttpService::notificationsWithoutUpgrade(const QHttpServerRequest &)
{
    Reply reply = problemReply(426, "notifications/upgrade-required", "Upgrade required",
                               "notifications come over a WebSocket");
    reply.headers.emplace_back("Upgrade", "websocket");
    return reply;
}

pestd::expected<UserIdentity, Reply> HttpService::signedIn(const QHttpServerRequest &request) const
{
    return signedIn(requestBearer(request));
}

pestd::expected<UserIdentity, Reply> HttpService::signedIn(const RequestHead &head) const
{
    return signedIn(bearerOf(head.fields));
}

pestd::expected<UserIdentity, Reply>
HttpService::signedIn(const pestd::expected<QByteArray, Reply> &bearer) const
{
    if (!bearer)
        return pestd::unexpected(bearer.unwrap_error_as());
    auto identity = m_cloud.authenticateUser(bearer.unwrap_as());
    if (!identity)
        return pestd::unexpected(refusal(identity.unwrap_error_as()));
    return std::move(identity).unwrap_as();
}

std::optional<Reply> HttpService::syncCall(const QHttpServerRequest &request, QByteArrayView path)
{
    if (!path.startsWith("/sync/") && !path.startsWith("/gentree/"))
        return std::nullopt;
    return signedSyncCall(signedIn(request), path, [&](const UserIdentity &identity) {
        return path.startsWith("/gentree/") ? m_sync.gentree.handle(request, path, identity)
                                            : m_sync.sync.handle(request, path, identity);
    });
}

void HttpService::answerUpload(QTcpSocket *socket, const RequestHead &head,
                               const std::shared_ptr<BodySpool> &body)
{
    const auto start = startSignedCall(signedIn(head), head.path);
    if (!start) {
        sendUploadAnswer(socket, start.unwrap_error_as());
        return;
    }
    // The connection may be gone by the time the blob is stored; the service is not, since
    // it outlives the connections it answers.
    const auto answer = [this, socket = QPointer<QTcpSocket>(socket), started = start.unwrap_as(),
                         path = head.path](std::optional<Reply> reply) {
        if (socket)
            sendUploadAnswer(socket, endSignedCall(started, path, std::move(reply)));
    };
    if (m_sync.sync.handleUpload(head, body, start->identity, answer))
        return;
    answer(m_sync.gentree.handleUpload(head, *body, start->identity));
}

void HttpService::sendUploadAnswer(QTcpSocket *socket, Reply reply)
{
    if (reply.cutAfter >= 0 || reply.delay.count() > 0 || reply.drop) {
        respondAndClose(socket, reply);
        return;
    }
    // Codes and tokens must not linger in caches.
    reply.headers.emplace_back("Cache-Control", "no-store");
    const bool keepAlive = Gate::keepsAlive(socket);
    socket->write(serializeReply(reply, keepAlive ? KeepConnection::Yes : KeepConnection::No));
    endAnswer(socket, keepAlive);
}

void HttpService::endAnswer(QTcpSocket *socket, bool keepAlive)
{
    if (!keepAlive) {
        socket->disconnectFromHost();
        return;
    }
    // The server would read the next request itself; the gate looks at it first.
    QObject::disconnect(socket, &QIODevice::readyRead, this, nullptr);
    m_gate->takeBack(socket);
}

Reply HttpService::signedSyncCall(const pestd::expected<UserIdentity, Reply> &identity,
                                  QByteArrayView path, const SignedCall &call)
{
    const auto start = startSignedCall(identity, path);
    if (!start)
        return start.unwrap_error_as();
    return endSignedCall(start.unwrap_as(), path, call(start->identity));
}

pestd::expected<HttpService::SignedStart, Reply>
HttpService::startSignedCall(const pestd::expected<UserIdentity, Reply> &identity,
                             QByteArrayView path)
{
    if (!identity)
        return pestd::unexpected(identity.unwrap_error_as());
    std::optional<Fault> fault = m_sync.faults.take(identity->accountId, path);
    if (fault) {
        if (std::optional<Reply> replaced = FaultSwitch::replacement(*fault))
            return pestd::unexpected(std::move(*replaced));
    }
    return SignedStart {identity.unwrap_as(), std::move(fault)};
}

Reply HttpService::endSignedCall(const SignedStart &start, QByteArrayView path,
                                 std::optional<Reply> reply)
{
    if (!reply)
        return problemReply(404, "not-found", "Not found");
    LOG_DEBUG(lcLocalCloudSync, "{} -> {}", QString::fromLatin1(path), reply->status);
    // Clients renew their token when this falls below their margin.
    reply->headers.emplace_back(
        "qz-token-ttl-hint",
        QByteArray::number(std::max<qint64>(0, m_cloud.now().secsTo(start.identity.expiresAt))));
    return start.fault ? FaultSwitch::changed(*start.fault, withBodyInMemory(std::move(*reply)))
                       : std::move(*reply);
}

Reply HttpService::setFault(const QHttpServerRequest &request)
{
    const auto identity = signedIn(request);
    if (!identity)
        return identity.unwrap_error_as();
    const auto body = jsonObjectBody(request);
    if (!body)
        return body.unwrap_error_as();
    auto fault = FaultSwitch::parse(body.unwrap_as());
    if (!fault)
        return fault.unwrap_error_as();
    if (!fault->has_value()) {
        m_sync.faults.clear(identity->accountId);
        return jsonReply(QJsonObject {});
    }
    if (!m_sync.faults.add(identity->accountId, std::move(*fault.unwrap_as())))
        return problemReply(409, "faults/too-many", "Conflict",
                            "clear the account's faults before setting more");
    return jsonReply(QJsonObject {});
}

Reply HttpService::listReports(const QHttpServerRequest &request)
{
    const auto identity = signedIn(request);
    if (!identity)
        return identity.unwrap_error_as();
    QJsonArray reports;
    for (const StoredReport &report : m_sync.store.reports(identity->accountId))
        reports.append(QJsonObject {{"deviceID", report.deviceId},
                                    {"report", QJsonDocument::fromJson(report.body).object()}});
    return jsonReply(QJsonObject {{"reports", reports}});
}

Reply HttpService::sendEvent(const QHttpServerRequest &request)
{
    const auto identity = signedIn(request);
    if (!identity)
        return identity.unwrap_error_as();
    const auto body = jsonObjectBody(request);
    if (!body)
        return body.unwrap_error_as();
    const auto event = textMember(body.unwrap_as(), "event", true, true);
    if (!event || !isEventName(event.unwrap_as()))
        return invalidField("event", "a name of 1 to 64 letters and digits");
    const auto requestId = textMember(body.unwrap_as(), "ID", false);
    if (!requestId)
        return requestId.unwrap_error_as();
    const int sent = m_hub.publish(identity->accountId, identity->deviceId, event.unwrap_as(),
                                   requestId.unwrap_as());
    Reply reply = jsonReply(QJsonObject {{"delivered", sent}});
    // Clients renew their token when this falls below their margin.
    reply.headers.emplace_back(
        "qz-token-ttl-hint",
        QByteArray::number(std::max<qint64>(0, m_cloud.now().secsTo(identity->expiresAt))));
    return reply;
}

void HttpService::respond(const QHttpServerRequest &request, QTcpSocket *socket, const Reply &reply)
{
    if (reply.cutAfter >= 0 || reply.delay.count() > 0 || reply.drop) {
        // Faults go out as raw bytes: the responder answers only at once and only whole.
        respondAndClose(socket, reply);
        return;
    }
    // The HTTP server keeps a connection's last request, body and all, until the next one
    // comes: a connection that carried a blob closes, so that idle connections hold no blobs.
    const bool keepAlive
        = m_gate && Gate::keepsAlive(socket) && request.body().size() <= MaxKeptBodyBytes;
    if (reply.fileBody) {
        respondFromFile(request, socket, reply, keepAlive);
        return;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    // Codes and tokens must not linger in caches.
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    if (!keepAlive)
        responder.writeHeader("Connection", "close");
    // The answer to a HEAD is the head of GET's, its length included.
    responder.writeBody(request.method() == QHttpServerRequest::Method::Head ? QByteArray()
                                                                             : reply.body);
    endAnswer(socket, keepAlive);
}

void HttpService::respondFromFile(const QHttpServerRequest &request, QTcpSocket *socket,
                                  Reply reply, bool keepAlive)
{
    // Until the body is out, the HTTP server reads nothing more from the connection.
    QObject::disconnect(socket, &QIODevice::readyRead, this, nullptr);
    reply.headers.emplace_back("Cache-Control", "no-store");
    socket->write(serializeReply(reply, keepAlive ? KeepConnection::Yes : KeepConnection::No));
    if (request.method() == QHttpServerRequest::Method::Head) {
        endAnswer(socket, keepAlive);
        return;
    }
    FileSender::start(socket, std::move(*reply.fileBody),
                      [this, socket = QPointer<QTcpSocket>(socket), keepAlive](bool whole) {
                          if (whole && socket)
                              endAnswer(socket, keepAlive);
                      });
}

void HttpService::respondAndClose(QTcpSocket *socket, const Reply &reply)
{
    QByteArray wire = reply.drop ? QByteArray() : serializeReply(reply);
    if (reply.cutAfter >= 0 && !reply.drop)
        wire.chop(reply.body.size() - reply.cutAfter);
    QObject::disconnect(socket, &QIODevice::readyRead, this, nullptr);
    QTimer::singleShot(reply.delay, socket, [socket = QPointer<QTcpSocket>(socket), wire] {
        if (!socket)
            return;
        socket->write(wire);
        socket->disconnectFromHost();
    });
}

void HttpService::convertHandwriting(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const auto identity = signedIn(request);
    if (!identity) {
        respond(request, socket, identity.unwrap_error_as());
        return;
    }
    // The tests of clients make the service fail here as on the sync calls.
    const std::optional<Fault> fault
        = m_sync.faults.take(identity->accountId, callPath(cloudcalls::convertHandwriting));
    if (fault) {
        if (std::optional<Reply> replaced = FaultSwitch::replacement(*fault)) {
            respond(request, socket, *replaced);
            return;
        }
    }
    auto strokes = readHandwritingRequest(request.body());
    if (!strokes) {
        // Not 400: clients read that status as a refused token.
        respond(request, socket,
                problemReply(422, "convert/invalid-strokes", "Unprocessable request",
                             strokes.unwrap_error_as()));
        return;
    }
    // The answer goes out once the reading thread is done, on a connection that closes after
    // it: the request that the HTTP server held for the responder may be gone by then. Until
    // that the server reads nothing more from the connection.
    QObject::disconnect(socket, &QIODevice::readyRead, this, nullptr);
    const std::size_t count = strokes->strokes.size();
    LOG_INFO(lcLocalCloud, "handwriting: reading {} strokes", count);
    m_handwriting->read(
        std::move(strokes).unwrap_as(), socket,
        [this, socket = QPointer<QTcpSocket>(socket), fault,
         count](const HandwritingWorker::Result &document, qint64 elapsed) {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                return;
            if (!document) {
                respondAndClose(socket,
                                problemReply(503, "convert/unavailable", "Service unavailable",
                                             document.unwrap_error_as()));
                return;
            }
            LOG_INFO(lcLocalCloud, "handwriting: {} strokes read in {} ms", count, elapsed);
            Reply reply = jsonReply(document.unwrap_as());
            reply.contentType = "application/vnd.myscript.jiix";
            respondAndClose(socket, fault ? FaultSwitch::changed(*fault, std::move(reply)) : reply);
        });
}

} // namespace localcloud
