#pragma once

// nghttp2's own HTTP/2 server (nghttpd) on 127.0.0.1, serving the files of a private folder
// and echoing uploads, for the transports' HTTP/2 paths. Absent when the program is not
// installed.

#include "fakes/test-pki.h"

#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrl>

namespace httptest {

class H2TestServer
{
public:
    explicit H2TestServer(const Identity &identity);
    ~H2TestServer();

    static bool available();
    bool running() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QUrl url(const QString &path) const;
    // A file that GET serves.
    void addFile(const QString &name, const QByteArray &content);

private:
    void start(const QString &key, const QString &certificate, const QSslCertificate &expected);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace httptest
