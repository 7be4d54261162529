<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Corvantine %1</source>
        <translation>Corvantine %1</translation>
    </message>
</context>
<context>
    <name>ActionHeader</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Notebook</source>
        <translation>Notizbuch</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Jotleafs</source>
        <translation>Jotleafs</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Empty trash</source>
        <translation>Papierkorb leeren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Taggen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Remove from favorites</source>
        <translation>Aus Favoriten entfernen</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Zu Favoriten hinzufügen</translation>
    </message>
</context>
<context>
    <name>ActionManager</name>
    <message>
        <source>Create a new notebook</source>
        <translation>Neues Notizbuch erstellen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete items permanently?</source>
        <translation>Elemente endgültig löschen?</translation>
    </message>
    <message>
        <source>Delete item permanently?</source>
        <translation>Element endgültig löschen?</translation>
    </message>
    <message>
        <source>Show normal</source>
        <translation>Normal anzeigen</translation>
    </message>
    <message>
        <source>Show fullscreen</source>
        <translation>Vollbild anzeigen</translation>
    </message>
    <message>
        <source>Empty trash?</source>
        <translation>Papierkorb leeren?</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Paste without formatting</source>
        <translation>Ohne Formatierung einfügen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Subheading</source>
        <translation>Untertitel</translation>
    </message>
    <message>
        <source>Subheading 2</source>
        <translation>Untertitel 2</translation>
    </message>
    <message>
        <source>Body text</source>
        <translation>Fließtext</translation>
    </message>
    <message>
        <source>Bullet points</source>
        <translation>Aufzählung</translation>
    </message>
    <message>
        <source>Numbered list</source>
        <translation>Nummerierte Liste</translation>
    </message>
    <message>
        <source>Checkboxes</source>
        <translation>Kontrollkästchen</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Fett</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Kursiv</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>Zoom zurücksetzen</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>Exportieren …</translation>
    </message>
    <message>
        <source>Export as qZ file</source>
        <translation>Als qZ-Datei exportieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Create a new folder</source>
        <translation>Neuen Ordner erstellen</translation>
    </message>
    <message>
        <source>Add jotleafs</source>
        <translation>Jotleafs hinzufügen</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Taggen</translation>
    </message>
    <message>
        <source>Open in a new window</source>
        <translation>In neuem Fenster öffnen</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Zu Favoriten hinzufügen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Fit to width</source>
        <translation>An Breite anpassen</translation>
    </message>
    <message>
        <source>Fit to height</source>
        <translation>An Höhe anpassen</translation>
    </message>
    <message>
        <source>Convert to text</source>
        <translation>In Text umwandeln</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplizieren</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>FAQ and support</source>
        <translation>FAQ und Support</translation>
    </message>
    <message>
        <source>Join active Screen Share session</source>
        <translation>An aktiver Bildschirmfreigabe teilnehmen</translation>
    </message>
    <message>
        <source>Restart the tutorial</source>
        <translation>Einführung neu starten</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>What&apos;s new</source>
        <translation>Neuigkeiten</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>ActionRow</name>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
</context>
<context>
    <name>AllTagsWindow</name>
    <message>
        <source>All tags</source>
        <translation>Alle Tags</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
</context>
<context>
    <name>AppStoresNudge</name>
    <message>
        <source>Get updates</source>
        <translation>Updates erhalten</translation>
    </message>
    <message>
        <source>New versions of Corvantine come from your software store. Install them there to stay up to date.</source>
        <translation>Neue Versionen von Corvantine kommen aus deinem Software-Store. Installiere sie dort, um auf dem neuesten Stand zu bleiben.</translation>
    </message>
</context>
<context>
    <name>ContentEntriesGridItem</name>
    <message>
        <source>1 item</source>
        <translation>1 Element</translation>
    </message>
    <message>
        <source>%1 items</source>
        <translation>%1 Elemente</translation>
    </message>
    <message>
        <source>Not syncing</source>
        <translation>Keine Synchronisierung</translation>
    </message>
</context>
<context>
    <name>ContentSearch</name>
    <message>
        <source>Search for an item</source>
        <translation>Nach einem Element suchen</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>Suchergebnisse</translation>
    </message>
    <message>
        <source>Find what you&apos;re looking for</source>
        <translation>Finde, was du suchst</translation>
    </message>
    <message>
        <source>Please try again with different spelling, or try a new search.</source>
        <translation>Versuche es mit einer anderen Schreibweise oder starte eine neue Suche.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>ContextMenu</name>
    <message>
        <source>Document</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>Open in new window</source>
        <translation>In neuem Fenster öffnen</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Remove from favorites</source>
        <translation>Aus Favoriten entfernen</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Zu Favoriten hinzufügen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Taggen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>ConversionBar</name>
    <message>
        <source>Converting to text... %1%</source>
        <translation>Wird in Text umgewandelt … %1 %</translation>
    </message>
    <message>
        <source>Converted to text on page %1</source>
        <translation>Auf Seite %1 in Text umgewandelt</translation>
    </message>
    <message>
        <source>No text found to convert</source>
        <translation>Kein Text zum Umwandeln gefunden</translation>
    </message>
    <message>
        <source>Could not convert: no connection to the cloud. Try again later.</source>
        <translation>Umwandlung nicht möglich: keine Verbindung zur Cloud. Versuche es später erneut.</translation>
    </message>
    <message>
        <source>Could not convert: sign in again and try once more.</source>
        <translation>Umwandlung nicht möglich: Melde dich erneut an und versuche es noch einmal.</translation>
    </message>
    <message>
        <source>Could not convert: the recognition service failed. Try again later.</source>
        <translation>Umwandlung nicht möglich: Der Erkennungsdienst ist ausgefallen. Versuche es später erneut.</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DesktopMenuBar</name>
    <message>
        <source>Not signed in</source>
        <translation>Nicht angemeldet</translation>
    </message>
    <message>
        <source>&amp;Document</source>
        <translation>&amp;Dokument</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Account</source>
        <translation>&amp;Konto</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
</context>
<context>
    <name>DesktopSidebar</name>
    <message>
        <source>My files</source>
        <translation>Meine Dateien</translation>
    </message>
    <message>
        <source>Notebooks</source>
        <translation>Notizbücher</translation>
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
        <source>Favorites</source>
        <translation>Favoriten</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Papierkorb</translation>
    </message>
