/*
 * Gives the interface and the application one long-lived object for stored settings, queries about
 * the system, exports and files handed over for import. PlatformApp sets its library and importer
 * while it sets up the engine, and shutDown() clears them, so the methods that use them check for
 * null first. An export becomes a task on a queue; a file handed over travels through the
 * documentAccepted signal to the importer, at once or when the library reports its readiness.
 * Export and folder errors go out through the errorMessage signal, while a library or importer
 * that is not set is at most logged.
 */
#include "platformhelpers.h"

#include "log-categories.h"

#include "entry/collection.h"
#include "entry/document.h"
#include "entry/exportformats.h"
#include "entry/exporttask.h"
#include "filesystem/file-system.h"
#include "filesystem/private-files.h"
#include "library/documentimporter.h"
#include "library/library.h"
#include "scene/items/linetools.h"
#include "shared/log.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QOperatingSystemVersion>
#include <QStandardPaths>
#include <QStyleHints>
#include <QThread>
#include <QWindow>

#include <utility>

PlatformHelpers::PlatformHelpers()
{
    // At most as many exports run at once as the machine has ideal threads, for example 8 of 20
    // queued ones on a machine with 8.
    m_exportQueue.setMaxConcurrent(QThread::idealThreadCount());
    // The object listens to its own signal, so whoever emits documentAccepted starts an import,
    // openFile() included.
    connect(this, &PlatformHelpers::documentAccepted, this,
            &PlatformHelpers::handleDocumentAccepted);
}

// The object is made by the first call and never deleted, so no destructor does its final work;
// shutDown() has to.
PlatformHelpers *PlatformHelpers::instance()
{
    // Created after the application's names are set, so that the settings are the program's.
    static PlatformHelpers *helpers = new PlatformHelpers();
    return helpers;
}

void PlatformHelpers::setLibrary(pefm::libs::library::Library *library)
{
    m_library = library;
}

void PlatformHelpers::setDocumentImporter(pefm::libs::library::DocumentImporter *importer)
{
    m_documentImporter = importer;
}

void PlatformHelpers::shutDown()
{
    // The exports end first, while the library is still set. Once the two pointers are null, later
    // calls for an export or an import return early.
    m_exportQueue.cleanupAll();
    m_documentImporter = nullptr;
    m_library = nullptr;
    if (m_sleepInhibitor.isInhibited())
        m_sleepInhibitor.setInhibited(false, QString());
    // Writes changed settings out now, as the settings object is not destroyed at exit and would
    // not do it then.
    m_settings.sync();
}

// The enumerator's name is the stored key, so LanguageCode is kept under "LanguageCode".
// Reordering the enumeration does no harm, but renaming an enumerator cuts it off from the values
// stored before. A number outside the enumeration gives an empty key.
QString PlatformHelpers::keyName(SettingsKey key)
{
    return QString::fromLatin1(QMetaEnum::fromType<SettingsKey>().valueToKey(key));
}

QVariant PlatformHelpers::getValue(SettingsKey key, const QVariant &defaultValue) const
{
    const QVariant value = m_settings.value(keyName(key), defaultValue);
    // A settings file can hand a boolean back as text, and in QML the text "false" counts as true.
    // Both words therefore become real booleans, also in a setting meant as text.
    const QString text = value.toString();
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return QVariant(value.toBool());
    return value;
}

void PlatformHelpers::setValue(SettingsKey key, const QVariant &value)
{
    m_settings.setValue(keyName(key), value);
}

// True also for a variable that is set but empty; envVariableIsSet() below answers false for that
// one.
bool PlatformHelpers::hasEnvironmentVariable(const QString &name) const
{
    return qEnvironmentVariableIsSet(name.toLocal8Bit().constData());
}

bool PlatformHelpers::envVariableIsSet(const QString &envVariable) const
{
    return !qEnvironmentVariableIsEmpty(envVariable.toUtf8().constData());
}

