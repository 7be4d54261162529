#pragma once

// The one object through which the QML interface reaches what needs native code: stored
// interface settings, the export of a document to files, the import of a file handed to the
// program, the system's URL handler, keeping the display awake, the about texts and a few
// facts about the platform. The operations only mobile platforms have exist as ones that do
// nothing, so that the interface may call them anywhere. One per process, created on first
// use; GUI thread only.

#include "displaysleepinhibitor.h"

#include "entry/documentworker-requests.h"
#include "entryfile/entry-id.h"
#include "shared/taskqueue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSettings>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

namespace pefm::libs::library {
class DocumentImporter;
class Library;
} // namespace pefm::libs::library

class PlatformHelpers : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int doubleClickInterval READ doubleClickInterval CONSTANT)
    Q_PROPERTY(int osVersionMajor READ osVersionMajor CONSTANT)
    Q_PROPERTY(int osVersionMinor READ osVersionMinor CONSTANT)
    Q_PROPERTY(int osVersionMicro READ osVersionMicro CONSTANT)
    // Where the export dialog starts.
    Q_PROPERTY(QUrl documentsFolder READ documentsFolder CONSTANT)
    // The export formats as the export dialog offers them, in order: each a map of "type",
    // the number exportFile takes, and "label", the untranslated name, which the dialog
    // translates in its own context so that a change of language reaches it.
    Q_PROPERTY(QVariantList exportFormats READ exportFormats CONSTANT)
    // The pen tools of the document bar, in the bar's order, from the pen tools' table: each
    // a map of "tool" (a Line.Tool), "name", the stem of the button's object name, and
    // "label", the untranslated text, which the bar translates in its own context.
    Q_PROPERTY(QVariantList barPenTools READ barPenTools CONSTANT)
    // The name filters of the files the import dialog lists: each kind's that imports, then
    // the document bundle's.
    Q_PROPERTY(QStringList importNameFilters READ importNameFilters CONSTANT)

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
    // Names for the formats that QML code picks by name (the dialog's list is exportFormats);
    // each number is the export request's own and is handed on unchanged.
    enum ExportType {
        ExportPdf = static_cast<int>(DocumentWorkerExportSettings::Type::Pdf),
        ExportPng = static_cast<int>(DocumentWorkerExportSettings::Type::Png),
        ExportSvg = static_cast<int>(DocumentWorkerExportSettings::Type::Svg),
        ExportQzBundle = static_cast<int>(DocumentWorkerExportSettings::Type::QzBundle),
        ExportQzHtml = static_cast<int>(DocumentWorkerExportSettings::Type::Html),
    };
    Q_ENUM(ExportType)
    enum VibrationType { None = 0, LongPress = 1 };
    Q_ENUM(VibrationType)

    static PlatformHelpers *instance();

    // Keeps guarded references; null detaches.
    void setLibrary(pefm::libs::library::Library *library);
    void setDocumentImporter(pefm::libs::library::DocumentImporter *importer);
    // Drops the running exports (their messages no longer arrive), forgets the importer and
    // the library, lets the display sleep again and writes the settings out.
    void shutDown();

    // The stored texts "true" and "false" come back as booleans.
    Q_INVOKABLE QVariant getValue(PlatformHelpers::SettingsKey key,
                                  const QVariant &defaultValue = {}) const;
    Q_INVOKABLE void setValue(PlatformHelpers::SettingsKey key, const QVariant &value);

    // Set at all, even to the empty text (the GUI-test mode's switch).
    Q_INVOKABLE bool hasEnvironmentVariable(const QString &name) const;

    // filePath is a file URL in text form, as the file dialogs give it: the target file or
    // the folder to export into. Every text the export reports arrives as errorMessage.
    Q_INVOKABLE void exportFile(const QString &filePath, const entry::Id &documentId,
                                PlatformHelpers::ExportType exportType, const QString &password,
                                bool keepPassword, const QList<int> &pages);
    Q_INVOKABLE void exportFile(const QString &filePath, const entry::Id &documentId,
                                PlatformHelpers::ExportType exportType, const QString &password,
                                bool keepPassword)
    {
        exportFile(filePath, documentId, exportType, password, keepPassword, {});
    }
    Q_INVOKABLE void exportFile(const QString &filePath, const entry::Id &documentId,
                                PlatformHelpers::ExportType exportType, const QString &password)
    {
        exportFile(filePath, documentId, exportType, password, true, {});
    }
    Q_INVOKABLE void exportFile(const QString &filePath, const entry::Id &documentId,
                                PlatformHelpers::ExportType exportType)
    {
        exportFile(filePath, documentId, exportType, QString(), true, {});
    }

    // The folder of a file URL, made where it is missing (a new home has no documents folder
    // yet); false after an errorMessage when it cannot be made.
    Q_INVOKABLE bool ensureFolder(const QUrl &folder);

    Q_INVOKABLE void requestStoragePermission() { }
    Q_INVOKABLE void onCompleted() { }
    Q_INVOKABLE qsizetype topLevelWindowCount() const;
    Q_INVOKABLE double displayRefreshRate() { return -1.0; }
    Q_INVOKABLE void vibrationFeedback(PlatformHelpers::VibrationType type) { Q_UNUSED(type) }

    int doubleClickInterval() const;
    int osVersionMajor() const;
    int osVersionMinor() const;
    int osVersionMicro() const;
    QUrl documentsFolder() const;
    QVariantList exportFormats() const;
    QStringList importNameFilters() const;
    QVariantList barPenTools() const;

    const TaskQueue &exportQueue() const { return m_exportQueue; }

Q_SIGNALS:
    void documentAccepted(const QUrl &fileUrl, const QString &visualName, const entry::Id &parentId,
                          bool scanned, bool deleteLater);
    void errorMessage(const QString &message) const;
    void storagePermissionResult(const QString &arg);
    void finishedSFSafariViewController();
    void keyboardAboutToShow(const QRectF &keyboardRectangle);
    void finishedDocumentCameraViewController(const QString &path);
    void keyboardAboutToHide();

public Q_SLOTS:
    void openUrl(const QUrl &url);
    bool isCurrentKeyboard(const QString &keyboard)
    {
        Q_UNUSED(keyboard)
        return false;
    }
    // Set and not empty.
    bool envVariableIsSet(const QString &envVariable) const;
    QString buildDate() const;
    // The about preamble followed by the licence texts.
    QString aboutText() const;
    void openFileChooser() { }
    void handleDocumentAccepted(const QUrl &selectedDocument, const QString &visualName,
                                const entry::Id &parentId, bool scanned, bool deleteLater);
    void openFile(const QUrl &url);
    // The last call wins, whoever made it.
    void setInhibitSleep(bool inhibit, const QString &why);
    void scanDocument() { }

private:
    PlatformHelpers();

    static QString keyName(SettingsKey key);
    void importHandedOver(const QUrl &url, const QString &visualName, const entry::Id &parentId,
                          bool deleteLater);

    QSettings m_settings;
    QPointer<pefm::libs::library::DocumentImporter> m_documentImporter;
    QPointer<pefm::libs::library::Library> m_library;
    TaskQueue m_exportQueue;
    DisplaySleepInhibitor m_sleepInhibitor;
};
