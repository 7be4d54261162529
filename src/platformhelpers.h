#pragma once

// The one object through which the QML interface reaches stored interface settings and the
// hand-off of files to import. One per process, created on first use.

#include "entryfile/entry-id.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QUrl>
#include <QVariant>

class PlatformHelpers : public QObject
{
    Q_OBJECT

public:
    enum SettingsKey {
        WindowWidth = 0,
        WindowHeight = 1,
        ListMode = 2,
        Uninstalled = 3,
        WhatsNewVersionRead = 4,
        LanguageCode = 5,
    };
    Q_ENUM(SettingsKey)

    static PlatformHelpers *instance();

    // Keeps guarded references; null detaches.
    void setLibrary(QObject *library) { m_library = library; }
    void setDocumentImporter(QObject *importer) { m_documentImporter = importer; }
    // Forgets the library and the importer and writes the settings out.
    void shutDown();

    // The stored texts "true" and "false" come back as booleans.
    Q_INVOKABLE QVariant getValue(PlatformHelpers::SettingsKey key,
                                  const QVariant &defaultValue = {}) const;
    Q_INVOKABLE void setValue(PlatformHelpers::SettingsKey key, const QVariant &value);

    Q_INVOKABLE bool hasEnvironmentVariable(const QString &name) const;

Q_SIGNALS:
    void documentAccepted(const QUrl &fileUrl, const QString &visualName, const entry::Id &parentId,
                          bool scanned, bool deleteLater);

public Q_SLOTS:
    void openFile(const QUrl &url);

private Q_SLOTS:
    void handleDocumentAccepted(const QUrl &fileUrl, const QString &visualName,
                                const entry::Id &parentId, bool scanned, bool deleteLater);

private:
    PlatformHelpers();

    static QString keyName(SettingsKey key);

    QSettings m_settings;
    QPointer<QObject> m_library;
    QPointer<QObject> m_documentImporter;
};