// Checks the request, fills in a task and returns before anything is exported. The early returns
// leave the queue untouched.
void PlatformHelpers::exportFile(const QString &filePath, const entry::Id &documentId,
                                 ExportType exportType, const QString &password, bool keepPassword,
                                 const QList<int> &pages)
{
    const QUrl url(filePath, QUrl::TolerantMode);
    if (!url.isLocalFile()) {
        Q_EMIT errorMessage(tr("'%1' is not a local file.").arg(filePath));
        return;
    }
    const QString outputPath = url.toLocalFile();
    if (!m_library) {
        LOG_WARNING(lcPeApp, "Library not set");
        return;
    }
    // An id without an entry and an id of something other than a document both give null here, and
    // so the same message.
    std::shared_ptr<Document> document
        = std::dynamic_pointer_cast<Document>(m_library->entry(documentId));
    if (!document) {
        Q_EMIT errorMessage(tr("'%1' is not a document.").arg(documentId.toString()));
        return;
    }

    auto task = std::make_shared<ExportTask>();
    // Takes the document's entry lock, which may wait while another process holds it.
    task->setDocument(std::move(document));
    task->settings.path = outputPath;
    // The numbers are the same by the enumeration's definition.
    task->settings.type = static_cast<DocumentWorkerExportSettings::Type>(exportType);
    // keepPassword counts only together with a password; without one, both settings keep the
    // task's defaults.
    if (!password.isEmpty()) {
        task->settings.password = password;
        task->settings.keepPassword = keepPassword;
    }
    // An empty list means that no pages were chosen, so the task is not told of a selection.
    if (!pages.isEmpty()) {
        task->settings.pages = pages;
        task->settings.hasPageSelection = true;
    }
    // Connected before the task is queued, so that a message sent as soon as it starts is not
    // lost.
    connect(task.get(), &ExportTask::message, this, &PlatformHelpers::errorMessage);
    m_exportQueue.enqueue(std::move(task));
}

bool PlatformHelpers::ensureFolder(const QUrl &folder)
{
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    FileSystem &fileSystem = FileSystem::instance();
    // The folders made here are the person's, for an export: they keep the person's modes.
    QStringList made;
    // Climbs from the wanted folder to the first one that exists and notes the missing ones,
    // parents first. If only /home/a exists, /home/a/out/x gives /home/a/out and then
    // /home/a/out/x. This must come before mkpath(), after which nothing would be missing.
    for (QString missing = QDir::cleanPath(path);
         folder.isLocalFile() && !missing.isEmpty() && !fileSystem.exists(missing);
         missing = FileSystem::directoryPath(missing)) {
        made.prepend(missing);
        // A path that is its own parent ends the climb, which would otherwise never stop.
        if (FileSystem::directoryPath(missing) == missing)
            break;
    }
    if (!folder.isLocalFile() || !fileSystem.mkpath(path)) {
        Q_EMIT errorMessage(tr("Unable to create '%1'").arg(path));
        return false;
    }
    // Only the folders noted above are touched; those that existed before keep their modes.
    for (const QString &created : made)
        privatefiles::giveUsualModes(created);
    return true;
}

// Hidden windows count too, not just those on the screen.
qsizetype PlatformHelpers::topLevelWindowCount() const
{
    return QGuiApplication::topLevelWindows().size();
}

int PlatformHelpers::doubleClickInterval() const
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// A component that the system does not tell comes back as -1, here and in the next two methods.
int PlatformHelpers::osVersionMajor() const
{
    return QOperatingSystemVersion::current().majorVersion();
}

int PlatformHelpers::osVersionMinor() const
{
    return QOperatingSystemVersion::current().minorVersion();
}

int PlatformHelpers::osVersionMicro() const
{
    return QOperatingSystemVersion::current().microVersion();
}

// While PlatformApp's handler is registered, a file URL comes back to openFile() and is imported;
// other URLs go to the desktop.
void PlatformHelpers::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

// The time at which this source file was compiled; a build that does not compile it again keeps
// the older one.
QString PlatformHelpers::buildDate() const
{
    return QString::fromLocal8Bit(__DATE__ " " __TIME__);
}

QString PlatformHelpers::aboutText() const
{
    // The program's own words are in its language; the licences follow as their authors
    // wrote them.
    const QString heading = tr("Licences of the open-source components");
    // The underline follows the length of the translated heading: the English one has 38
    // characters and gets 38 equals signs.
    QString text = tr("Corvantine is built on open-source software: Qt 6 (LGPL-3), fmt, GSL, "
                      "nghttp2 (MIT), Boost (Boost Software License), OpenSSL 3 (Apache-2.0), "
                      "libcurl (curl licence), zlib (zlib licence), libzip and QtKeychain "
                      "(BSD-3-Clause) and MuPDF (AGPL-3), and draws with the fonts Lato, "
                      "Liberation, EB Garamond and Font Awesome (SIL Open Font License 1.1). "
                      "Their copyright notices and licence texts follow.")
        + QStringLiteral("\n\n") + heading + QLatin1Char('\n')
        + QString(heading.size(), QLatin1Char('=')) + QStringLiteral("\n");
    QFile licenses(QStringLiteral(":/misc/licenses.txt"));
    // Without the list the reader still gets the program's own paragraph and the heading.
    if (!licenses.open(QIODevice::ReadOnly)) {
        LOG_WARNING(lcPeApp, "Failed to open licenses.txt");
        return text;
    }
    QString notices = QString::fromUtf8(licenses.readAll());
    // The list's own remarks between the notices are the program's words, not the authors'.
    const std::pair<const char *, QString> remarks[] = {
        {"(full text below)", tr("(full text below)")},
        {"(the page sans font)", tr("(the page sans font)")},
        {"(the page serif font)", tr("(the page serif font)")},
        {"(the icon font)", tr("(the icon font)")},
    };
    // The English remarks must match the list exactly; one that differs is not found and stays in
    // English.
    for (const auto &[english, translated] : remarks)
        notices.replace(QLatin1String(english), translated);
    text += notices;
    return text;
}