</context>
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
        <translation>Jotleafs</translation>
    </message>
    <message>
        <source>Content file larger than %1 bytes</source>
        <translation>Inhaltsdatei größer als %1 Byte</translation>
    </message>
    <message>
        <source>Content file cannot be read</source>
        <translation>Inhaltsdatei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Content file nested too deeply</source>
        <translation>Inhaltsdatei zu tief verschachtelt</translation>
    </message>
    <message>
        <source>Content file is not valid JSON: %1</source>
        <translation>Inhaltsdatei ist kein gültiges JSON: %1</translation>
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
    <name>DocumentSearchBar</name>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>No results</source>
        <translation>Keine Ergebnisse</translation>
    </message>
    <message>
        <source>Previous result</source>
        <translation>Vorheriger Treffer</translation>
    </message>
    <message>
        <source>Next result</source>
        <translation>Nächster Treffer</translation>
    </message>
</context>
<context>
    <name>DocumentView</name>
    <message>
        <source>The text size stays as it is: the drawings on this book would no longer be beside the text they were drawn on</source>
        <translation>Die Textgröße bleibt, wie sie ist: Die Zeichnungen in diesem Buch stünden sonst nicht mehr neben dem Text, auf den sie gezeichnet wurden</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Pen</source>
        <translation>Stift</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Add page</source>
        <translation>Seite hinzufügen</translation>
    </message>
    <message>
        <source>of %1</source>
        <translation>von %1</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Vorherige Seite</translation>
    </message>
    <message>
        <source>Page number</source>
        <translation>Seitenzahl</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
</context>
<context>
    <name>DocumentWindow</name>
    <message>
        <source>Corvantine - %1</source>
        <translation>Corvantine - %1</translation>
    </message>
</context>
<context>
    <name>DowngradeDialog</name>
    <message>
        <source>Older version detected</source>
        <translation>Ältere Version erkannt</translation>
    </message>
    <message>
        <source>Some documents were changed by an older version of Corvantine. Update Corvantine on every computer you use to keep your documents complete.</source>
        <translation>Einige Dokumente wurden von einer älteren Version von Corvantine geändert. Aktualisiere Corvantine auf jedem Computer, den du verwendest, damit deine Dokumente vollständig bleiben.</translation>
    </message>
</context>
<context>
    <name>EPubContainer</name>
    <message>
        <source>Table of contents</source>
        <translation>Inhaltsverzeichnis</translation>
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
    <name>EntryGridView</name>
    <message>
        <source>Library</source>
        <translation>Bibliothek</translation>
    </message>
</context>
<context>
    <name>EntryListView</name>
    <message>
        <source>Library</source>
        <translation>Bibliothek</translation>
    </message>
</context>
<context>
    <name>EntryStatusItem</name>
    <message>
        <source>Export is being canceled</source>
        <translation>Export wird abgebrochen</translation>
    </message>
</context>
<context>
    <name>ExportDialog</name>
    <message>
        <source>Export %1 documents</source>
        <translation>%1 Dokumente exportieren</translation>
    </message>
    <message>
        <source>Export document</source>
        <translation>Dokument exportieren</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Auswählen …</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>PNG images</source>
        <translation>PNG-Bilder</translation>
    </message>
    <message>
        <source>SVG images</source>
        <translation>SVG-Bilder</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>qZ file</source>
        <translation>qZ-Datei</translation>
    </message>
</context>
<context>
    <name>ExportTask</name>
    <message>
        <source>Unable to export %1 as PDF</source>
        <translation>%1 kann nicht als PDF exportiert werden</translation>
    </message>
    <message>
        <source>Unable to export %1 as PNG</source>
        <translation>%1 kann nicht als PNG exportiert werden</translation>
    </message>
    <message>
        <source>Unable to export %1 as SVG</source>
        <translation>%1 kann nicht als SVG exportiert werden</translation>
    </message>
    <message>
        <source>Failed to export %1 as HTML</source>
        <translation>%1 konnte nicht als HTML exportiert werden</translation>
    </message>
    <message>
        <source>&apos;%1&apos; has no text to export as HTML</source>
        <translation>„%1“ enthält keinen Text für den HTML-Export</translation>
    </message>
    <message>
        <source>Unable to export %1 as Bundle</source>
        <translation>%1 kann nicht als Paket exportiert werden</translation>
    </message>
    <message>
        <source>Unable to export document</source>
        <translation>Dokument kann nicht exportiert werden</translation>
    </message>
    <message>
        <source>Unable to create &apos;%1&apos;</source>
        <translation>„%1“ kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>Finished exporting &apos;%1&apos; to &apos;%2&apos;</source>
        <translation>„%1“ wurde nach „%2“ exportiert</translation>
    </message>
    <message>
        <source>Unable to export &apos;%1&apos;</source>
        <translation>„%1“ kann nicht exportiert werden</translation>
    </message>
    <message>
        <source>Unable to export %1: it needs its password. Open it with its password, then export it again.</source>
        <translation>%1 kann nicht exportiert werden: Das Dokument braucht sein Passwort. Öffne es mit seinem Passwort und exportiere es dann erneut.</translation>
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
    <name>ImportDialog</name>
    <message>
        <source>There is no file or folder at &apos;%1&apos;</source>
        <translation>Unter „%1“ gibt es keine Datei und keinen Ordner</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Path of a file or folder</source>
        <translation>Pfad einer Datei oder eines Ordners</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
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
    <name>LibraryController</name>
    <message>
        <source>%1 copy</source>
        <translation>%1 Kopie</translation>
    </message>
</context>
<context>
    <name>LibraryHelpers</name>
    <message numerus="yes">
        <source>%n item(s) were deleted</source>
        <translation>
            <numerusform>%n Element wurde gelöscht</numerusform>
            <numerusform>%n Elemente wurden gelöscht</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; was moved to Trash</source>
        <translation>„%1“ wurde in den Papierkorb verschoben</translation>
    </message>
    <message>
        <source>%1 items were moved to Trash</source>
        <translation>%1 Elemente wurden in den Papierkorb verschoben</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was restored to My files</source>
        <translation>„%1“ wurde in „Meine Dateien“ wiederhergestellt</translation>
    </message>
    <message>
        <source>%1 items were restored to My files</source>
        <translation>%1 Elemente wurden in „Meine Dateien“ wiederhergestellt</translation>
    </message>
    <message>
        <source>Can&apos;t move &quot;%1&quot; into itself</source>
        <translation>„%1“ kann nicht in sich selbst verschoben werden</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Unable to add page while file is being exported</source>
        <translation>Während die Datei exportiert wird, kann keine Seite hinzugefügt werden</translation>
    </message>
    <message>
        <source>Unable to add page while file is being downloaded</source>
        <translation>Während die Datei heruntergeladen wird, kann keine Seite hinzugefügt werden</translation>
    </message>
