// The program's catalogues at run time: QML texts follow a change of language, and the
// English catalogue gives the plural forms the source texts only hint at.

#include "ark/controls/register.h"
#include "library/documentimporter.h"
#include "library/templateselectormodel.h"
#include "localization/languagesettings.h"
#include "shared/stringutils.h"
#include "sync_core/job/download-blob-job.h"
#include "syncinterface/checker.h"
#include "syncinterface/document-sync-interface-helper.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <functional>

namespace {

using pefm::libs::localization::LanguageSettings;

// Collects the text of every descendant at any depth, but not of the root itself. Objects without
// a text property answer with an invalid QVariant and are skipped; empty texts are kept.
QStringList textsIn(QObject *root)
{
    QStringList texts;
    for (QObject *object : root->findChildren<QObject *>()) {
        const QVariant text = object->property("text");
        if (text.isValid())
            texts.append(text.toString());
    }
    return texts;
}

// One tree of QML objects is built once and lives through all the languages, so its texts can only
// change by their bindings being evaluated again, not by being created anew.
TEST(Catalogues, TextsFollowTheLanguage)
{
    // The texts expected in one language. oneFile and threePages depend on the numbers set in the
    // QML below, a count of 1 and a pageCount of 3, and so check the singular and the plural form.
    struct Row
    {
        const char *language;
        QString cancel;
        QString trash;
        QString oneFile;
        QString threePages;
        QString openWindow;
        // An action, not the feature's name alone.
        QString joinScreenShare;
    };
    const std::vector<Row> rows = {
        {"en", "Cancel", "Trash", "Importing 1 file", "3 pages", "Open in a new window",
         "Join active Screen Share session"},
        {"de", "Abbrechen", "Papierkorb", "1 Datei wird importiert", "3 Seiten",
         "In neuem Fenster öffnen", "An aktiver Bildschirmfreigabe teilnehmen"},
        {"fr", "Annuler", "Corbeille", "Importation de 1 fichier", "3 pages",
         "Ouvrir dans une nouvelle fenêtre", "Rejoindre le partage d'écran en cours"},
        {"es", "Cancelar", "Papelera", "Importando 1 archivo", "3 páginas", "Abrir en otra ventana",
         "Unirse a la sesión activa de Compartir pantalla"},
    };
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    ark::setupDesignSystem(&engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import client.elements
import common
Item {
    property alias header: naming
    property string trash: Values.filterTitle(Values.filter.Trashed)
    NamingHeader { id: naming }
    PageOverviewHeader { objectName: "overview"; pageCount: 3 }
    ImportProgress { objectName: "progress"; count: 1 }
})",
                      QUrl("qrc:/catalogue-test.qml"));
    // The tree is made before the settings install a catalogue, so even the English row relies on
    // the texts being refreshed.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *naming = root->property("header").value<QObject *>();
    auto *overview = root->findChild<QObject *>("overview");
    auto *progress = root->findChild<QObject *>("progress");
    // The pointers are used without a check in the loop, so the test ends here if one of the
    // objects is not found.
    ASSERT_TRUE(naming && overview && progress);

    LanguageSettings settings;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.language);
        // For the first row this returns true at once, as the settings already start in English.
        // Each later row swaps the catalogue of the row before.
        ASSERT_TRUE(settings.setLanguageCode(row.language));
        // Installing a catalogue changes what later lookups find; bindings that are already
        // evaluated keep their old text until the engine refreshes them.
        engine.retranslate();
        // Compared as std::string, which gtest prints as readable text when the values differ.
        EXPECT_EQ(naming->property("cancelText").toString().toStdString(),
                  row.cancel.toStdString());
        EXPECT_EQ(root->property("trash").toString().toStdString(), row.trash.toStdString());
        // The component may hold other texts as well, so the expected one only has to be among
        // them; on failure all of them are listed.
        EXPECT_TRUE(textsIn(progress).contains(row.oneFile))
            << textsIn(progress).join(" | ").toStdString();
        EXPECT_TRUE(textsIn(overview).contains(row.threePages))
            << textsIn(overview).join(" | ").toStdString();
        // These texts are looked up by context and source text at the moment of the call, so no
        // object that shows them is needed.
        EXPECT_EQ(
            QCoreApplication::translate("ActionManager", "Open in a new window").toStdString(),
            row.openWindow.toStdString());
        EXPECT_EQ(QCoreApplication::translate("ActionManager", "Join active Screen Share session")
                      .toStdString(),
                  row.joinScreenShare.toStdString());
    }
}