// Handler for file URLs, which brings nothing but the URL: the name and the parent are empty and
// both flags are false.
void PlatformHelpers::openFile(const QUrl &url)
{
    Q_EMIT documentAccepted(url, {}, {}, false, false);
}

void PlatformHelpers::handleDocumentAccepted(const QUrl &selectedDocument,
                                             const QString &visualName, const entry::Id &parentId,
                                             bool scanned, bool deleteLater)
{
    Q_UNUSED(scanned)
    if (!m_documentImporter) {
        LOG_WARNING(lcPeApp, "No document importer set, ignoring");
        return;
    }
    if (!m_library) {
        LOG_WARNING(lcPeApp, "No library set, ignoring");
        return;
    }
    // A ready library takes the file at once. Otherwise the file waits, held only by the
    // connection made below.
    if (m_library->isReady()) {
        importHandedOver(selectedDocument, visualName, parentId, deleteLater);
        return;
    }
    // One context per waiting file: each runs once, in the order the files came, when the
    // library first reports that it changed its readiness.
    auto *context = new QObject();
    connect(m_library.data(), &pefm::libs::library::Library::readyChanged, context,
            [this, context, selectedDocument, visualName, parentId, deleteLater] {
                // The context is deleted last, which ends both of its connections: a later change
                // of readiness does not import the file again, and the library's end does not
                // delete the context twice.
                importHandedOver(selectedDocument, visualName, parentId, deleteLater);
                delete context;
            });
    // A library that goes away takes its waiting files with it.
    connect(m_library.data(), &QObject::destroyed, context, [context] { delete context; });
}

void PlatformHelpers::importHandedOver(const QUrl &url, const QString &visualName,
                                       const entry::Id &parentId, bool deleteLater)
{
    // Checked again because a file may have waited, and shutDown() can have cleared both pointers
    // meanwhile.
    if (!m_library || !m_documentImporter)
        return;
    // An unknown parent, or one that is not a collection, becomes null and is passed on as such.
    const std::shared_ptr<Collection> parent
        = std::dynamic_pointer_cast<Collection>(m_library->entry(parentId));
    m_documentImporter->enqueue(url, visualName, parent, std::nullopt, deleteLater);
}

void PlatformHelpers::setInhibitSleep(bool inhibit, const QString &why)
{
    m_sleepInhibitor.setInhibited(inhibit, why);
}

QUrl PlatformHelpers::documentsFolder() const
{
    // If the system names no documents folder, the path is empty and so is the URL.
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QVariantList PlatformHelpers::exportFormats() const
{
    QVariantList formats;
    // The leading colons pick the free function; without them the method would call itself.
    for (const ExportFormat &format : ::exportFormats())
        formats.append(QVariantMap {{QStringLiteral("type"), static_cast<int>(format.type)},
                                    {QStringLiteral("label"), QString::fromUtf8(format.label)}});
    return formats;
}

QStringList PlatformHelpers::importNameFilters() const
{
    // Gives patterns such as "*.pdf" for a file dialog. Export formats that write a bundle add
    // their extension as well, and repeated patterns are not removed.
    QStringList filters;
    for (const entry::kinds::FileKind &kind : entry::kinds::kFileKinds) {
        for (std::u16string_view suffix : kind.importSuffixes.value)
            filters.append(QStringLiteral("*.") + entry::kinds::qs(suffix).toString());
    }
    for (const ExportFormat &format : ::exportFormats()) {
        if (format.destination == ExportDestination::Bundle)
            filters.append(QStringLiteral("*.") + format.extension);
    }
    return filters;
}

QVariantList PlatformHelpers::barPenTools() const
{
    QVariantList tools;
    for (const LineToolRow &row : lineTools()) {
        if (row.barPlace < 0)
            continue;
        // The list follows barPlace, not the order of the table, and grows as needed. Rows with
        // the places 2, -1 and 0 give three slots: the row with -1 is left out, and slot 1 stays
        // an empty value. Of two rows with the same place, the later one wins.
        if (tools.size() <= row.barPlace)
            tools.resize(row.barPlace + 1);
        tools[row.barPlace]
            = QVariantMap {{QStringLiteral("tool"), static_cast<int>(row.tool)},
                           {QStringLiteral("name"), QString::fromUtf8(row.barName)},
                           {QStringLiteral("label"), QString::fromUtf8(row.barLabel)}};
    }
    return tools;
}