</context>
<context>
    <name>LoginWizard</name>
    <message>
        <source>This computer is already connected to an account.</source>
        <translation>Dieser Computer ist bereits mit einem Konto verbunden.</translation>
    </message>
    <message>
        <source>The code is not valid. Get a new code and try again.</source>
        <translation>Der Code ist ungültig. Hol dir einen neuen Code und versuche es erneut.</translation>
    </message>
    <message>
        <source>The cloud&apos;s certificate could not be checked. Check the date and time of this computer.</source>
        <translation>Das Zertifikat der Cloud konnte nicht geprüft werden. Prüfe Datum und Uhrzeit dieses Computers.</translation>
    </message>
    <message>
        <source>A secure connection to the cloud could not be made.</source>
        <translation>Es konnte keine sichere Verbindung zur Cloud hergestellt werden.</translation>
    </message>
    <message>
        <source>The cloud could not be reached. Check your internet connection.</source>
        <translation>Die Cloud ist nicht erreichbar. Prüfe deine Internetverbindung.</translation>
    </message>
    <message>
        <source>Connecting failed: %1</source>
        <translation>Verbindung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Connecting failed.</source>
        <translation>Verbindung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Connect to your account</source>
        <translation>Mit deinem Konto verbinden</translation>
    </message>
    <message>
        <source>Sign in on the account&apos;s web page, get a one-time code for this computer and enter it below.</source>
        <translation>Melde dich auf der Webseite deines Kontos an, hol dir einen Einmalcode für diesen Computer und gib ihn unten ein.</translation>
    </message>
    <message>
        <source>One-time code</source>
        <translation>Einmalcode</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Wird verbunden …</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
</context>
<context>
    <name>NamingDialog</name>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Notebook</source>
        <translation>Notizbuch</translation>
    </message>
    <message>
        <source>Create a new folder</source>
        <translation>Neuen Ordner erstellen</translation>
    </message>
    <message>
        <source>Create a new notebook</source>
        <translation>Neues Notizbuch erstellen</translation>
    </message>
    <message>
        <source>Folder name</source>
        <translation>Name des Ordners</translation>
    </message>
    <message>
        <source>Notebook name</source>
        <translation>Name des Notizbuchs</translation>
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
    <name>Navigator</name>
    <message>
        <source>Tag</source>
        <translation>Taggen</translation>
    </message>
    <message>
        <source>Delete items permanently?</source>
        <translation>Elemente endgültig löschen?</translation>
    </message>
    <message>
        <source>Delete item permanently?</source>
        <translation>Element endgültig löschen?</translation>
    </message>
    <message>
        <source>The items will be deleted permanently across all your synced devices.</source>
        <translation>Die Elemente werden auf allen synchronisierten Geräten endgültig gelöscht.</translation>
    </message>
    <message>
        <source>The item will be deleted permanently across all your synced devices.</source>
        <translation>Das Element wird auf allen synchronisierten Geräten endgültig gelöscht.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>NavigatorSelection</name>
    <message>
        <source>My files</source>
        <translation>Meine Dateien</translation>
    </message>
    <message>
        <source>Can&apos;t move &quot;%1&quot; into itself</source>
        <translation>„%1“ kann nicht in sich selbst verschoben werden</translation>
    </message>
    <message>
        <source>Enter password to share
%1</source>
        <translation>Passwort zum Teilen eingeben
%1</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
</context>
<context>
    <name>NavigatorValues</name>
    <message>
        <source>Favorites</source>
        <translation>Favoriten</translation>
    </message>
    <message>
        <source>My files</source>
        <translation>Meine Dateien</translation>
    </message>
    <message>
        <source>Notebooks</source>
        <translation>Notizbücher</translation>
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
        <source>Trash</source>
        <translation>Papierkorb</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Collect your best content</source>
        <translation>Sammle deine besten Inhalte</translation>
    </message>
    <message>
        <source>Create a reading list</source>
        <translation>Leg eine Leseliste an</translation>
    </message>
    <message>
        <source>Upload your library</source>
        <translation>Lade deine Bibliothek hoch</translation>
    </message>
    <message>
        <source>Clear out the clutter</source>
        <translation>Schaffe Ordnung</translation>
    </message>
    <message>
        <source>Any document, folder, book or jotleaf page can be made a favorite.
Your favorites will appear right here.</source>
        <translation>Jedes Dokument, jeden Ordner, jedes Buch und jede Jotleaf-Seite kannst du zum Favoriten machen.
Deine Favoriten erscheinen genau hier.</translation>
    </message>
    <message>
        <source>Drag and drop PDF files from your desktop to add some documents.</source>
        <translation>Zieh PDF-Dateien von deinem Schreibtisch hierher, um Dokumente hinzuzufügen.</translation>
    </message>
    <message>
        <source>Drag and drop EPUB files from your desktop to add some ebooks.</source>
        <translation>Zieh EPUB-Dateien von deinem Schreibtisch hierher, um E-Books hinzuzufügen.</translation>
    </message>
    <message>
        <source>Items you delete from My files and folders will appear here. You can restore or permanently delete them.</source>
        <translation>Elemente, die du aus „Meine Dateien“ und aus Ordnern löschst, erscheinen hier. Du kannst sie wiederherstellen oder endgültig löschen.</translation>
    </message>
    <message>
        <source>Page count</source>
        <translation>Seitenzahl</translation>
    </message>
    <message>
        <source>Alphabetical (A-Z)</source>
        <translation>Alphabetisch (A–Z)</translation>
    </message>
    <message>
        <source>Last opened</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>File size</source>
        <translation>Dateigröße</translation>
    </message>
    <message>
        <source>Date created</source>
        <translation>Erstellungsdatum</translation>
    </message>
    <message>
        <source>Date removed</source>
        <translation>Löschdatum</translation>
    </message>
    <message>
        <source>Last modified</source>
        <translation>Zuletzt geändert</translation>
    </message>
</context>
<context>
    <name>NetworkClient</name>
    <message>
        <source>%1/%2 (%3 %4)</source>
        <translation>%1/%2 (%3 %4)</translation>
    </message>
