#pragma once

// How the owner of the data folder asks the running service for a one-time code: a local
// socket inside the folder, which only those who may enter the folder can reach. One request
// a connection: the line "code", answered by the code on a line of its own or by a line that
// starts with "error ".

#include "pestd/expected.h"

#include <QLocalServer>
#include <QString>

#include <functional>

namespace localcloud {

class ControlSocket : public QObject
{
public:
    using IssueCode = std::function<pestd::expected<QString, QString>()>;

    explicit ControlSocket(IssueCode issueCode, QObject *parent = nullptr);

    // Replaces what a service that ended without cleaning up left at the path; the caller holds
    // the data folder's lock.
    bool listen(const QString &path);
    QString errorString() const { return m_server.errorString(); }

    static QString pathIn(const QString &dataFolder);

private:
    void serve(QLocalSocket *socket);

    IssueCode m_issueCode;
    QLocalServer m_server;
};

// The code from the service that runs on the data folder, or what went wrong.
pestd::expected<QString, QString> requestCode(const QString &dataFolder);

} // namespace localcloud
