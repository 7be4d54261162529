#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

#include <string>

namespace http::qt {

// "certificate(SN=<subject> (SANs: ...); CA:<bool>; issuer=<issuer>) (<from> .. <to>)".
std::string certificateText(const QSslCertificate &certificate);
// "SSL config: verify=..., cipher=..., cert chain (<n> item(s)): <a> -> <b>".
std::string sslConfigurationText(const QSslConfiguration &configuration);
// "QSslError(<name>: <text>)" for each, joined by ", ".
std::string sslErrorsText(const QList<QSslError> &errors);

} // namespace http::qt