</context>
<context>
    <name>PageErrorOverlay</name>
    <message>
        <source>Try restarting your Corvantine or contact support if the problem persists</source>
        <translation>Starte dein Corvantine neu oder wende dich an den Support, wenn das Problem weiterhin besteht</translation>
    </message>
    <message>
        <source>Try restarting your application or contact support if the problem persists</source>
        <translation>Starte die Anwendung neu oder wende dich an den Support, wenn das Problem weiterhin besteht</translation>
    </message>
    <message>
        <source>Unable to view page. Low on memory.</source>
        <translation>Seite kann nicht angezeigt werden. Zu wenig Arbeitsspeicher.</translation>
    </message>
    <message>
        <source>Unable to view page</source>
        <translation>Seite kann nicht angezeigt werden</translation>
    </message>
    <message>
        <source>Stroke limit reached</source>
        <translation>Strichgrenze erreicht</translation>
    </message>
    <message>
        <source>Unable to save page</source>
        <translation>Seite kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Document is being synced</source>
        <translation>Das Dokument wird synchronisiert</translation>
    </message>
    <message>
        <source>Update software to view</source>
        <translation>Zum Anzeigen Software aktualisieren</translation>
    </message>
    <message>
        <source>Please start a new page or erase something to make further changes</source>
        <translation>Beginne eine neue Seite oder radiere etwas aus, um weitere Änderungen vorzunehmen</translation>
    </message>
    <message>
        <source>Please close and try again later</source>
        <translation>Bitte schließe und versuche es später erneut</translation>
    </message>
    <message>
        <source>This document is not supported by your current software version.
Please check for updates</source>
        <translation>Dieses Dokument wird von deiner aktuellen Softwareversion nicht unterstützt.
Bitte suche nach Updates</translation>
    </message>
    <message>
        <source>Diagnostic information:</source>
        <translation>Diagnoseinformationen:</translation>
    </message>
</context>
<context>
    <name>PageGrid</name>
    <message>
        <source>Add page</source>
        <translation>Seite hinzufügen</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Seite %1</translation>
    </message>
    <message>
        <source>Shown</source>
        <translation>Angezeigt</translation>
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
    <name>PageThumbnail</name>
    <message>
        <source>Update software to view</source>
        <translation>Zum Anzeigen Software aktualisieren</translation>
    </message>
    <message>
        <source>Unable to view</source>
        <translation>Anzeige nicht möglich</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
</context>
<context>
    <name>PathItem</name>
    <message>
        <source>Unable to move document from a filtered view</source>
        <translation>Dokument kann nicht aus einer gefilterten Ansicht verschoben werden</translation>
    </message>
</context>
<context>
    <name>PdfRenderer</name>
    <message>
        <source>This page is too complex to show</source>
        <translation>Diese Seite ist zu komplex, um sie anzuzeigen</translation>
    </message>
    <message>
        <source>This picture is too large to show</source>
        <translation>Dieses Bild ist zu groß, um es anzuzeigen</translation>
    </message>
</context>
<context>
    <name>PlatformHelpers</name>
    <message>
        <source>&apos;%1&apos; is not a local file.</source>
        <translation>„%1“ ist keine lokale Datei.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a document.</source>
        <translation>„%1“ ist kein Dokument.</translation>
    </message>
    <message>
        <source>Unable to create &apos;%1&apos;</source>
        <translation>„%1“ kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>Licences of the open-source components</source>
        <translation>Lizenzen der Open-Source-Komponenten</translation>
    </message>
    <message>
        <source>Corvantine is built on open-source software: Qt 6 (LGPL-3), fmt, GSL, nghttp2 (MIT), Boost (Boost Software License), OpenSSL 3 (Apache-2.0), libcurl (curl licence), zlib (zlib licence), libzip and QtKeychain (BSD-3-Clause) and MuPDF (AGPL-3), and draws with the fonts Lato, Liberation, EB Garamond and Font Awesome (SIL Open Font License 1.1). Their copyright notices and licence texts follow.</source>
        <translation>Corvantine baut auf Open-Source-Software auf: Qt 6 (LGPL-3), fmt, GSL, nghttp2 (MIT), Boost (Boost Software License), OpenSSL 3 (Apache-2.0), libcurl (curl-Lizenz), zlib (zlib-Lizenz), libzip und QtKeychain (BSD-3-Clause) sowie MuPDF (AGPL-3), und zeichnet mit den Schriften Lato, Liberation, EB Garamond und Font Awesome (SIL Open Font License 1.1). Ihre Urheberrechtsvermerke und Lizenztexte folgen.</translation>
    </message>
    <message>
        <source>(full text below)</source>
        <translation>(vollständiger Text unten)</translation>
    </message>
    <message>
        <source>(the page sans font)</source>
        <translation>(die serifenlose Schrift der Seiten)</translation>
    </message>
    <message>
        <source>(the page serif font)</source>
        <translation>(die Serifenschrift der Seiten)</translation>
    </message>
    <message>
        <source>(the icon font)</source>
        <translation>(die Symbolschrift)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Syncing (throttled)</source>
        <translation>Wird synchronisiert (gedrosselt)</translation>
    </message>
    <message>
        <source>Syncing</source>
        <translation>Wird synchronisiert</translation>
    </message>
