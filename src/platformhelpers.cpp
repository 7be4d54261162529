/*
 * Stores interface settings under the names of the SettingsKey enumerators and passes opened files
 * on as a documentAccepted signal. The constructor connects that signal to the object's own
 * handler, which turns a document away with a warning while the importer or the library is
 * missing.
 */
#include "platformhelpers.h"

#include "log-categories.h"

#include "shared/log.h"

#include <QMetaEnum>

PlatformHelpers::PlatformHelpers()
{
    connect(this, &PlatformHelpers::documentAccepted, this,
            &PlatformHelpers::handleDocumentAccepted);
}

PlatformHelpers *PlatformHelpers::instance()
{
    // Created after the application's names are set, so that the settings are the program's.
    static PlatformHelpers *helpers = new PlatformHelpers();
    return helpers;
}

// The instance is never deleted, so its QSettings never writes pending changes on destruction;
// sync does it here.
void PlatformHelpers::shutDown()
{
    m_documentImporter = nullptr;
    m_library = nullptr;
    m_settings.sync();
}

QString PlatformHelpers::keyName(SettingsKey key)
{
    // The enumerator's name is the stored key: renaming one loses its saved value, while
    // renumbering does not.
    return QString::fromLatin1(QMetaEnum::fromType<SettingsKey>().valueToKey(key));
}

QVariant PlatformHelpers::getValue(SettingsKey key, const QVariant &defaultValue) const
{
    const QVariant value = m_settings.value(keyName(key), defaultValue);
    // Text-based settings storage returns booleans as strings, and in QML the non-empty string
    // "false" would count as true. The default value passes through the same conversion.
    const QString text = value.toString();
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return QVariant(value.toBool());
    return value;
}

void PlatformHelpers::setValue(SettingsKey key, const QVariant &value)
{
    m_settings.setValue(keyName(key), value);
}

bool PlatformHelpers::hasEnvironmentVariable(const QString &name) const
{
    return qEnvironmentVariableIsSet(name.toLocal8Bit().constData());
}

void PlatformHelpers::openFile(const QUrl &url)
{
    Q_EMIT documentAccepted(url, {}, {}, false, false);
}

void PlatformHelpers::handleDocumentAccepted(const QUrl &fileUrl, const QString &visualName,
                                             const entry::Id &parentId, bool scanned,
                                             bool deleteLater)
{
    Q_UNUSED(fileUrl)
    Q_UNUSED(visualName)
    Q_UNUSED(parentId)
    Q_UNUSED(scanned)
    Q_UNUSED(deleteLater)
    if (!m_documentImporter) {
        LOG_WARNING(lcPeApp, "No document importer set, ignoring");
        return;
    }
    if (!m_library) {
        LOG_WARNING(lcPeApp, "No library set, ignoring");
        return;
    }
}