// Qt's own texts (a dialog's Close button) take the language the program shows, not the
// system's, whose catalogue of Qt the application engine installs as it is made; and only
// that language's: where Qt has no catalogue of it, they stay in English.
TEST(Catalogues, QtsOwnTextsFollowTheProgramsLanguageNotTheSystems)
{
    // The system's locale, the language the program shows and the word expected on the button.
    // With ja_JP and fr, the answer must be the French "Fermer", neither Japanese nor English.
    struct Row
    {
        const char *system;
        const char *shown;
        QString close;
    };
    const std::vector<Row> rows = {
        {"de_DE", "en", "Close"},
        {"ja_JP", "en", "Close"},
        {"ja_JP", "fr", "Fermer"},
        {"en_US", "de", "Schließen"},
    };
    // A default-constructed QLocale is a copy of the current default, kept to be restored after
    // each row.
    const QLocale before;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.system) + " showing " + row.shown);
        // Set anew for each row, because LanguageSettings changes the default locale itself when
        // it activates a language.
        QLocale::setDefault(QLocale(row.system));
        {
            // The inner scope destroys the settings and the engine with their translators before
            // the next row. A QTranslator leaves the application when it is destroyed, so no row
            // finds the catalogues of another.
            QQmlApplicationEngine engine;
            LanguageSettings settings(row.shown);
            // The load has to run inside the callback: the engine's own catalogues are taken out
            // while it runs and once more when it returns.
            LanguageSettings::keepOutCataloguesOf(&engine, [&engine] {
                engine.loadData("import QtQml\nQtObject {}", QUrl("qrc:/catalogue-load.qml"));
            });
            // What is left to answer is the catalogue of Qt that the settings installed for the
            // shown language, or else the English source text.
            EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Close").toStdString(),
                      row.close.toStdString());
        }
        QLocale::setDefault(before);
    }
}

// Native texts are found where the code looks them up: under their class's qualified name,
// also for classes in nested namespaces and for texts that a helper translates for a class.
TEST(Catalogues, NativeTextsAreFoundInTheirClassesContexts)
{
    using namespace pefm::libs;
    struct Row
    {
        const char *name;
        // A function, not a string: the table is built before the German catalogue is installed,
        // so a text fetched there would still be in English.
        std::function<QString()> text;
        QString german;
    };
    // The tab name is read with value(0), which gives an empty string for an empty list, so a
    // model without tabs fails the comparison instead of crashing. The relative time is given in
    // milliseconds: 2 * 86400000 is two days, hence "vor 2 Tagen".
    const std::vector<Row> rows = {
        {"importer", [] { return library::DocumentImporter::tr("the file is empty"); },
         "die Datei ist leer"},
        {"sync job", [] { return qzsync::DownloadBlobJob::tr("File download was corrupted"); },
         "Der Download der Datei war beschädigt"},
        {"template tab", [] { return library::TemplateSelectorModel().getTabNames().value(0); },
         "Standard"},
        {"sync helper",
         [] {
             return syncinterface::DocumentSyncInterfaceHelper::tr(
                 "Unable to archive without Wi-Fi connection");
         },
         "Archivieren ohne WLAN-Verbindung nicht möglich"},
        {"check without internet",
         [] { return syncinterface::Checker::internetUnavailableStatus(false, {}).text; },
         "Keine Verbindung zum Internet möglich. \nPrüfe deine Netzwerkeinstellungen und "
         "versuche es erneut."},
        {"check on a tablet",
         [] { return syncinterface::Checker::internetUnavailableStatus(true, {}).text; },
         "Du bist mit dem WLAN verbunden, aber nicht mit dem Internet.\nPrüfe deine "
         "WLAN-Einstellungen und versuche es erneut."},
        {"relative time", [] { return StringUtils::relativeTime(2 * 86400000LL); }, "vor 2 Tagen"},
        // The about dialog's words and the note on what is new, not only the interface's.
        {"about heading",
         [] {
             return QCoreApplication::translate("PlatformHelpers",
                                                "Licences of the open-source components");
         },
         "Lizenzen der Open-Source-Komponenten"},
        {"what's new",
         [] {
             return QCoreApplication::translate("WhatsNewNotes",
                                                "General improvements and bug fixes.");
         },
         "Allgemeine Verbesserungen und Fehlerbehebungen."},
    };
    LanguageSettings settings("de");
    // The constructor falls back to English when German cannot be activated. Checking the code
    // first reports that once, instead of as a mismatch in every row.
    ASSERT_EQ(settings.languageCode().toStdString(), "de");
    for (const Row &row : rows)
        EXPECT_EQ(row.text().toStdString(), row.german.toStdString()) << row.name;
}

} // namespace