</context>
<context>
    <name>RecoveryPopup</name>
    <message>
        <source>Check your connection</source>
        <translation>Prüfe deine Verbindung</translation>
    </message>
    <message>
        <source>Restore or reset</source>
        <translation>Wiederherstellen oder zurücksetzen</translation>
    </message>
    <message>
        <source>Recovery in progress</source>
        <translation>Wiederherstellung läuft</translation>
    </message>
    <message>
        <source>Factory reset in progress</source>
        <translation>Zurücksetzen auf Werkseinstellungen läuft</translation>
    </message>
    <message>
        <source>Your Corvantine is recovered</source>
        <translation>Dein Corvantine ist wiederhergestellt</translation>
    </message>
    <message>
        <source>Your Corvantine is reset</source>
        <translation>Dein Corvantine ist zurückgesetzt</translation>
    </message>
    <message>
        <source>Recovery was unsuccessful</source>
        <translation>Wiederherstellung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Connect your Corvantine to this computer with a USB-C cable and make sure you have a network connection. Hold the power button for 30 seconds, followed by a short-press.</source>
        <translation>Verbinde dein Corvantine über ein USB-C-Kabel mit diesem Computer und achte auf eine Netzwerkverbindung. Halte die Ein-/Aus-Taste 30 Sekunden lang gedrückt und drücke sie dann kurz.</translation>
    </message>
    <message>
        <source>If the problem persists please read more on </source>
        <translation>Wenn das Problem weiterhin besteht, lies mehr auf </translation>
    </message>
    <message>
        <source>our support site</source>
        <translation>unserer Support-Website</translation>
    </message>
    <message>
        <source>Choose to restore the existing content and settings on your device, or reset your Corvantine to its </source>
        <translation>Stelle die vorhandenen Inhalte und Einstellungen auf deinem Gerät wieder her oder setze dein Corvantine zurück auf die </translation>
    </message>
    <message>
        <source>factory settings</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>Trying to restore data. Do not exit the application or disconnect until the recovery process is complete.</source>
        <translation>Die Daten werden wiederhergestellt. Beende die Anwendung nicht und trenne die Verbindung nicht, bis die Wiederherstellung abgeschlossen ist.</translation>
    </message>
    <message>
        <source>Your content and settings are being erased from your Corvantine. Do not exit the application or disconnect until the process is complete.</source>
        <translation>Deine Inhalte und Einstellungen werden von deinem Corvantine gelöscht. Beende die Anwendung nicht und trenne die Verbindung nicht, bis der Vorgang abgeschlossen ist.</translation>
    </message>
    <message>
        <source>Your digital paper screen may blink a few times. When the recovery is completed, the device will restart automatically.</source>
        <translation>Der Bildschirm aus digitalem Papier kann ein paarmal blinken. Nach der Wiederherstellung startet das Gerät automatisch neu.</translation>
    </message>
    <message>
        <source>Restoring...</source>
        <translation>Wird wiederhergestellt …</translation>
    </message>
    <message>
        <source>Resetting...</source>
        <translation>Wird zurückgesetzt …</translation>
    </message>
    <message>
        <source>Recovery is complete. You can now safely disconnect the USB-C cable and continue as you were.</source>
        <translation>Die Wiederherstellung ist abgeschlossen. Du kannst das USB-C-Kabel jetzt sicher trennen und weitermachen wie zuvor.</translation>
    </message>
    <message>
        <source>Factory reset complete. You can now safely disconnect the USB-C cable, and set up your device as new with a&amp;#xa0;Wi-Fi&amp;#xa0;connection.</source>
        <translation>Zurücksetzen abgeschlossen. Du kannst das USB-C-Kabel jetzt sicher trennen und dein Gerät mit einer&amp;#xa0;WLAN-Verbindung neu einrichten.</translation>
    </message>
    <message>
        <source>You can access your content by pairing with your Corvantine account.</source>
        <translation>Du erreichst deine Inhalte, indem du das Gerät mit deinem Corvantine-Konto koppelst.</translation>
    </message>
    <message>
        <source>An error occurred in the recovery process. If your device hasn&apos;t restarted by itself, </source>
        <translation>Bei der Wiederherstellung ist ein Fehler aufgetreten. Wenn dein Gerät nicht von selbst neu gestartet ist, </translation>
    </message>
    <message>
        <source>hold the power button for up to 10 seconds, followed by a short-press.</source>
        <translation>halte die Ein-/Aus-Taste bis zu 10 Sekunden lang gedrückt und drücke sie dann kurz.</translation>
    </message>
    <message>
        <source>If the problem persists, please contact us on </source>
        <translation>Wenn das Problem weiterhin besteht, kontaktiere uns auf </translation>
    </message>
    <message>
        <source>Restore data</source>
        <translation>Daten wiederherstellen</translation>
    </message>
    <message>
        <source>Factory reset</source>
        <translation>Auf Werkseinstellungen zurücksetzen</translation>
    </message>
    <message>
        <source>Last task completed: %1</source>
        <translation>Zuletzt abgeschlossener Schritt: %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>RecoverySettings</name>
    <message>
        <source>Recovery</source>
        <translation>Wiederherstellung</translation>
    </message>
    <message>
        <source>If your Corvantine is unresponsive you can reset the software by following these steps.
</source>
        <translation>Wenn dein Corvantine nicht reagiert, kannst du die Software mit diesen Schritten zurücksetzen.
</translation>
    </message>
    <message>
        <source>Make sure your computer has a stable network connection.</source>
        <translation>Achte darauf, dass dein Computer eine stabile Netzwerkverbindung hat.</translation>
    </message>
    <message>
        <source>Connect your device to a computer with a USB-C cable.</source>
        <translation>Verbinde dein Gerät über ein USB-C-Kabel mit einem Computer.</translation>
    </message>
    <message>
        <source>Hold the power button for 30 seconds, followed by a short press.</source>
        <translation>Halte die Ein-/Aus-Taste 30 Sekunden lang gedrückt und drücke sie dann kurz.</translation>
    </message>
    <message>
        <source>Start recovery. It can take up to 20 minutes to complete.</source>
        <translation>Starte die Wiederherstellung. Sie kann bis zu 20 Minuten dauern.</translation>
    </message>
    <message>
        <source>Read more on </source>
        <translation>Mehr dazu auf </translation>
    </message>
    <message>
        <source>our support site</source>
        <translation>unserer Support-Website</translation>
    </message>
    <message>
        <source>Start recovery</source>
        <translation>Wiederherstellung starten</translation>
    </message>
</context>
<context>
    <name>Scene</name>
    <message>
        <source>Layer %1</source>
        <translation>Ebene %1</translation>
    </message>
</context>
<context>
    <name>ScreenShare</name>
    <message>
        <source>Screen Share is connecting</source>
        <translation>Bildschirmfreigabe wird verbunden</translation>
    </message>
</context>
<context>
    <name>ScreenShareSessions</name>
    <message>
        <source>Screen Share</source>
        <translation>Bildschirmfreigabe</translation>
    </message>
    <message>
        <source>Your tablet wants to share its screen with this computer.</source>
        <translation>Dein Tablet möchte seinen Bildschirm mit diesem Computer teilen.</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Annehmen</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>Ablehnen</translation>
    </message>
    <message>
        <source>Screen Share is no longer active</source>
        <translation>Die Bildschirmfreigabe ist nicht mehr aktiv</translation>
    </message>
    <message>
        <source>No active Screen Share sessions found</source>
        <translation>Keine aktive Bildschirmfreigabe-Sitzung gefunden</translation>
    </message>
    <message>
        <source>Screen Share ended: the tablet stopped answering</source>
        <translation>Bildschirmfreigabe beendet: Das Tablet antwortet nicht mehr</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
