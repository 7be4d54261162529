#pragma once

// One exchange over Qt's network stack: follows the network reply to its end, streams a
// successful body to the data function, forwards progress, records TLS problems and turns
// status, headers and Qt's error code into the reply that the completion function gets.

#include "http/backend.h"
#include "http/reply.h"

#include "../stall-watch.h"

#include <QBasicTimer>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>

#include <functional>
#include <memory>
#include <string>

namespace http {

class Request;

// Reads the body straight out of the network reply, which it does not own.
class QtReplyReader : public ReplyReader
{
public:
    explicit QtReplyReader(QIODevice *device) : m_device(device) { }
    // A request sent again is read from its new network reply.
    void setDevice(QIODevice *device) { m_device = device; }
    qint64 bytesAvailable() override;
    QByteArray readAll() override;
    QByteArray read(qint64 maxSize) override;
    QByteArray peek(qint64 maxSize) override;

private:
    QPointer<QIODevice> m_device;
};

namespace qt {

class Transaction : public QObject, public Backend::Transaction
{
public:
    // Sends the request once more; null when it cannot.
    using SendAgain = std::function<QNetworkReply *()>;

    // The payload holder keeps alive what the network reply reads the body from. Without a
    // function to send it again, the request is never sent twice.
    Transaction(QNetworkReply *networkReply, const Request &request,
                std::shared_ptr<void> payloadHolder, SendAgain sendAgain,
                Backend::ResponseHandler handler, TransferCallbacks callbacks);
    ~Transaction() override;

    void abort() override;

private:
    void follow(QNetworkReply *networkReply);
    void releaseNetworkReply();
    void onFinished();
    bool sentAgain();
    void calculateReplyStatus();
    void downloadRead();
    void uploadProgress(qint64 sent, qint64 total);
    void downloadProgress(qint64 received, qint64 total);
    // The network reply's transfer signals, for the stall watch and the caller's progress.
    void onUploadProgress(qint64 sent, qint64 total);
    void onDownloadProgress(qint64 received, qint64 total);
    // The stall watch's view of the exchange: the answer moved; whatever moved, and its next
    // look.
    void answered();
    void onConnection();
    void moved();
    void checkStall();
    void timerEvent(QTimerEvent *event) override;
    void onSslErrors(const QList<QSslError> &errors);
    void onEncrypted();
    std::string text() const;

    QPointer<QNetworkReply> m_networkReply;
    std::shared_ptr<void> m_payloadHolder;
    SendAgain m_sendAgain;
    RequestMethod m_method;
    Reply m_reply;
    // The reader of m_reply, while this transaction has it.
    QtReplyReader *m_reader = nullptr;
    Backend::ResponseHandler m_handler;
    std::function<void(ReplyReader &)> m_downloadRead;
    std::function<void(qint64, qint64)> m_progress;
    bool m_uploadComplete = false;
    // The caller's progress function follows the body that goes out, or the one that comes in.
    bool m_reportsUpload = false;
    bool m_reportsDownload = false;
    QList<QSslError::SslError> m_sslErrors;
    std::optional<std::chrono::milliseconds> m_stallLimit;
    detail::StallWatch m_stallWatch;
    // A timer of the event loop's, without an object and a connection of its own for every
    // request; the deadline it was started for, which it does not tell.
    QBasicTimer m_stallTimer;
    detail::StallWatch::Clock::time_point m_stallTimerDue;
};

} // namespace qt
} // namespace http
