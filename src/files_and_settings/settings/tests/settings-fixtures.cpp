#include "settings-fixtures.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QSettings>

namespace settingstest {
namespace {

// The view may hold Latin-1, UTF-8 or UTF-16 text. Turning it into a QString lets the same name
// find the same entry whichever way it was written.
QString keyText(QAnyStringView key)
{
    return key.toString();
}

// Points to the live capture without owning it, and is null when there is none. One capture at a
// time: a second one would take the pointer over.
LogCapture *s_capture = nullptr;
QMutex s_captureMutex;

void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Messages may come from any thread, and the list of lines is not safe for concurrent appends.
    const QMutexLocker lock(&s_captureMutex);
    if (s_capture)
        s_capture->lines.append(QString::fromUtf8(context.category) + u'|' + message);
}

} // namespace

void MemoryStorage::setValue(QAnyStringView key, const QVariant &value)
{
    values.insert(keyText(key), value);
}

QVariant MemoryStorage::value(QAnyStringView key, const QVariant &defaultValue) const
{
    return values.value(keyText(key), defaultValue);
}

QVariant MemoryStorage::value(QAnyStringView key) const
{
    return values.value(keyText(key));
}

bool MemoryStorage::contains(QAnyStringView key) const
{
    return values.contains(keyText(key));
}

void MemoryStorage::remove(QAnyStringView key)
{
    values.remove(keyText(key));
}

void MemoryStorage::clear()
{
    values.clear();
}

pestd::expected<QByteArray, QString> FakeProtection::protect(QByteArrayView secret,
                                                             QByteArrayView context)
{
    if (fail)
        return pestd::make_unexpected(QStringLiteral("no secret service"));
    // With the context "Password" the secret "abc" becomes "sealed|Password|cba", so a search for
    // the clear text finds nothing.
    QByteArray reversed = secret.toByteArray();
    std::reverse(reversed.begin(), reversed.end());
    return "sealed|" + context.toByteArray() + '|' + reversed;
}

pestd::expected<QByteArray, QString> FakeProtection::unprotect(QByteArrayView protectedBytes,
                                                               QByteArrayView context)
{
    // The context is part of the prefix, so bytes sealed for "Password" do not open for
    // "DeveloperPassword".
    const QByteArray prefix = "sealed|" + context.toByteArray() + '|';
    if (fail || !protectedBytes.startsWith(prefix))
        return pestd::make_unexpected(QStringLiteral("cannot open"));
    QByteArray secret = protectedBytes.sliced(prefix.size()).toByteArray();
    std::reverse(secret.begin(), secret.end());
    return secret;
}

LogCapture::LogCapture()
{
    // Categories declared with QtInfoMsg drop debug messages by default, so without this rule they
    // would never reach the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("qz.*.debug=true"));
    const QMutexLocker lock(&s_captureMutex);
    s_capture = this;
    qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    // New messages go back to Qt's own handler first. The lock then waits for one still being
    // recorded before the pointer is cleared.
    qInstallMessageHandler(nullptr);
    const QMutexLocker lock(&s_captureMutex);
    s_capture = nullptr;
    QLoggingCategory::setFilterRules(QString());
}

bool LogCapture::contains(const QString &text) const
{
    return count(text) > 0;
}

int LogCapture::count(const QString &text) const
{
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    int found = 0;
    for (const QString &line : lines)
        found += line.contains(text) ? 1 : 0;
    return found;
}

void useApplicationStoreNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("corvantine"));
    QCoreApplication::setApplicationName(QStringLiteral("desktop"));
}

void clearApplicationStore()
{
    useApplicationStoreNames();
    QSettings store;
    store.clear();
    // Writes the emptied store out at once, so that code which opens the file itself does not see
    // old entries.
    store.sync();
}

} // namespace settingstest

// These overloads stand outside the namespace because GoogleTest finds PrintTo by the namespace of
// the argument, and the Qt types are global.
void PrintTo(const QVariant &value, std::ostream *out)
{
    *out << value.metaType().name() << "(" << value.toString().toStdString() << ")";
}

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QSizeF &size, std::ostream *out)
{
    *out << size.width() << " x " << size.height();
}
