<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Document</name>
    <message>
        <source>Downgrade of content detected</source>
        <translation>Rétrogradation du contenu détectée</translation>
    </message>
    <message>
        <source>%1% read</source>
        <translation>%1 % lu</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Page %1 sur %2</translation>
    </message>
    <message>
        <source>Password protected %1</source>
        <translation>%1 protégé par mot de passe</translation>
    </message>
    <message>
        <source>Transferring</source>
        <translation>Transfert en cours</translation>
    </message>
    <message>
        <source>Unable to view document. File format is outdated.</source>
        <translation>Impossible d&apos;afficher le document. Le format de fichier est obsolète.</translation>
    </message>
    <message>
        <source>There&apos;s a mismatch in format versions. Try updating your software.</source>
        <translation>Les versions de format ne correspondent pas. Essayez de mettre à jour votre logiciel.</translation>
    </message>
    <message>
        <source>Your PDF file seems to be missing. Try importing it again.</source>
        <translation>Votre fichier PDF semble manquant. Essayez de l&apos;importer à nouveau.</translation>
    </message>
    <message>
        <source>Document is archived.</source>
        <translation>Le document est archivé.</translation>
    </message>
    <message>
        <source>Something seems to be wrong. Please try to restart.</source>
        <translation>Quelque chose ne va pas. Veuillez redémarrer.</translation>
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
        <translation>L&apos;élément a un conflit non résolu</translation>
    </message>
</context>
<context>
    <name>FoldoutTags</name>
    <message>
        <source>Show less</source>
        <translation>Afficher moins</translation>
    </message>
    <message>
        <source>Show all</source>
        <translation>Tout afficher</translation>
    </message>
</context>
<context>
    <name>ImportProgress</name>
    <message numerus="yes">
        <source>Importing %n file(s)</source>
        <translation>
            <numerusform>Importation de %n fichier</numerusform>
            <numerusform>Importation de %n fichiers</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pefm::libs::localization::LanguageSettings</name>
    <message>
        <source>Other (%1)</source>
        <translation>Autre (%1)</translation>
    </message>
</context>
<context>
    <name>NamingHeader</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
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
        <translation>Général</translation>
    </message>
    <message>
        <source>Wi-Fi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>Cloud</source>
        <translation>Cloud</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Sécurité</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Accessibility</source>
        <translation>Accessibilité</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
</context>
<context>
    <name>Strings</name>
    <message>
        <source>This feature is not available in retail mode.</source>
        <translation>Cette fonction n&apos;est pas disponible en mode démonstration.</translation>
    </message>
</context>
<context>
    <name>SyncNotification</name>
    <message>
        <source>Syncing...</source>
        <translation>Synchronisation…</translation>
    </message>
    <message>
        <source>Sync complete</source>
        <translation>Synchronisation terminée</translation>
    </message>
</context>
<context>
    <name>Values</name>
    <message>
        <source>My files</source>
        <translation>Mes fichiers</translation>
    </message>
    <message>
        <source>Notebooks</source>
        <translation>Carnets</translation>
    </message>
    <message>
        <source>Imported</source>
        <translation>Importés</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>PDFs</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Ebooks</source>
        <translation>Livres numériques</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Étiquettes</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favoris</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Corbeille</translation>
    </message>
    <message>
        <source>No favorites yet</source>
        <translation>Aucun favori pour l&apos;instant</translation>
    </message>
    <message>
        <source>No PDFs yet</source>
        <translation>Aucun PDF pour l&apos;instant</translation>
    </message>
    <message>
        <source>No ebooks yet</source>
        <translation>Aucun livre numérique pour l&apos;instant</translation>
    </message>
    <message>
        <source>Trash is empty</source>
        <translation>La corbeille est vide</translation>
    </message>
    <message>
        <source>Mark documents with a star to find them here.</source>
        <translation>Marquez des documents d&apos;une étoile pour les retrouver ici.</translation>
    </message>
    <message>
        <source>Imported PDF files show up here.</source>
        <translation>Les fichiers PDF importés apparaissent ici.</translation>
    </message>
    <message>
        <source>Imported ebooks show up here.</source>
        <translation>Les livres numériques importés apparaissent ici.</translation>
    </message>
    <message>
        <source>Deleted files stay here until you empty the trash.</source>
        <translation>Les fichiers supprimés restent ici jusqu&apos;à ce que vous vidiez la corbeille.</translation>
    </message>
</context>
</TS>