</context>
<context>
    <name>ShareNative</name>
    <message>
        <source>Unable to share the document</source>
        <translation>Das Dokument kann nicht geteilt werden</translation>
    </message>
    <message>
        <source>Only documents can be shared</source>
        <translation>Nur Dokumente können geteilt werden</translation>
    </message>
    <message>
        <source>Unable to share &quot;%1&quot;</source>
        <translation>„%1“ kann nicht geteilt werden</translation>
    </message>
</context>
<context>
    <name>SortOrderButton</name>
    <message>
        <source>Sort by</source>
        <translation>Sortieren nach</translation>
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
    <name>SyncSettings</name>
    <message>
        <source>Sync</source>
        <translation>Synchronisierung</translation>
    </message>
    <message>
        <source>Your documents did not sync. Check again once the problem is solved.</source>
        <translation>Deine Dokumente wurden nicht synchronisiert. Prüfe erneut, sobald das Problem behoben ist.</translation>
    </message>
    <message>
        <source>Check that the documents on this computer are in sync with the cloud.</source>
        <translation>Prüfe, ob die Dokumente auf diesem Computer mit der Cloud synchron sind.</translation>
    </message>
    <message>
        <source>Check sync</source>
        <translation>Synchronisierung prüfen</translation>
    </message>
</context>
<context>
    <name>SyncStatus</name>
    <message>
        <source>Syncing</source>
        <translation>Wird synchronisiert</translation>
    </message>
    <message>
        <source>%1 (%2 of %3)</source>
        <translation>%1 (%2 von %3)</translation>
    </message>
    <message>
        <source>There was an issue with your last sync</source>
        <translation>Bei der letzten Synchronisierung ist ein Problem aufgetreten</translation>
    </message>
</context>
<context>
    <name>TagPopup</name>
    <message>
        <source>New tag</source>
        <translation>Neuer Tag</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>TagUtils</name>
    <message>
        <source>You can sort your pages after combination of tags. 
Select one that matches what you&apos;re looking for.</source>
        <translation>Du kannst deine Seiten nach Kombinationen von Tags sortieren. 
Wähle einen aus, der zu deiner Suche passt.</translation>
    </message>
    <message>
        <source>You can tag pages, files, and folders to find them faster. All your tagged content will appear here so you can easily sort and filter notes and documents.</source>
        <translation>Du kannst Seiten, Dateien und Ordner taggen, um sie schneller zu finden. Alle getaggten Inhalte erscheinen hier, damit du Notizen und Dokumente einfach sortieren und filtern kannst.</translation>
    </message>
</context>
<context>
    <name>TagsView</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>All tags</source>
        <translation>Alle Tags</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Pages (%0)</source>
        <translation>Seiten (%0)</translation>
    </message>
    <message>
        <source>Documents (%0)</source>
        <translation>Dokumente (%0)</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Seite %1</translation>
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
<context>
    <name>WhatsNewDialog</name>
    <message>
        <source>What&apos;s new</source>
        <translation>Neuigkeiten</translation>
    </message>
</context>
<context>
    <name>WhatsNewNotes</name>
    <message>
        <source>General improvements and bug fixes.</source>
        <translation>Allgemeine Verbesserungen und Fehlerbehebungen.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Corvantine</source>
        <translation>Corvantine</translation>
    </message>
    <message>
        <source>Corvantine - %1</source>
        <translation>Corvantine - %1</translation>
    </message>
    <message>
        <source>Unable to open document while it is being exported</source>
        <translation>Das Dokument kann nicht geöffnet werden, während es exportiert wird</translation>
    </message>
    <message>
        <source>Update software to view</source>
        <translation>Zum Anzeigen Software aktualisieren</translation>
    </message>
    <message>
        <source>This document is not supported by your current software version.
Please check for updates</source>
        <translation>Dieses Dokument wird von deiner aktuellen Softwareversion nicht unterstützt.
