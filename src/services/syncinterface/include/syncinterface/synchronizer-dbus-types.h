#pragma once

// The bus form of the values that cross between the program and the synchroniser program:
// ids and paths as byte arrays, enumerations as one-field structures, requests and progress
// as structures, and the token result as a structure whose three fields are always present.

#include "sync_core/document-progress.h"
#include "sync_core/execute-request.h"
#include "sync_core/sync-values.h"

#include "entryfile/entry-id.h"
#include "entryfile/path.h"
#include "http/authtokenresult.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QMetaType>

// Where the synchroniser program serves; its interface is described in dbus/synchronizer.xml.
inline constexpr const char *kSynchronizerService = "no.corvantine.sync";
inline constexpr const char *kSynchronizerPath = "/Synchronizer";
inline constexpr const char *kSynchronizerInterface = "no.corvantine.sync.Synchronizer";

struct AuthTokenResultDTO
{
    bool hasToken = false;
    QByteArray tokenBytes;
    // Type 0 and no message beside a token.
    pefm::libs::user::AuthTokenError tokenError {pefm::libs::user::AuthTokenError::Type(0), {}};

    static AuthTokenResultDTO fromResult(const pefm::libs::user::AuthTokenResult &result);
    pefm::libs::user::AuthTokenResult toResult() const;
};

Q_DECLARE_METATYPE(AuthTokenResultDTO)
Q_DECLARE_METATYPE(pefm::libs::user::AuthTokenError)

void registerSynchronizerDbusTypes();

QDBusArgument &operator<<(QDBusArgument &argument, const entry::Id &id);
const QDBusArgument &operator>>(const QDBusArgument &argument, entry::Id &id);
QDBusArgument &operator<<(QDBusArgument &argument, const entry::file::Path &path);
const QDBusArgument &operator>>(const QDBusArgument &argument, entry::file::Path &path);
QDBusArgument &operator<<(QDBusArgument &argument, const entry::file::Paths &paths);
const QDBusArgument &operator>>(const QDBusArgument &argument, entry::file::Paths &paths);

namespace qzsync {
QDBusArgument &operator<<(QDBusArgument &argument, Status status);
const QDBusArgument &operator>>(const QDBusArgument &argument, Status &status);
QDBusArgument &operator<<(QDBusArgument &argument, ProgressType type);
const QDBusArgument &operator>>(const QDBusArgument &argument, ProgressType &type);
QDBusArgument &operator<<(QDBusArgument &argument, const ProgressStats &stats);
const QDBusArgument &operator>>(const QDBusArgument &argument, ProgressStats &stats);
QDBusArgument &operator<<(QDBusArgument &argument, const ExecuteRequest &request);
const QDBusArgument &operator>>(const QDBusArgument &argument, ExecuteRequest &request);
} // namespace qzsync

namespace pefm::libs::user {
QDBusArgument &operator<<(QDBusArgument &argument, const AuthTokenError &error);
const QDBusArgument &operator>>(const QDBusArgument &argument, AuthTokenError &error);
} // namespace pefm::libs::user

QDBusArgument &operator<<(QDBusArgument &argument, const AuthTokenResultDTO &dto);
const QDBusArgument &operator>>(const QDBusArgument &argument, AuthTokenResultDTO &dto);
