/*
 * Turns the values exchanged with the synchronizer into D-Bus structures and back.
 * registerSynchronizerDbusTypes makes the operators known to Qt, and SynchronizerDbus calls it
 * before it builds its proxy or sends anything. Each write operator has a read operator that takes
 * the same fields in the same order, so the two must change together. For a type carried by a
 * signal, the signature strings in synchronizer-dbus.cpp must change as well, or the signal no
 * longer matches there.
 */
#include "syncinterface/synchronizer-dbus-types.h"

#include <QDBusMetaType>
#include <QStringList>

#include <limits>

// Flattens a result that is either a token or an error into a flag and two plain members. The
// member that does not apply keeps its default, and the flag says which one to read.
AuthTokenResultDTO AuthTokenResultDTO::fromResult(const pefm::libs::user::AuthTokenResult &result)
{
    AuthTokenResultDTO dto;
    dto.hasToken = result.has_value();
    if (dto.hasToken)
        dto.tokenBytes = result.unwrap_as().value;
    else
        dto.tokenError = result.unwrap_error_as();
    return dto;
}

// The way back from fromResult: hasToken alone decides, so an empty tokenBytes with the flag set
// is still a token and not an error.
pefm::libs::user::AuthTokenResult AuthTokenResultDTO::toResult() const
{
    if (hasToken)
        return pefm::libs::user::AuthToken {tokenBytes};
    return pestd::make_unexpected(tokenError);
}

void registerSynchronizerDbusTypes()
{
    // Signals name the list by its alias; the bus library finds a signal's types by the names
    // the signal gives them.
    qRegisterMetaType<entry::file::Paths>("entry::file::Paths");
    qDBusRegisterMetaType<qzsync::ProgressStats>();
    qDBusRegisterMetaType<qzsync::ExecuteRequest>();
    qDBusRegisterMetaType<qzsync::Status>();
    qDBusRegisterMetaType<qzsync::ProgressType>();
    qDBusRegisterMetaType<entry::Id>();
    qDBusRegisterMetaType<entry::file::Path>();
    qDBusRegisterMetaType<entry::file::Paths>();
    qDBusRegisterMetaType<pefm::libs::user::AuthTokenError>();
    qDBusRegisterMetaType<AuthTokenResultDTO>();
}

// One byte array inside a structure, "(ay)" on the wire, which is how the signal signatures spell
// an entry's id.
QDBusArgument &operator<<(QDBusArgument &argument, const entry::Id &id)
{
    argument.beginStructure();
    argument << id.data();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, entry::Id &id)
{
    QByteArray bytes;
    argument.beginStructure();
    argument >> bytes;
    argument.endStructure();
    id = entry::Id(QByteArrayView(bytes));
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const entry::file::Path &path)
{
    argument.beginStructure();
    argument << path.data();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, entry::file::Path &path)
{
    QByteArray bytes;
    argument.beginStructure();
    argument >> bytes;
    argument.endStructure();
    path = entry::file::Path(QByteArrayView(bytes));
    return argument;
}