Bitte suche nach Updates</translation>
    </message>
    <message>
        <source>Unable to view</source>
        <translation>Anzeige nicht möglich</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>This document is protected by a password.</source>
        <translation>Dieses Dokument ist durch ein Passwort geschützt.</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Logging out removes the library from this computer. Documents that are not synced are lost.</source>
        <translation>Beim Abmelden wird die Bibliothek von diesem Computer entfernt. Nicht synchronisierte Dokumente gehen verloren.</translation>
    </message>
    <message>
        <source>The library folder could not be removed: %1</source>
        <translation>Der Bibliotheksordner konnte nicht entfernt werden: %1</translation>
    </message>
    <message>
        <source>No cloud connection</source>
        <translation>Keine Verbindung zur Cloud</translation>
    </message>
    <message>
        <source>The password is not correct. Try again.</source>
        <translation>Das Passwort ist nicht korrekt. Versuche es noch einmal.</translation>
    </message>
    <message>
        <source>The clock of this computer is wrong. Set its date and time.</source>
        <translation>Die Uhr dieses Computers geht falsch. Stelle Datum und Uhrzeit richtig ein.</translation>
    </message>
    <message>
        <source>Corvantine is kept up to date by your system&apos;s package manager.</source>
        <translation>Corvantine wird von der Paketverwaltung deines Systems aktuell gehalten.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::DocumentImporter</name>
    <message>
        <source>&quot;%1&quot; could not be imported: %2</source>
        <translation>„%1“ konnte nicht importiert werden: %2</translation>
    </message>
    <message>
        <source>there is not enough free space on this computer</source>
        <translation>auf diesem Computer ist nicht genug Speicherplatz frei</translation>
    </message>
    <message>
        <source>it is not a file on this computer</source>
        <translation>es ist keine Datei auf diesem Computer</translation>
    </message>
    <message>
        <source>the file is no longer there</source>
        <translation>die Datei ist nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine normale Datei</translation>
    </message>
    <message>
        <source>files of this type cannot be imported</source>
        <translation>Dateien dieses Typs können nicht importiert werden</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>it is not a PDF file</source>
        <translation>es ist keine PDF-Datei</translation>
    </message>
    <message>
        <source>it is not an EPUB book</source>
        <translation>es ist kein EPUB-Buch</translation>
    </message>
    <message>
        <source>it is not a document bundle</source>
        <translation>es ist kein Dokumentpaket</translation>
    </message>
    <message>
        <source>the file is damaged or incomplete</source>
        <translation>die Datei ist beschädigt oder unvollständig</translation>
    </message>
    <message>
        <source>a file inside it is too large</source>
        <translation>eine enthaltene Datei ist zu groß</translation>
    </message>
    <message>
        <source>it holds too many files</source>
        <translation>es enthält zu viele Dateien</translation>
    </message>
    <message>
        <source>its pages are too many or nested too deeply</source>
        <translation>es hat zu viele oder zu tief verschachtelte Seiten</translation>
    </message>
    <message>
        <source>reading it took too long</source>
        <translation>das Lesen hat zu lange gedauert</translation>
    </message>
    <message>
        <source>it names files outside itself</source>
        <translation>es verweist auf Dateien außerhalb seiner selbst</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation>die Datei konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported without parts that lie outside it</source>
        <translation>„%1“ wurde ohne die Teile importiert, die außerhalb der Datei liegen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported without chapters that it names but does not hold</source>
        <translation>„%1“ wurde ohne Kapitel importiert, die es nennt, aber nicht enthält</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds encrypted chapters that cannot be shown</source>
        <translation>„%1“ enthält verschlüsselte Kapitel, die nicht angezeigt werden können</translation>
    </message>
    <message>
        <source>its files are compressed in a way that EPUB books may not be</source>
        <translation>seine Dateien sind auf eine Weise komprimiert, die EPUB-Bücher nicht verwenden dürfen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported, but its fixed pages are shown as flowing text</source>
        <translation>„%1“ wurde importiert, aber seine festen Seiten werden als fließender Text angezeigt</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported, but its vertical text is shown horizontally</source>
        <translation>„%1“ wurde importiert, aber sein senkrechter Text wird waagerecht angezeigt</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::Library</name>
    <message>
        <source>Not enough free disk space to create a folder</source>
        <translation>Nicht genug freier Speicherplatz, um einen Ordner zu erstellen</translation>
    </message>
    <message>
        <source>Meeting Notes</source>
        <translation>Besprechungsnotizen</translation>
    </message>
    <message>
        <source>The changes to &quot;%1&quot; are saved</source>
        <translation>Die Änderungen an „%1“ sind gespeichert</translation>
    </message>
    <message>
        <source>Not enough free disk space: the last changes to &quot;%1&quot; are not saved yet. They are saved once there is room.</source>
        <translation>Nicht genug freier Speicherplatz: Die letzten Änderungen an „%1“ sind noch nicht gespeichert. Sie werden gespeichert, sobald wieder Platz ist.</translation>
    </message>
    <message>
        <source>The library folder cannot be written: the last changes to &quot;%1&quot; are not saved yet. Make it writable again to save them.</source>
        <translation>In den Bibliotheksordner kann nicht geschrieben werden: Die letzten Änderungen an „%1“ sind noch nicht gespeichert. Mache ihn wieder beschreibbar, um sie zu speichern.</translation>
    </message>
    <message>
        <source>The library folder cannot be written, so the folder was not made. Make it writable again.</source>
        <translation>In den Bibliotheksordner kann nicht geschrieben werden, daher wurde der Ordner nicht erstellt. Mache ihn wieder beschreibbar.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::LibraryController</name>
    <message>
        <source>Not enough free disk space to create a notebook</source>
        <translation>Nicht genug freier Speicherplatz, um ein Notizbuch zu erstellen</translation>
    </message>
    <message>
        <source>The library folder cannot be written, so the notebook was not made. Make it writable again.</source>
        <translation>In den Bibliotheksordner kann nicht geschrieben werden, daher wurde das Notizbuch nicht erstellt. Mache ihn wieder beschreibbar.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::TemplateSelectorModel</name>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>qZ Practica</source>
        <translation>qZ Practica</translation>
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
    <name>pefm::libs::syncinterface::Checker</name>
    <message>
        <source>There might be an issue with the date/time information on your device. Please check System time and try again</source>
        <translation>Möglicherweise stimmen Datum oder Uhrzeit auf deinem Gerät nicht. Bitte prüfe die Systemzeit und versuche es erneut</translation>
    </message>
    <message>
        <source>Unable to establish a secure connection to our servers. Please try again, or connect to a different network</source>
        <translation>Es kann keine sichere Verbindung zu unseren Servern hergestellt werden. Bitte versuche es erneut oder verbinde dich mit einem anderen Netzwerk</translation>
    </message>
    <message>
        <source>There was an issue with your last sync</source>
        <translation>Bei der letzten Synchronisierung ist ein Problem aufgetreten</translation>
    </message>
    <message>
        <source>1 document on this computer differs from the cloud. Check again to sync it.</source>
        <translation>1 Dokument auf diesem Computer weicht von der Cloud ab. Prüfe erneut, um es zu synchronisieren.</translation>
    </message>
    <message>
        <source>%1 documents on this computer differ from the cloud. Check again to sync them.</source>
        <translation>%1 Dokumente auf diesem Computer weichen von der Cloud ab. Prüfe erneut, um sie zu synchronisieren.</translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation> und %1 weitere</translation>
    </message>
    <message>
        <source>%1 (%2 of %3)</source>
        <translation>%1 (%2 von %3)</translation>
    </message>
    <message>
        <source>Checking internet connection...</source>
        <translation>Internetverbindung wird geprüft …</translation>
    </message>
    <message>
        <source>You&apos;re connected to Wi-Fi, but not the internet.
Check your Wi-Fi settings and try again.</source>
        <translation>Du bist mit dem WLAN verbunden, aber nicht mit dem Internet.
Prüfe deine WLAN-Einstellungen und versuche es erneut.</translation>
    </message>
    <message>
        <source>You&apos;re not connected to Wi-Fi</source>
        <translation>Du bist nicht mit dem WLAN verbunden</translation>
    </message>
    <message>
        <source>You&apos;re not connected to the cloud. Check if your paper tablet is paired to a Corvantine account.</source>
        <translation>Du bist nicht mit der Cloud verbunden. Prüfe, ob dein Papier-Tablet mit einem Corvantine-Konto gekoppelt ist.</translation>
    </message>
    <message>
        <source>Waiting for sync</source>
        <translation>Warten auf Synchronisierung</translation>
    </message>
    <message>
        <source>Checking sync...</source>
        <translation>Synchronisierung wird geprüft …</translation>
    </message>
    <message>
        <source>No syncing errors found. If you still experience problems, try restarting your device.</source>
        <translation>Keine Synchronisierungsfehler gefunden. Wenn weiterhin Probleme auftreten, starte dein Gerät neu.</translation>
    </message>
    <message>
        <source>Not syncing.
