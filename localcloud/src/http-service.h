#pragma once

// The HTTP side of the service: discovery, the token exchanges, the page that hands out
// one-time codes and the event trigger of the notification sockets. A connection that stays
// open goes back to the gate after each answer, so that the gate sees every request's head.

#include "cloud.h"
#include "fault-switch.h"
#include "problem.h"

#include <QAbstractHttpServer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QHttpServerRequest;
class QTcpSocket;

namespace localcloud {

class RoomService;

class BodySpool;
class Gate;
class GentreeService;
class HandwritingWorker;
class NotificationHub;
class SyncService;
class SyncStore;
struct RequestHead;

// What the sync calls need of the service; the HTTP service does not own them.
struct SyncParts
{
    SyncService &sync;
    GentreeService &gentree;
    SyncStore &store;
    FaultSwitch &faults;
};

class HttpService : public QAbstractHttpServer
{
public:
    // Members of a request body longer than this are refused.
    static constexpr qsizetype MaxFieldLength = 256;
    // Requests with larger bodies end their connection.
    static constexpr qsizetype MaxKeptBodyBytes = 64 * 1024;

    // The host is what discovery names for the service's own endpoints ("127.0.0.1:5000"); the
    // page secret opens the owner's page.
    HttpService(Cloud &cloud, NotificationHub &hub, SyncParts sync, QString host,
                QByteArray pageSecret, QObject *parent = nullptr);
    ~HttpService() override;

    // Listens to the gate's connections; the service owns the gate from here on.
    void bindGate(Gate *gate);
    // The screen-share rooms, which outlive the service.
    void setRooms(RoomService *rooms) { m_rooms = rooms; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Reply dispatch(const QHttpServerRequest &request);
    Reply home(const QHttpServerRequest &request);
    Reply removeDeviceFromPage(const QHttpServerRequest &request);
    Reply discovery(const QHttpServerRequest &request);
    Reply pairDevice(const QHttpServerRequest &request);
    Reply newUserToken(const QHttpServerRequest &request);
    Reply deleteDevice(const QHttpServerRequest &request);
    Reply notificationsWithoutUpgrade(const QHttpServerRequest &request);
    Reply sendEvent(const QHttpServerRequest &request);
    Reply setFault(const QHttpServerRequest &request);
    Reply listReports(const QHttpServerRequest &request);
    // Handwriting conversion: the strokes read into a JIIX document, answered once the
    // reading thread has read them.
    void convertHandwriting(const QHttpServerRequest &request, QTcpSocket *socket);
    // The reply as raw bytes, after its delay, on a connection that then closes.
    void respondAndClose(QTcpSocket *socket, const Reply &reply);
    // The sync calls, after their token and any fault that the account's tests set.
    std::optional<Reply> syncCall(const QHttpServerRequest &request, QByteArrayView path);
    using SignedCall = std::function<std::optional<Reply>(const UserIdentity &)>;
    Reply signedSyncCall(const pestd::expected<UserIdentity, Reply> &identity, QByteArrayView path,
                         const SignedCall &call);
    // A sync call of a signed-in user, with the fault that the account's tests set for it.
    struct SignedStart
    {
        UserIdentity identity;
        std::optional<Fault> fault;
    };
    // The reply that stands for the call (no valid token, or a fault that replaces it), or
    // what its end needs.
    pestd::expected<SignedStart, Reply>
    startSignedCall(const pestd::expected<UserIdentity, Reply> &identity, QByteArrayView path);
    Reply endSignedCall(const SignedStart &start, QByteArrayView path, std::optional<Reply> reply);
    // A blob upload whose body the gate took; answered on the socket once it is stored, which
    // may be after other requests were answered.
    void answerUpload(QTcpSocket *socket, const RequestHead &head,
                      const std::shared_ptr<BodySpool> &body);
    void sendUploadAnswer(QTcpSocket *socket, Reply reply);
    // The refusal of a request with a body from its head: the calls that take a user token
    // read no body without a valid one.
    std::optional<Reply> checkHead(const RequestHead &head) const;
    pestd::expected<UserIdentity, Reply> signedIn(const QHttpServerRequest &request) const;
    pestd::expected<UserIdentity, Reply> signedIn(const RequestHead &head) const;
    pestd::expected<UserIdentity, Reply>
    signedIn(const pestd::expected<QByteArray, Reply> &bearer) const;
    Reply refusal(Failure failure) const;
    void respond(const QHttpServerRequest &request, QTcpSocket *socket, const Reply &reply);
    // An answer whose body is read from its file as the connection takes it.
    void respondFromFile(const QHttpServerRequest &request, QTcpSocket *socket, Reply reply,
                         bool keepAlive);
    // After the whole answer was written: the connection goes back to the gate or closes.
    void endAnswer(QTcpSocket *socket, bool keepAlive);

    Cloud &m_cloud;
    NotificationHub &m_hub;
    SyncParts m_sync;
    QString m_host;
    QByteArray m_pageSecret;
    Gate *m_gate = nullptr;
    std::unique_ptr<HandwritingWorker> m_handwriting;
    RoomService *m_rooms = nullptr;
    // Of the request being answered.
    LocalUser m_peerUser = UnknownLocalUser;
};

} // namespace localcloud