// The list is "(aay)": a structure around an array of bare byte arrays. The paths go in through
// data() and not through the operator for a single path, which would wrap each one and give
// "(a(ay))".
QDBusArgument &operator<<(QDBusArgument &argument, const entry::file::Paths &paths)
{
    argument.beginStructure();
    // The element type is named up front because an empty list must still carry its full
    // signature.
    argument.beginArray(QMetaType::fromType<QByteArray>());
    for (const entry::file::Path &path : paths)
        argument << path.data();
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, entry::file::Paths &paths)
{
    // The caller's list may already hold paths; without this the received ones would be added
    // behind them.
    paths.clear();
    argument.beginStructure();
    argument.beginArray();
    while (!argument.atEnd()) {
        QByteArray bytes;
        argument >> bytes;
        paths.emplace_back(QByteArrayView(bytes));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

namespace qzsync {

namespace {

// Ids travel as strings here, so each set becomes "as", unlike the single id above, which travels
// as bytes. idSet undoes it with the same UTF-8 conversion.
QStringList idTexts(const ExecuteRequest::IdSet &ids)
{
    QStringList texts;
    for (const entry::Id &id : ids)
        texts.append(QString::fromUtf8(id.data()));
    return texts;
}

ExecuteRequest::IdSet idSet(const QStringList &texts)
{
    ExecuteRequest::IdSet ids;
    for (const QString &text : texts)
        ids.insert(entry::Id(QByteArrayView(text.toUtf8())));
    return ids;
}

// Gives "(i)" whatever the enum's underlying type is: the cast to qint32 fixes the width on the
// wire. The structure sets the enum apart from a plain integer.
template<typename E>
void writeEnum(QDBusArgument &argument, E value)
{
    argument.beginStructure();
    argument << static_cast<qint32>(value);
    argument.endStructure();
}

template<typename E>
void readEnum(const QDBusArgument &argument, E &value)
{
    qint32 number = 0;
    argument.beginStructure();
    argument >> number;
    argument.endStructure();
    value = static_cast<E>(number);
}

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, Status status)
{
    writeEnum(argument, status);
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Status &status)
{
    readEnum(argument, status);
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, ProgressType type)
{
    writeEnum(argument, type);
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ProgressType &type)
{
    readEnum(argument, type);
    return argument;
}

// The fields in this order give "(iidiibibxb)": two ints, the progress as a double, two ints, a
// bool, the phase as an int, a bool, the 64-bit retry time and a last bool. That string is
// repeated in the signal table, so a field added or moved here has to be added or moved there too.
QDBusArgument &operator<<(QDBusArgument &argument, const ProgressStats &stats)
{
    argument.beginStructure();
    argument << stats.batchCount << stats.batchIndex << stats.progress << stats.documentCount
             << stats.documentsFinished << stats.rateLimited << stats.phase << stats.cloudFull
             << stats.retryInMs << stats.slowTransfer;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ProgressStats &stats)
{
    argument.beginStructure();
    argument >> stats.batchCount >> stats.batchIndex >> stats.progress >> stats.documentCount
        >> stats.documentsFinished >> stats.rateLimited >> stats.phase >> stats.cloudFull
        >> stats.retryInMs >> stats.slowTransfer;
    argument.endStructure();
    return argument;
}

// Three string lists and a bool, "(asasasb)". The lists have the same type, so swapping two of
// them would still be accepted on the other side and would, for example, archive what was to be
// unarchived.
QDBusArgument &operator<<(QDBusArgument &argument, const ExecuteRequest &request)
{
    argument.beginStructure();
    argument << idTexts(request.toSync) << idTexts(request.toUnarchive)
             << idTexts(request.toArchive) << request.isLogout;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ExecuteRequest &request)
{
    QStringList toSync;
    QStringList toUnarchive;
    QStringList toArchive;
    bool isLogout = false;
    argument.beginStructure();
    argument >> toSync >> toUnarchive >> toArchive >> isLogout;
    argument.endStructure();
    // Starting from a fresh request puts any member that does not travel back to its default
    // instead of leaving the caller's old value.
    request = ExecuteRequest {};
    request.toSync = idSet(toSync);
    request.toUnarchive = idSet(toUnarchive);
    request.toArchive = idSet(toArchive);
    request.isLogout = isLogout;
    return argument;
}

} // namespace qzsync

namespace pefm::libs::user {

// The type sits in a structure of its own, the same form writeEnum gives the other enums, so the
// whole is "((i)s)".
QDBusArgument &operator<<(QDBusArgument &argument, const AuthTokenError &error)
{
    argument.beginStructure();
    argument.beginStructure();
    argument << static_cast<qint32>(error.type);
    argument.endStructure();
    argument << QString::fromStdString(error.message);
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, AuthTokenError &error)
{
    qint32 type = 0;
    QString message;
    argument.beginStructure();
    argument.beginStructure();
    argument >> type;
    argument.endStructure();
    argument >> message;
    argument.endStructure();
    error.type = static_cast<AuthTokenError::Type>(type);
    error.message = message.toStdString();
    return argument;
}

} // namespace pefm::libs::user

// A D-Bus type has one fixed signature, here "(bay((i)s))", so both the bytes and the error are
// written in either case and the one that does not apply is a filler.
QDBusArgument &operator<<(QDBusArgument &argument, const AuthTokenResultDTO &dto)
{
    argument.beginStructure();
    argument << dto.hasToken;
    if (dto.hasToken) {
        argument << dto.tokenBytes;
        argument << pefm::libs::user::AuthTokenError {pefm::libs::user::AuthTokenError::Type(0),
                                                      {}};
    } else {
        argument << QByteArray();
        argument << dto.tokenError;
    }
    argument.endStructure();
    return argument;
}

// Takes all three parts off the wire whatever the flag says, then keeps the one it selects. With a
// token, tokenError stays as it was, and toResult does not look at it then.
const QDBusArgument &operator>>(const QDBusArgument &argument, AuthTokenResultDTO &dto)
{
    QByteArray bytes;
    pefm::libs::user::AuthTokenError error;
    argument.beginStructure();
    argument >> dto.hasToken >> bytes >> error;
    argument.endStructure();
    dto.tokenBytes = dto.hasToken ? bytes : QByteArray();
    if (!dto.hasToken)
        dto.tokenError = error;
    return argument;
}