Try restarting if the problem persists</source>
        <translation>Keine Synchronisierung.
Starte neu, wenn das Problem weiterhin besteht</translation>
    </message>
    <message>
        <source>Unable to compare the documents on this computer with the cloud.</source>
        <translation>Die Dokumente auf diesem Computer können nicht mit der Cloud verglichen werden.</translation>
    </message>
    <message>
        <source>Unable to connect to the Internet. 
Check your network settings and try again.</source>
        <translation>Keine Verbindung zum Internet möglich. 
Prüfe deine Netzwerkeinstellungen und versuche es erneut.</translation>
    </message>
    <message>
        <source>You&apos;re not connected to the cloud. Check if your app is paired to a Corvantine account.</source>
        <translation>Du bist nicht mit der Cloud verbunden. Prüfe, ob deine App mit einem Corvantine-Konto gekoppelt ist.</translation>
    </message>
    <message>
        <source>Unable to sync. 
Try restarting if the problem persists</source>
        <translation>Synchronisierung nicht möglich. 
Starte neu, wenn das Problem weiterhin besteht</translation>
    </message>
    <message>
        <source>Your content is not ready. 
Try restarting if the problem persists.</source>
        <translation>Deine Inhalte sind noch nicht bereit. 
Starte neu, wenn das Problem weiterhin besteht.</translation>
    </message>
    <message>
        <source>The cloud has no room to store your documents.</source>
        <translation>Die Cloud hat keinen Platz, um deine Dokumente zu speichern.</translation>
    </message>
    <message>
        <source>The link to the cloud is slow: a large file is still on its way.</source>
        <translation>Die Verbindung zur Cloud ist langsam: Eine große Datei ist noch unterwegs.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was deleted on this computer, but another device changed it meanwhile: it is back, with those changes.</source>
        <translation>„%1“ wurde auf diesem Computer gelöscht, aber ein anderes Gerät hat es inzwischen geändert: Es ist wieder da, mit diesen Änderungen.</translation>
    </message>
    <message>
        <source>Sync is stopped: the synchronizer on this computer runs as another user. Ask your administrator to end it.</source>
        <translation>Die Synchronisierung ist angehalten: Der Synchronisierer auf diesem Computer läuft als anderer Benutzer. Bitte deinen Administrator, ihn zu beenden.</translation>
    </message>
    <message>
        <source>Sync tries again by itself within a minute.</source>
        <translation>Die Synchronisierung versucht es innerhalb einer Minute von selbst erneut.</translation>
    </message>
    <message>
        <source>Sync tries again by itself within %1 minutes.</source>
        <translation>Die Synchronisierung versucht es innerhalb von %1 Minuten von selbst erneut.</translation>
    </message>
    <message>
        <source>Unable to sync.</source>
        <translation>Synchronisierung nicht möglich.</translation>
    </message>
    <message>
        <source>The disk of this computer is full: documents from the cloud wait for room on it.</source>
        <translation>Der Datenträger dieses Computers ist voll: Dokumente aus der Cloud warten auf Platz darauf.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::syncinterface::DocumentSyncInterfaceHelper</name>
    <message>
        <source>Unable to retrieve without Wi-Fi connection</source>
        <translation>Abrufen ohne WLAN-Verbindung nicht möglich</translation>
    </message>
    <message>
        <source>Unable to archive/retrieve without Wi-Fi connection</source>
        <translation>Archivieren/Abrufen ohne WLAN-Verbindung nicht möglich</translation>
    </message>
    <message>
        <source>Unable to archive without Wi-Fi connection</source>
        <translation>Archivieren ohne WLAN-Verbindung nicht möglich</translation>
    </message>
</context>
<context>
    <name>qzsync</name>
    <message>
        <source>Unable to read library</source>
        <translation>Bibliothek kann nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>qzsync::DownloadBlobJob</name>
    <message>
        <source>Unable to remove stale download</source>
        <translation>Veralteter Download kann nicht entfernt werden</translation>
    </message>
    <message>
        <source>File download was corrupted</source>
        <translation>Der Download der Datei war beschädigt</translation>
    </message>
    <message>
        <source>Cached download was corrupted</source>
        <translation>Der zwischengespeicherte Download war beschädigt</translation>
    </message>
    <message>
        <source>Failed validating hash</source>
        <translation>Prüfsumme konnte nicht bestätigt werden</translation>
    </message>
</context>
<context>
    <name>qzsync::DownloadRootHashJob</name>
    <message>
        <source>Corrupt root hash</source>
        <translation>Beschädigte Stammprüfsumme</translation>
    </message>
</context>
<context>
    <name>qzsync::NetworkJob</name>
    <message>
        <source>Unable to sync. Update your software to version %1 or later.</source>
        <translation>Synchronisierung nicht möglich. Aktualisiere deine Software auf Version %1 oder neuer.</translation>
    </message>
    <message>
        <source>Unable to sync. Update your software.</source>
        <translation>Synchronisierung nicht möglich. Aktualisiere deine Software.</translation>
    </message>
</context>
<context>
    <name>qzsync::RequestServerRootHashAction</name>
    <message>
        <source>Corrupt root hash</source>
        <translation>Beschädigte Stammprüfsumme</translation>
    </message>
</context>
<context>
    <name>qzsync::TransfersAndRemovalAction</name>
    <message>
        <source>Unable to read library</source>
        <translation>Bibliothek kann nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>qzsync::UploadBlobJob</name>
    <message>
        <source>Unable to open imported item</source>
        <translation>Importiertes Element kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>The file is too large for the cloud (%1)</source>
        <translation>Die Datei ist zu groß für die Cloud (%1)</translation>
    </message>
    <message>
        <source>File upload was corrupted</source>
        <translation>Der Upload der Datei war beschädigt</translation>
    </message>
</context>
<context>
    <name>screenshare::ClientFacade</name>
    <message>
        <source>Canceled by app</source>
        <translation>Von der App abgebrochen</translation>
    </message>
</context>
</TS>
