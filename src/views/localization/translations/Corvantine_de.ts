<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Document</name>
    <message>
        <source>Downgrade of content detected</source>
        <translation>Herabstufung des Inhalts erkannt</translation>
    </message>
    <message>
        <source>%1% read</source>
        <translation>%1 % gelesen</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>Password protected %1</source>
        <translation>Passwortgeschütztes %1</translation>
    </message>
    <message>
        <source>Transferring</source>
        <translation>Wird übertragen</translation>
    </message>
    <message>
        <source>Unable to view document. File format is outdated.</source>
        <translation>Das Dokument kann nicht angezeigt werden. Das Dateiformat ist veraltet.</translation>
    </message>
    <message>
        <source>There&apos;s a mismatch in format versions. Try updating your software.</source>
        <translation>Die Formatversionen stimmen nicht überein. Aktualisiere deine Software.</translation>
    </message>
    <message>
        <source>Your PDF file seems to be missing. Try importing it again.</source>
        <translation>Deine PDF-Datei scheint zu fehlen. Importiere sie erneut.</translation>
    </message>
    <message>
        <source>Document is archived.</source>
        <translation>Das Dokument ist archiviert.</translation>
    </message>
    <message>
        <source>Something seems to be wrong. Please try to restart.</source>
        <translation>Etwas scheint nicht zu stimmen. Bitte starte neu.</translation>
    </message>
    <message>
        <source>Jotleafs</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DocumentExporter</name>
    <message>
        <source>%1 - page %2</source>
        <comment>document name - page number</comment>
        <translation>%1 - Seite %2</translation>
    </message>
</context>
<context>
    <name>Entry</name>
    <message>
        <source>Entry has unresolved conflict</source>
        <translation>Der Eintrag hat einen ungelösten Konflikt</translation>
    </message>
</context>
<context>
    <name>FoldoutTags</name>
    <message>
        <source>Show less</source>
        <translation>Weniger anzeigen</translation>
    </message>
    <message>
        <source>Show all</source>
        <translation>Alle anzeigen</translation>
    </message>
</context>
<context>
    <name>ImportProgress</name>
    <message numerus="yes">
        <source>Importing %n file(s)</source>
        <translation>
            <numerusform>%n Datei wird importiert</numerusform>
            <numerusform>%n Dateien werden importiert</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pefm::libs::localization::LanguageSettings</name>
    <message>
        <source>Other (%1)</source>
        <translation>Andere (%1)</translation>
    </message>
</context>
<context>
    <name>NamingHeader</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>NetworkClient</name>
    <message>
        <source>%1/%2 (%3 %4)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PageOverviewHeader</name>
    <message numerus="yes">
        <source>%n page(s)</source>
        <translation>
            <numerusform>%n Seite</numerusform>
            <numerusform>%n Seiten</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pefm::libs::settings::SettingsModel</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Wi-Fi</source>
        <translation>WLAN</translation>
    </message>
    <message>
        <source>Cloud</source>
        <translation>Cloud</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Sicherheit</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Anzeige</translation>
    </message>
    <message>
        <source>Accessibility</source>
        <translation>Bedienungshilfen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
</context>
<context>
    <name>Strings</name>
    <message>
        <source>This feature is not available in retail mode.</source>
        <translation>Diese Funktion ist im Vorführmodus nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>SyncNotification</name>
    <message>
        <source>Syncing...</source>
        <translation>Wird synchronisiert …</translation>
    </message>
    <message>
        <source>Sync complete</source>
        <translation>Synchronisierung abgeschlossen</translation>
    </message>
</context>
<context>
    <name>Values</name>
    <message>
        <source>My files</source>
        <translation>Meine Dateien</translation>
    </message>
    <message>
        <source>Notebooks</source>
        <translation>Notizbücher</translation>
    </message>
    <message>
        <source>Imported</source>
        <translation>Importiert</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>PDFs</source>
        <translation>PDFs</translation>
    </message>
    <message>
        <source>Ebooks</source>
        <translation>E-Books</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favoriten</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Papierkorb</translation>
    </message>
    <message>
        <source>No favorites yet</source>
        <translation>Noch keine Favoriten</translation>
    </message>
    <message>
        <source>No PDFs yet</source>
        <translation>Noch keine PDFs</translation>
    </message>
    <message>
        <source>No ebooks yet</source>
        <translation>Noch keine E-Books</translation>
    </message>
    <message>
        <source>Trash is empty</source>
        <translation>Der Papierkorb ist leer</translation>
    </message>
    <message>
        <source>Mark documents with a star to find them here.</source>
        <translation>Markiere Dokumente mit einem Stern, um sie hier zu finden.</translation>
    </message>
    <message>
        <source>Imported PDF files show up here.</source>
        <translation>Importierte PDF-Dateien erscheinen hier.</translation>
    </message>
    <message>
        <source>Imported ebooks show up here.</source>
        <translation>Importierte E-Books erscheinen hier.</translation>
    </message>
    <message>
        <source>Deleted files stay here until you empty the trash.</source>
        <translation>Gelöschte Dateien bleiben hier, bis du den Papierkorb leerst.</translation>
    </message>
</context>
</TS>
