<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Document</name>
    <message>
        <source>Downgrade of content detected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1% read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password protected %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transferring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to view document. File format is outdated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There&apos;s a mismatch in format versions. Try updating your software.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your PDF file seems to be missing. Try importing it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document is archived.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something seems to be wrong. Please try to restart.</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Entry</name>
    <message>
        <source>Entry has unresolved conflict</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FoldoutTags</name>
    <message>
        <source>Show less</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show all</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImportProgress</name>
    <message numerus="yes">
        <source>Importing %n file(s)</source>
        <translation>
            <numerusform>Importing %n file</numerusform>
            <numerusform>Importing %n files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LibraryHelpers</name>
    <message numerus="yes">
        <source>%n item(s) were deleted</source>
        <translation>
            <numerusform>%n item was deleted</numerusform>
            <numerusform>%n items were deleted</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pefm::libs::localization::LanguageSettings</name>
    <message>
        <source>Other (%1)</source>
        <translation>Other (%1)</translation>
    </message>
</context>
<context>
    <name>NamingHeader</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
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
            <numerusform>%n page</numerusform>
            <numerusform>%n pages</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pefm::libs::settings::SettingsModel</name>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wi-Fi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloud</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accessibility</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Strings</name>
    <message>
        <source>This feature is not available in retail mode.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SyncNotification</name>
    <message>
        <source>Syncing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync complete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Values</name>
    <message>
        <source>My files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notebooks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDFs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ebooks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tags</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No favorites yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No PDFs yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No ebooks yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trash is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark documents with a star to find them here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imported PDF files show up here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imported ebooks show up here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted files stay here until you empty the trash.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
