<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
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
        <translation>Retour</translation>
    </message>
    <message>
        <source>Notebook</source>
        <translation>Carnet</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Jotleafs</source>
        <translation>Jotleafs</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importer</translation>
    </message>
    <message>
        <source>Empty trash</source>
        <translation>Vider la corbeille</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Étiqueter</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Remove from favorites</source>
        <translation>Retirer des favoris</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Ajouter aux favoris</translation>
    </message>
</context>
<context>
    <name>ActionManager</name>
    <message>
        <source>Create a new notebook</source>
        <translation>Créer un carnet</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Delete items permanently?</source>
        <translation>Supprimer définitivement les éléments ?</translation>
    </message>
    <message>
        <source>Delete item permanently?</source>
        <translation>Supprimer définitivement l&apos;élément ?</translation>
    </message>
    <message>
        <source>Show normal</source>
        <translation>Affichage normal</translation>
    </message>
    <message>
        <source>Show fullscreen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>Empty trash?</source>
        <translation>Vider la corbeille ?</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Couper</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Déplacer</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Coller</translation>
    </message>
    <message>
        <source>Paste without formatting</source>
        <translation>Coller sans mise en forme</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titre</translation>
    </message>
    <message>
        <source>Subheading</source>
        <translation>Sous-titre</translation>
    </message>
    <message>
        <source>Subheading 2</source>
        <translation>Sous-titre 2</translation>
    </message>
    <message>
        <source>Body text</source>
        <translation>Corps de texte</translation>
    </message>
    <message>
        <source>Bullet points</source>
        <translation>Liste à puces</translation>
    </message>
    <message>
        <source>Numbered list</source>
        <translation>Liste numérotée</translation>
    </message>
    <message>
        <source>Checkboxes</source>
        <translation>Cases à cocher</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Gras</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Italique</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>Réinitialiser le zoom</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>Exporter…</translation>
    </message>
    <message>
        <source>Export as qZ file</source>
        <translation>Exporter en fichier qZ</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importer</translation>
    </message>
    <message>
        <source>Create a new folder</source>
        <translation>Créer un dossier</translation>
    </message>
    <message>
        <source>Add jotleafs</source>
        <translation>Ajouter des Jotleafs</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Étiqueter</translation>
    </message>
    <message>
        <source>Open in a new window</source>
        <translation>Ouvrir dans une nouvelle fenêtre</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Ajouter aux favoris</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
    <message>
        <source>Fit to width</source>
        <translation>Ajuster à la largeur</translation>
    </message>
    <message>
        <source>Fit to height</source>
        <translation>Ajuster à la hauteur</translation>
    </message>
    <message>
        <source>Convert to text</source>
        <translation>Convertir en texte</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Dupliquer</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>FAQ and support</source>
        <translation>FAQ et assistance</translation>
    </message>
    <message>
        <source>Join active Screen Share session</source>
        <translation>Rejoindre le partage d&apos;écran en cours</translation>
    </message>
    <message>
        <source>Restart the tutorial</source>
        <translation>Relancer le tutoriel</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Vérifier les mises à jour</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Compte</translation>
    </message>
    <message>
        <source>What&apos;s new</source>
        <translation>Nouveautés</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Vider</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Partager</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
</context>
<context>
    <name>ActionRow</name>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
</context>
<context>
    <name>AllTagsWindow</name>
    <message>
        <source>All tags</source>
        <translation>Toutes les étiquettes</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Étiquettes</translation>
    </message>
</context>
<context>
    <name>AppStoresNudge</name>
    <message>
        <source>Get updates</source>
        <translation>Obtenir les mises à jour</translation>
    </message>
    <message>
        <source>New versions of Corvantine come from your software store. Install them there to stay up to date.</source>
        <translation>Les nouvelles versions de Corvantine proviennent de votre logithèque. Installez-les depuis celle-ci pour rester à jour.</translation>
    </message>
</context>
<context>
    <name>ContentEntriesGridItem</name>
    <message>
        <source>1 item</source>
        <translation>1 élément</translation>
    </message>
    <message>
        <source>%1 items</source>
        <translation>%1 éléments</translation>
    </message>
    <message>
        <source>Not syncing</source>
        <translation>Non synchronisé</translation>
    </message>
</context>
<context>
    <name>ContentSearch</name>
    <message>
        <source>Search for an item</source>
        <translation>Rechercher un élément</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>Résultats de la recherche</translation>
    </message>
    <message>
        <source>Find what you&apos;re looking for</source>
        <translation>Trouvez ce que vous cherchez</translation>
    </message>
    <message>
        <source>Please try again with different spelling, or try a new search.</source>
        <translation>Essayez une autre orthographe ou lancez une nouvelle recherche.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>ContextMenu</name>
    <message>
        <source>Document</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Open in new window</source>
        <translation>Ouvrir dans une nouvelle fenêtre</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>Remove from favorites</source>
        <translation>Retirer des favoris</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Ajouter aux favoris</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Couper</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Étiqueter</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>ConversionBar</name>
    <message>
        <source>Converting to text... %1%</source>
        <translation>Conversion en texte… %1 %</translation>
    </message>
    <message>
        <source>Converted to text on page %1</source>
        <translation>Converti en texte à la page %1</translation>
    </message>
    <message>
        <source>No text found to convert</source>
        <translation>Aucun texte à convertir</translation>
    </message>
    <message>
        <source>Could not convert: no connection to the cloud. Try again later.</source>
        <translation>Conversion impossible : aucune connexion au cloud. Réessayez plus tard.</translation>
    </message>
    <message>
        <source>Could not convert: sign in again and try once more.</source>
        <translation>Conversion impossible : reconnectez-vous et réessayez.</translation>
    </message>
    <message>
        <source>Could not convert: the recognition service failed. Try again later.</source>
        <translation>Conversion impossible : le service de reconnaissance a échoué. Réessayez plus tard.</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Ignorer</translation>
    </message>
</context>
<context>
    <name>DesktopMenuBar</name>
    <message>
        <source>Not signed in</source>
        <translation>Non connecté</translation>
    </message>
    <message>
        <source>&amp;Document</source>
        <translation>&amp;Document</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>Éd&amp;ition</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Account</source>
        <translation>&amp;Compte</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Aid&amp;e</translation>
    </message>
</context>
<context>
    <name>DesktopSidebar</name>
    <message>
        <source>My files</source>
        <translation>Mes fichiers</translation>
    </message>
    <message>
        <source>Notebooks</source>
        <translation>Carnets</translation>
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
        <source>Favorites</source>
        <translation>Favoris</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Étiquettes</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Corbeille</translation>
    </message>
</context>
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
        <translation>Jotleafs</translation>
    </message>
    <message>
        <source>Content file larger than %1 bytes</source>
        <translation>Fichier de contenu de plus de %1 octets</translation>
    </message>
    <message>
        <source>Content file cannot be read</source>
        <translation>Impossible de lire le fichier de contenu</translation>
    </message>
    <message>
        <source>Content file nested too deeply</source>
        <translation>Fichier de contenu trop imbriqué</translation>
    </message>
    <message>
        <source>Content file is not valid JSON: %1</source>
        <translation>Le fichier de contenu n&apos;est pas un JSON valide : %1</translation>
    </message>
</context>
<context>
    <name>DocumentExporter</name>
    <message>
        <source>%1 - page %2</source>
        <comment>document name - page number</comment>
        <translation>%1 - page %2</translation>
    </message>
</context>
<context>
    <name>DocumentSearchBar</name>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>No results</source>
        <translation>Aucun résultat</translation>
    </message>
    <message>
        <source>Previous result</source>
        <translation>Résultat précédent</translation>
    </message>
    <message>
        <source>Next result</source>
        <translation>Résultat suivant</translation>
    </message>
</context>
<context>
    <name>DocumentView</name>
    <message>
        <source>The text size stays as it is: the drawings on this book would no longer be beside the text they were drawn on</source>
        <translation>La taille du texte reste inchangée : les dessins de ce livre ne seraient plus à côté du texte sur lequel ils ont été tracés</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Pen</source>
        <translation>Stylet</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Sélectionner</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Sommaire</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Add page</source>
        <translation>Ajouter une page</translation>
    </message>
    <message>
        <source>of %1</source>
        <translation>sur %1</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Page précédente</translation>
    </message>
    <message>
        <source>Page number</source>
        <translation>Numéro de page</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Page suivante</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Page %1 sur %2</translation>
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
        <translation>Ancienne version détectée</translation>
    </message>
    <message>
        <source>Some documents were changed by an older version of Corvantine. Update Corvantine on every computer you use to keep your documents complete.</source>
        <translation>Certains documents ont été modifiés par une ancienne version de Corvantine. Mettez à jour Corvantine sur chaque ordinateur que vous utilisez pour que vos documents restent complets.</translation>
    </message>
</context>
<context>
    <name>EPubContainer</name>
    <message>
        <source>Table of contents</source>
        <translation>Table des matières</translation>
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
    <name>EntryGridView</name>
    <message>
        <source>Library</source>
        <translation>Bibliothèque</translation>
    </message>
</context>
<context>
    <name>EntryListView</name>
    <message>
        <source>Library</source>
        <translation>Bibliothèque</translation>
    </message>
</context>
<context>
    <name>EntryStatusItem</name>
    <message>
        <source>Export is being canceled</source>
        <translation>Annulation de l&apos;exportation</translation>
    </message>
</context>
<context>
    <name>ExportDialog</name>
    <message>
        <source>Export %1 documents</source>
        <translation>Exporter %1 documents</translation>
    </message>
    <message>
        <source>Export document</source>
        <translation>Exporter le document</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Choisir…</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>PNG images</source>
        <translation>Images PNG</translation>
    </message>
    <message>
        <source>SVG images</source>
        <translation>Images SVG</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>qZ file</source>
        <translation>Fichier qZ</translation>
    </message>
</context>
<context>
    <name>ExportTask</name>
    <message>
        <source>Unable to export %1 as PDF</source>
        <translation>Impossible d&apos;exporter %1 en PDF</translation>
    </message>
    <message>
        <source>Unable to export %1 as PNG</source>
        <translation>Impossible d&apos;exporter %1 en PNG</translation>
    </message>
    <message>
        <source>Unable to export %1 as SVG</source>
        <translation>Impossible d&apos;exporter %1 en SVG</translation>
    </message>
    <message>
        <source>Failed to export %1 as HTML</source>
        <translation>Échec de l&apos;exportation de %1 en HTML</translation>
    </message>
    <message>
        <source>&apos;%1&apos; has no text to export as HTML</source>
        <translation>« %1 » ne contient aucun texte à exporter en HTML</translation>
    </message>
    <message>
        <source>Unable to export %1 as Bundle</source>
        <translation>Impossible d&apos;exporter %1 en paquet</translation>
    </message>
    <message>
        <source>Unable to export document</source>
        <translation>Impossible d&apos;exporter le document</translation>
    </message>
    <message>
        <source>Unable to create &apos;%1&apos;</source>
        <translation>Impossible de créer « %1 »</translation>
    </message>
    <message>
        <source>Finished exporting &apos;%1&apos; to &apos;%2&apos;</source>
        <translation>« %1 » a été exporté vers « %2 »</translation>
    </message>
    <message>
        <source>Unable to export &apos;%1&apos;</source>
        <translation>Impossible d&apos;exporter « %1 »</translation>
    </message>
    <message>
        <source>Unable to export %1: it needs its password. Open it with its password, then export it again.</source>
        <translation>Impossible d&apos;exporter %1 : ce document demande son mot de passe. Ouvrez-le avec son mot de passe, puis exportez-le à nouveau.</translation>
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
    <name>ImportDialog</name>
    <message>
        <source>There is no file or folder at &apos;%1&apos;</source>
        <translation>Aucun fichier ni dossier à l&apos;emplacement « %1 »</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importer</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Dossier parent</translation>
    </message>
    <message>
        <source>Path of a file or folder</source>
        <translation>Chemin d&apos;un fichier ou d&apos;un dossier</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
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
    <name>LibraryController</name>
    <message>
        <source>%1 copy</source>
        <translation>%1 copie</translation>
    </message>
</context>
<context>
    <name>LibraryHelpers</name>
    <message numerus="yes">
        <source>%n item(s) were deleted</source>
        <translation>
            <numerusform>%n élément a été supprimé</numerusform>
            <numerusform>%n éléments ont été supprimés</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; was moved to Trash</source>
        <translation>« %1 » a été placé dans la corbeille</translation>
    </message>
    <message>
        <source>%1 items were moved to Trash</source>
        <translation>%1 éléments ont été placés dans la corbeille</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was restored to My files</source>
        <translation>« %1 » a été restauré dans Mes fichiers</translation>
    </message>
    <message>
        <source>%1 items were restored to My files</source>
        <translation>%1 éléments ont été restaurés dans Mes fichiers</translation>
    </message>
    <message>
        <source>Can&apos;t move &quot;%1&quot; into itself</source>
        <translation>Impossible de déplacer « %1 » dans lui-même</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Unable to add page while file is being exported</source>
        <translation>Impossible d&apos;ajouter une page pendant l&apos;exportation du fichier</translation>
    </message>
    <message>
        <source>Unable to add page while file is being downloaded</source>
        <translation>Impossible d&apos;ajouter une page pendant le téléchargement du fichier</translation>
    </message>
</context>
<context>
    <name>LoginWizard</name>
    <message>
        <source>This computer is already connected to an account.</source>
        <translation>Cet ordinateur est déjà connecté à un compte.</translation>
    </message>
    <message>
        <source>The code is not valid. Get a new code and try again.</source>
        <translation>Le code n&apos;est pas valide. Obtenez un nouveau code et réessayez.</translation>
    </message>
    <message>
        <source>The cloud&apos;s certificate could not be checked. Check the date and time of this computer.</source>
        <translation>Le certificat du cloud n&apos;a pas pu être vérifié. Vérifiez la date et l&apos;heure de cet ordinateur.</translation>
    </message>
    <message>
        <source>A secure connection to the cloud could not be made.</source>
        <translation>Impossible d&apos;établir une connexion sécurisée avec le cloud.</translation>
    </message>
    <message>
        <source>The cloud could not be reached. Check your internet connection.</source>
        <translation>Le cloud est injoignable. Vérifiez votre connexion Internet.</translation>
    </message>
    <message>
        <source>Connecting failed: %1</source>
        <translation>Échec de la connexion : %1</translation>
    </message>
    <message>
        <source>Connecting failed.</source>
        <translation>Échec de la connexion.</translation>
    </message>
    <message>
        <source>Connect to your account</source>
        <translation>Connectez-vous à votre compte</translation>
    </message>
    <message>
        <source>Sign in on the account&apos;s web page, get a one-time code for this computer and enter it below.</source>
        <translation>Connectez-vous sur la page web du compte, obtenez un code à usage unique pour cet ordinateur et saisissez-le ci-dessous.</translation>
    </message>
    <message>
        <source>One-time code</source>
        <translation>Code à usage unique</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Connexion…</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Se connecter</translation>
    </message>
</context>
<context>
    <name>NamingDialog</name>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Notebook</source>
        <translation>Carnet</translation>
    </message>
    <message>
        <source>Create a new folder</source>
        <translation>Créer un dossier</translation>
    </message>
    <message>
        <source>Create a new notebook</source>
        <translation>Créer un carnet</translation>
    </message>
    <message>
        <source>Folder name</source>
        <translation>Nom du dossier</translation>
    </message>
    <message>
        <source>Notebook name</source>
        <translation>Nom du carnet</translation>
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
    <name>Navigator</name>
    <message>
        <source>Tag</source>
        <translation>Étiqueter</translation>
    </message>
    <message>
        <source>Delete items permanently?</source>
        <translation>Supprimer définitivement les éléments ?</translation>
    </message>
    <message>
        <source>Delete item permanently?</source>
        <translation>Supprimer définitivement l&apos;élément ?</translation>
    </message>
    <message>
        <source>The items will be deleted permanently across all your synced devices.</source>
        <translation>Les éléments seront définitivement supprimés sur tous vos appareils synchronisés.</translation>
    </message>
    <message>
        <source>The item will be deleted permanently across all your synced devices.</source>
        <translation>L&apos;élément sera définitivement supprimé sur tous vos appareils synchronisés.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>NavigatorSelection</name>
    <message>
        <source>My files</source>
        <translation>Mes fichiers</translation>
    </message>
    <message>
        <source>Can&apos;t move &quot;%1&quot; into itself</source>
        <translation>Impossible de déplacer « %1 » dans lui-même</translation>
    </message>
    <message>
        <source>Enter password to share
%1</source>
        <translation>Saisissez le mot de passe pour partager
%1</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Partager</translation>
    </message>
</context>
<context>
    <name>NavigatorValues</name>
    <message>
        <source>Favorites</source>
        <translation>Favoris</translation>
    </message>
    <message>
        <source>My files</source>
        <translation>Mes fichiers</translation>
    </message>
    <message>
        <source>Notebooks</source>
        <translation>Carnets</translation>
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
        <source>Trash</source>
        <translation>Corbeille</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>Collect your best content</source>
        <translation>Rassemblez vos meilleurs contenus</translation>
    </message>
    <message>
        <source>Create a reading list</source>
        <translation>Créez une liste de lecture</translation>
    </message>
    <message>
        <source>Upload your library</source>
        <translation>Importez votre bibliothèque</translation>
    </message>
    <message>
        <source>Clear out the clutter</source>
        <translation>Faites le tri</translation>
    </message>
    <message>
        <source>Any document, folder, book or jotleaf page can be made a favorite.
Your favorites will appear right here.</source>
        <translation>Tout document, dossier, livre ou page Jotleaf peut être ajouté aux favoris.
Vos favoris apparaîtront ici.</translation>
    </message>
    <message>
        <source>Drag and drop PDF files from your desktop to add some documents.</source>
        <translation>Glissez-déposez des fichiers PDF depuis votre bureau pour ajouter des documents.</translation>
    </message>
    <message>
        <source>Drag and drop EPUB files from your desktop to add some ebooks.</source>
        <translation>Glissez-déposez des fichiers EPUB depuis votre bureau pour ajouter des livres numériques.</translation>
    </message>
    <message>
        <source>Items you delete from My files and folders will appear here. You can restore or permanently delete them.</source>
        <translation>Les éléments que vous supprimez de Mes fichiers et des dossiers apparaissent ici. Vous pouvez les restaurer ou les supprimer définitivement.</translation>
    </message>
    <message>
        <source>Page count</source>
        <translation>Nombre de pages</translation>
    </message>
    <message>
        <source>Alphabetical (A-Z)</source>
        <translation>Alphabétique (A-Z)</translation>
    </message>
    <message>
        <source>Last opened</source>
        <translation>Dernière ouverture</translation>
    </message>
    <message>
        <source>File size</source>
        <translation>Taille du fichier</translation>
    </message>
    <message>
        <source>Date created</source>
        <translation>Date de création</translation>
    </message>
    <message>
        <source>Date removed</source>
        <translation>Date de suppression</translation>
    </message>
    <message>
        <source>Last modified</source>
        <translation>Dernière modification</translation>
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
        <translation>Redémarrez votre Corvantine ou contactez l&apos;assistance si le problème persiste</translation>
    </message>
    <message>
        <source>Try restarting your application or contact support if the problem persists</source>
        <translation>Redémarrez l&apos;application ou contactez l&apos;assistance si le problème persiste</translation>
    </message>
    <message>
        <source>Unable to view page. Low on memory.</source>
        <translation>Impossible d&apos;afficher la page. Mémoire insuffisante.</translation>
    </message>
    <message>
        <source>Unable to view page</source>
        <translation>Impossible d&apos;afficher la page</translation>
    </message>
    <message>
        <source>Stroke limit reached</source>
        <translation>Limite de traits atteinte</translation>
    </message>
    <message>
        <source>Unable to save page</source>
        <translation>Impossible d&apos;enregistrer la page</translation>
    </message>
    <message>
        <source>Document is being synced</source>
        <translation>Le document est en cours de synchronisation</translation>
    </message>
    <message>
        <source>Update software to view</source>
        <translation>Mettez à jour le logiciel pour afficher</translation>
    </message>
    <message>
        <source>Please start a new page or erase something to make further changes</source>
        <translation>Commencez une nouvelle page ou effacez quelque chose pour continuer à modifier</translation>
    </message>
    <message>
        <source>Please close and try again later</source>
        <translation>Veuillez fermer et réessayer plus tard</translation>
    </message>
    <message>
        <source>This document is not supported by your current software version.
Please check for updates</source>
        <translation>Ce document n&apos;est pas pris en charge par votre version actuelle du logiciel.
Veuillez rechercher des mises à jour</translation>
    </message>
    <message>
        <source>Diagnostic information:</source>
        <translation>Informations de diagnostic :</translation>
    </message>
</context>
<context>
    <name>PageGrid</name>
    <message>
        <source>Add page</source>
        <translation>Ajouter une page</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Page %1</translation>
    </message>
    <message>
        <source>Shown</source>
        <translation>Affichée</translation>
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
    <name>PageThumbnail</name>
    <message>
        <source>Update software to view</source>
        <translation>Mettez à jour le logiciel pour afficher</translation>
    </message>
    <message>
        <source>Unable to view</source>
        <translation>Affichage impossible</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
</context>
<context>
    <name>PathItem</name>
    <message>
        <source>Unable to move document from a filtered view</source>
        <translation>Impossible de déplacer un document depuis une vue filtrée</translation>
    </message>
</context>
<context>
    <name>PdfRenderer</name>
    <message>
        <source>This page is too complex to show</source>
        <translation>Cette page est trop complexe pour être affichée</translation>
    </message>
    <message>
        <source>This picture is too large to show</source>
        <translation>Cette image est trop grande pour être affichée</translation>
    </message>
</context>
<context>
    <name>PlatformHelpers</name>
    <message>
        <source>&apos;%1&apos; is not a local file.</source>
        <translation>« %1 » n&apos;est pas un fichier local.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a document.</source>
        <translation>« %1 » n&apos;est pas un document.</translation>
    </message>
    <message>
        <source>Unable to create &apos;%1&apos;</source>
        <translation>Impossible de créer « %1 »</translation>
    </message>
    <message>
        <source>Licences of the open-source components</source>
        <translation>Licences des composants open source</translation>
    </message>
    <message>
        <source>Corvantine is built on open-source software: Qt 6 (LGPL-3), fmt, GSL, nghttp2 (MIT), Boost (Boost Software License), OpenSSL 3 (Apache-2.0), libcurl (curl licence), zlib (zlib licence), libzip and QtKeychain (BSD-3-Clause) and MuPDF (AGPL-3), and draws with the fonts Lato, Liberation, EB Garamond and Font Awesome (SIL Open Font License 1.1). Their copyright notices and licence texts follow.</source>
        <translation>Corvantine repose sur des logiciels open source : Qt 6 (LGPL-3), fmt, GSL, nghttp2 (MIT), Boost (Boost Software License), OpenSSL 3 (Apache-2.0), libcurl (licence curl), zlib (licence zlib), libzip et QtKeychain (BSD-3-Clause) et MuPDF (AGPL-3), et dessine avec les polices Lato, Liberation, EB Garamond et Font Awesome (SIL Open Font License 1.1). Leurs mentions de droits d&apos;auteur et leurs textes de licence suivent.</translation>
    </message>
    <message>
        <source>(full text below)</source>
        <translation>(texte complet ci-dessous)</translation>
    </message>
    <message>
        <source>(the page sans font)</source>
        <translation>(la police sans empattement des pages)</translation>
    </message>
    <message>
        <source>(the page serif font)</source>
        <translation>(la police à empattements des pages)</translation>
    </message>
    <message>
        <source>(the icon font)</source>
        <translation>(la police d&apos;icônes)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Syncing (throttled)</source>
        <translation>Synchronisation (ralentie)</translation>
    </message>
    <message>
        <source>Syncing</source>
        <translation>Synchronisation</translation>
    </message>
</context>
<context>
    <name>RecoveryPopup</name>
    <message>
        <source>Check your connection</source>
        <translation>Vérifiez votre connexion</translation>
    </message>
    <message>
        <source>Restore or reset</source>
        <translation>Restaurer ou réinitialiser</translation>
    </message>
    <message>
        <source>Recovery in progress</source>
        <translation>Récupération en cours</translation>
    </message>
    <message>
        <source>Factory reset in progress</source>
        <translation>Réinitialisation d&apos;usine en cours</translation>
    </message>
    <message>
        <source>Your Corvantine is recovered</source>
        <translation>Votre Corvantine est récupéré</translation>
    </message>
    <message>
        <source>Your Corvantine is reset</source>
        <translation>Votre Corvantine est réinitialisé</translation>
    </message>
    <message>
        <source>Recovery was unsuccessful</source>
        <translation>La récupération a échoué</translation>
    </message>
    <message>
        <source>Connect your Corvantine to this computer with a USB-C cable and make sure you have a network connection. Hold the power button for 30 seconds, followed by a short-press.</source>
        <translation>Connectez votre Corvantine à cet ordinateur avec un câble USB-C et assurez-vous de disposer d&apos;une connexion réseau. Maintenez le bouton d&apos;alimentation enfoncé pendant 30 secondes, puis appuyez brièvement.</translation>
    </message>
    <message>
        <source>If the problem persists please read more on </source>
        <translation>Si le problème persiste, consultez </translation>
    </message>
    <message>
        <source>our support site</source>
        <translation>notre site d&apos;assistance</translation>
    </message>
    <message>
        <source>Choose to restore the existing content and settings on your device, or reset your Corvantine to its </source>
        <translation>Choisissez de restaurer le contenu et les paramètres de votre appareil, ou de rétablir votre Corvantine à ses </translation>
    </message>
    <message>
        <source>factory settings</source>
        <translation>paramètres d&apos;usine</translation>
    </message>
    <message>
        <source>Trying to restore data. Do not exit the application or disconnect until the recovery process is complete.</source>
        <translation>Restauration des données en cours. Ne quittez pas l&apos;application et ne débranchez rien avant la fin de la récupération.</translation>
    </message>
    <message>
        <source>Your content and settings are being erased from your Corvantine. Do not exit the application or disconnect until the process is complete.</source>
        <translation>Votre contenu et vos paramètres sont en cours d&apos;effacement de votre Corvantine. Ne quittez pas l&apos;application et ne débranchez rien avant la fin de l&apos;opération.</translation>
    </message>
    <message>
        <source>Your digital paper screen may blink a few times. When the recovery is completed, the device will restart automatically.</source>
        <translation>L&apos;écran en papier numérique peut clignoter plusieurs fois. Une fois la récupération terminée, l&apos;appareil redémarrera automatiquement.</translation>
    </message>
    <message>
        <source>Restoring...</source>
        <translation>Restauration…</translation>
    </message>
    <message>
        <source>Resetting...</source>
        <translation>Réinitialisation…</translation>
    </message>
    <message>
        <source>Recovery is complete. You can now safely disconnect the USB-C cable and continue as you were.</source>
        <translation>La récupération est terminée. Vous pouvez maintenant débrancher le câble USB-C en toute sécurité et reprendre comme avant.</translation>
    </message>
    <message>
        <source>Factory reset complete. You can now safely disconnect the USB-C cable, and set up your device as new with a&amp;#xa0;Wi-Fi&amp;#xa0;connection.</source>
        <translation>Réinitialisation d&apos;usine terminée. Vous pouvez maintenant débrancher le câble USB-C en toute sécurité et configurer votre appareil comme neuf avec une connexion&amp;#xa0;Wi-Fi.</translation>
    </message>
    <message>
        <source>You can access your content by pairing with your Corvantine account.</source>
        <translation>Vous pouvez accéder à votre contenu en associant l&apos;appareil à votre compte Corvantine.</translation>
    </message>
    <message>
        <source>An error occurred in the recovery process. If your device hasn&apos;t restarted by itself, </source>
        <translation>Une erreur s&apos;est produite pendant la récupération. Si votre appareil n&apos;a pas redémarré tout seul, </translation>
    </message>
    <message>
        <source>hold the power button for up to 10 seconds, followed by a short-press.</source>
        <translation>maintenez le bouton d&apos;alimentation enfoncé jusqu&apos;à 10 secondes, puis appuyez brièvement.</translation>
    </message>
    <message>
        <source>If the problem persists, please contact us on </source>
        <translation>Si le problème persiste, contactez-nous sur </translation>
    </message>
    <message>
        <source>Restore data</source>
        <translation>Restaurer les données</translation>
    </message>
    <message>
        <source>Factory reset</source>
        <translation>Réinitialisation d&apos;usine</translation>
    </message>
    <message>
        <source>Last task completed: %1</source>
        <translation>Dernière étape terminée : %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>RecoverySettings</name>
    <message>
        <source>Recovery</source>
        <translation>Récupération</translation>
    </message>
    <message>
        <source>If your Corvantine is unresponsive you can reset the software by following these steps.
</source>
        <translation>Si votre Corvantine ne répond plus, vous pouvez réinitialiser le logiciel en suivant ces étapes.
</translation>
    </message>
    <message>
        <source>Make sure your computer has a stable network connection.</source>
        <translation>Assurez-vous que votre ordinateur dispose d&apos;une connexion réseau stable.</translation>
    </message>
    <message>
        <source>Connect your device to a computer with a USB-C cable.</source>
        <translation>Connectez votre appareil à un ordinateur avec un câble USB-C.</translation>
    </message>
    <message>
        <source>Hold the power button for 30 seconds, followed by a short press.</source>
        <translation>Maintenez le bouton d&apos;alimentation enfoncé pendant 30 secondes, puis appuyez brièvement.</translation>
    </message>
    <message>
        <source>Start recovery. It can take up to 20 minutes to complete.</source>
        <translation>Lancez la récupération. Elle peut prendre jusqu&apos;à 20 minutes.</translation>
    </message>
    <message>
        <source>Read more on </source>
        <translation>En savoir plus sur </translation>
    </message>
    <message>
        <source>our support site</source>
        <translation>notre site d&apos;assistance</translation>
    </message>
    <message>
        <source>Start recovery</source>
        <translation>Lancer la récupération</translation>
    </message>
</context>
<context>
    <name>Scene</name>
    <message>
        <source>Layer %1</source>
        <translation>Calque %1</translation>
    </message>
</context>
<context>
    <name>ScreenShare</name>
    <message>
        <source>Screen Share is connecting</source>
        <translation>Connexion du partage d&apos;écran</translation>
    </message>
</context>
<context>
    <name>ScreenShareSessions</name>
    <message>
        <source>Screen Share</source>
        <translation>Partage d&apos;écran</translation>
    </message>
    <message>
        <source>Your tablet wants to share its screen with this computer.</source>
        <translation>Votre tablette souhaite partager son écran avec cet ordinateur.</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Accepter</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>Refuser</translation>
    </message>
    <message>
        <source>Screen Share is no longer active</source>
        <translation>Le partage d&apos;écran n&apos;est plus actif</translation>
    </message>
    <message>
        <source>No active Screen Share sessions found</source>
        <translation>Aucune session de partage d&apos;écran active</translation>
    </message>
    <message>
        <source>Screen Share ended: the tablet stopped answering</source>
        <translation>Partage d&apos;écran terminé : la tablette ne répond plus</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
</context>
<context>
    <name>ShareNative</name>
    <message>
        <source>Unable to share the document</source>
        <translation>Impossible de partager le document</translation>
    </message>
    <message>
        <source>Only documents can be shared</source>
        <translation>Seuls les documents peuvent être partagés</translation>
    </message>
    <message>
        <source>Unable to share &quot;%1&quot;</source>
        <translation>Impossible de partager « %1 »</translation>
    </message>
</context>
<context>
    <name>SortOrderButton</name>
    <message>
        <source>Sort by</source>
        <translation>Trier par</translation>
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
    <name>SyncSettings</name>
    <message>
        <source>Sync</source>
        <translation>Synchronisation</translation>
    </message>
    <message>
        <source>Your documents did not sync. Check again once the problem is solved.</source>
        <translation>Vos documents n&apos;ont pas été synchronisés. Vérifiez à nouveau une fois le problème résolu.</translation>
    </message>
    <message>
        <source>Check that the documents on this computer are in sync with the cloud.</source>
        <translation>Vérifiez que les documents de cet ordinateur sont synchronisés avec le cloud.</translation>
    </message>
    <message>
        <source>Check sync</source>
        <translation>Vérifier la synchronisation</translation>
    </message>
</context>
<context>
    <name>SyncStatus</name>
    <message>
        <source>Syncing</source>
        <translation>Synchronisation</translation>
    </message>
    <message>
        <source>%1 (%2 of %3)</source>
        <translation>%1 (%2 sur %3)</translation>
    </message>
    <message>
        <source>There was an issue with your last sync</source>
        <translation>Un problème est survenu lors de votre dernière synchronisation</translation>
    </message>
</context>
<context>
    <name>TagPopup</name>
    <message>
        <source>New tag</source>
        <translation>Nouvelle étiquette</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
</context>
<context>
    <name>TagUtils</name>
    <message>
        <source>You can sort your pages after combination of tags. 
Select one that matches what you&apos;re looking for.</source>
        <translation>Vous pouvez trier vos pages selon une combinaison d&apos;étiquettes. 
Choisissez celle qui correspond à ce que vous cherchez.</translation>
    </message>
    <message>
        <source>You can tag pages, files, and folders to find them faster. All your tagged content will appear here so you can easily sort and filter notes and documents.</source>
        <translation>Vous pouvez étiqueter des pages, des fichiers et des dossiers pour les retrouver plus vite. Tout votre contenu étiqueté apparaîtra ici pour trier et filtrer facilement vos notes et documents.</translation>
    </message>
</context>
<context>
    <name>TagsView</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>All tags</source>
        <translation>Toutes les étiquettes</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tout</translation>
    </message>
    <message>
        <source>Pages (%0)</source>
        <translation>Pages (%0)</translation>
    </message>
    <message>
        <source>Documents (%0)</source>
        <translation>Documents (%0)</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Page %1</translation>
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
<context>
    <name>WhatsNewDialog</name>
    <message>
        <source>What&apos;s new</source>
        <translation>Nouveautés</translation>
    </message>
</context>
<context>
    <name>WhatsNewNotes</name>
    <message>
        <source>General improvements and bug fixes.</source>
        <translation>Améliorations générales et corrections de bugs.</translation>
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
        <translation>Impossible d&apos;ouvrir le document pendant son exportation</translation>
    </message>
    <message>
        <source>Update software to view</source>
        <translation>Mettez à jour le logiciel pour afficher</translation>
    </message>
    <message>
        <source>This document is not supported by your current software version.
Please check for updates</source>
        <translation>Ce document n&apos;est pas pris en charge par votre version actuelle du logiciel.
Veuillez rechercher des mises à jour</translation>
    </message>
    <message>
        <source>Unable to view</source>
        <translation>Affichage impossible</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>This document is protected by a password.</source>
        <translation>Ce document est protégé par un mot de passe.</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Se déconnecter</translation>
    </message>
    <message>
        <source>Logging out removes the library from this computer. Documents that are not synced are lost.</source>
        <translation>La déconnexion supprime la bibliothèque de cet ordinateur. Les documents non synchronisés seront perdus.</translation>
    </message>
    <message>
        <source>The library folder could not be removed: %1</source>
        <translation>Impossible de supprimer le dossier de la bibliothèque : %1</translation>
    </message>
    <message>
        <source>No cloud connection</source>
        <translation>Aucune connexion au cloud</translation>
    </message>
    <message>
        <source>The password is not correct. Try again.</source>
        <translation>Le mot de passe est incorrect. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>The clock of this computer is wrong. Set its date and time.</source>
        <translation>L’horloge de cet ordinateur est fausse. Réglez sa date et son heure.</translation>
    </message>
    <message>
        <source>Corvantine is kept up to date by your system&apos;s package manager.</source>
        <translation>Corvantine est tenu à jour par le gestionnaire de paquets de votre système.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::DocumentImporter</name>
    <message>
        <source>&quot;%1&quot; could not be imported: %2</source>
        <translation>« %1 » n&apos;a pas pu être importé : %2</translation>
    </message>
    <message>
        <source>there is not enough free space on this computer</source>
        <translation>l&apos;espace libre sur cet ordinateur est insuffisant</translation>
    </message>
    <message>
        <source>it is not a file on this computer</source>
        <translation>ce n&apos;est pas un fichier de cet ordinateur</translation>
    </message>
    <message>
        <source>the file is no longer there</source>
        <translation>le fichier n&apos;existe plus</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>ce n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>files of this type cannot be imported</source>
        <translation>les fichiers de ce type ne peuvent pas être importés</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>le fichier est vide</translation>
    </message>
    <message>
        <source>it is not a PDF file</source>
        <translation>ce n&apos;est pas un fichier PDF</translation>
    </message>
    <message>
        <source>it is not an EPUB book</source>
        <translation>ce n&apos;est pas un livre EPUB</translation>
    </message>
    <message>
        <source>it is not a document bundle</source>
        <translation>ce n&apos;est pas un paquet de document</translation>
    </message>
    <message>
        <source>the file is damaged or incomplete</source>
        <translation>le fichier est endommagé ou incomplet</translation>
    </message>
    <message>
        <source>a file inside it is too large</source>
        <translation>un fichier qu&apos;il contient est trop volumineux</translation>
    </message>
    <message>
        <source>it holds too many files</source>
        <translation>il contient trop de fichiers</translation>
    </message>
    <message>
        <source>its pages are too many or nested too deeply</source>
        <translation>ses pages sont trop nombreuses ou trop imbriquées</translation>
    </message>
    <message>
        <source>reading it took too long</source>
        <translation>sa lecture a pris trop de temps</translation>
    </message>
    <message>
        <source>it names files outside itself</source>
        <translation>il fait référence à des fichiers extérieurs</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation>le fichier n&apos;a pas pu être lu</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported without parts that lie outside it</source>
        <translation>« %1 » a été importé sans les éléments situés en dehors du fichier</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported without chapters that it names but does not hold</source>
        <translation>« %1 » a été importé sans les chapitres qu’il nomme mais ne contient pas</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds encrypted chapters that cannot be shown</source>
        <translation>« %1 » contient des chapitres chiffrés qui ne peuvent pas être affichés</translation>
    </message>
    <message>
        <source>its files are compressed in a way that EPUB books may not be</source>
        <translation>ses fichiers sont compressés d’une manière que les livres EPUB ne permettent pas</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported, but its fixed pages are shown as flowing text</source>
        <translation>« %1 » a été importé, mais ses pages fixes sont affichées en texte continu</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported, but its vertical text is shown horizontally</source>
        <translation>« %1 » a été importé, mais son texte vertical est affiché horizontalement</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::Library</name>
    <message>
        <source>Not enough free disk space to create a folder</source>
        <translation>Espace disque insuffisant pour créer un dossier</translation>
    </message>
    <message>
        <source>Meeting Notes</source>
        <translation>Notes de réunion</translation>
    </message>
    <message>
        <source>The changes to &quot;%1&quot; are saved</source>
        <translation>Les modifications de « %1 » sont enregistrées</translation>
    </message>
    <message>
        <source>Not enough free disk space: the last changes to &quot;%1&quot; are not saved yet. They are saved once there is room.</source>
        <translation>Espace disque insuffisant : les dernières modifications de « %1 » ne sont pas encore enregistrées. Elles le seront dès qu’il y aura de la place.</translation>
    </message>
    <message>
        <source>The library folder cannot be written: the last changes to &quot;%1&quot; are not saved yet. Make it writable again to save them.</source>
        <translation>Le dossier de la bibliothèque n’est pas accessible en écriture : les dernières modifications de « %1 » ne sont pas encore enregistrées. Rendez-le de nouveau accessible en écriture pour les enregistrer.</translation>
    </message>
    <message>
        <source>The library folder cannot be written, so the folder was not made. Make it writable again.</source>
        <translation>Le dossier de la bibliothèque n’est pas accessible en écriture : le dossier n’a pas été créé. Rendez-le de nouveau accessible en écriture.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::LibraryController</name>
    <message>
        <source>Not enough free disk space to create a notebook</source>
        <translation>Espace disque insuffisant pour créer un carnet</translation>
    </message>
    <message>
        <source>The library folder cannot be written, so the notebook was not made. Make it writable again.</source>
        <translation>Le dossier de la bibliothèque n’est pas accessible en écriture : le carnet n’a pas été créé. Rendez-le de nouveau accessible en écriture.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::TemplateSelectorModel</name>
    <message>
        <source>Default</source>
        <translation>Par défaut</translation>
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
        <translation>Autre (%1)</translation>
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
    <name>pefm::libs::syncinterface::Checker</name>
    <message>
        <source>There might be an issue with the date/time information on your device. Please check System time and try again</source>
        <translation>Il y a peut-être un problème avec la date ou l&apos;heure de votre appareil. Vérifiez l&apos;heure du système et réessayez</translation>
    </message>
    <message>
        <source>Unable to establish a secure connection to our servers. Please try again, or connect to a different network</source>
        <translation>Impossible d&apos;établir une connexion sécurisée avec nos serveurs. Réessayez ou connectez-vous à un autre réseau</translation>
    </message>
    <message>
        <source>There was an issue with your last sync</source>
        <translation>Un problème est survenu lors de votre dernière synchronisation</translation>
    </message>
    <message>
        <source>1 document on this computer differs from the cloud. Check again to sync it.</source>
        <translation>1 document de cet ordinateur diffère du cloud. Vérifiez à nouveau pour le synchroniser.</translation>
    </message>
    <message>
        <source>%1 documents on this computer differ from the cloud. Check again to sync them.</source>
        <translation>%1 documents de cet ordinateur diffèrent du cloud. Vérifiez à nouveau pour les synchroniser.</translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation> et %1 autres</translation>
    </message>
    <message>
        <source>%1 (%2 of %3)</source>
        <translation>%1 (%2 sur %3)</translation>
    </message>
    <message>
        <source>Checking internet connection...</source>
        <translation>Vérification de la connexion Internet…</translation>
    </message>
    <message>
        <source>You&apos;re connected to Wi-Fi, but not the internet.
Check your Wi-Fi settings and try again.</source>
        <translation>Vous êtes connecté au Wi-Fi, mais pas à Internet.
Vérifiez vos paramètres Wi-Fi et réessayez.</translation>
    </message>
    <message>
        <source>You&apos;re not connected to Wi-Fi</source>
        <translation>Vous n&apos;êtes pas connecté au Wi-Fi</translation>
    </message>
    <message>
        <source>You&apos;re not connected to the cloud. Check if your paper tablet is paired to a Corvantine account.</source>
        <translation>Vous n&apos;êtes pas connecté au cloud. Vérifiez que votre tablette papier est associée à un compte Corvantine.</translation>
    </message>
    <message>
        <source>Waiting for sync</source>
        <translation>En attente de synchronisation</translation>
    </message>
    <message>
        <source>Checking sync...</source>
        <translation>Vérification de la synchronisation…</translation>
    </message>
    <message>
        <source>No syncing errors found. If you still experience problems, try restarting your device.</source>
        <translation>Aucune erreur de synchronisation trouvée. Si les problèmes persistent, redémarrez votre appareil.</translation>
    </message>
    <message>
        <source>Not syncing.
Try restarting if the problem persists</source>
        <translation>Pas de synchronisation.
Redémarrez si le problème persiste</translation>
    </message>
    <message>
        <source>Unable to compare the documents on this computer with the cloud.</source>
        <translation>Impossible de comparer les documents de cet ordinateur avec le cloud.</translation>
    </message>
    <message>
        <source>Unable to connect to the Internet. 
Check your network settings and try again.</source>
        <translation>Impossible de se connecter à Internet. 
Vérifiez vos paramètres réseau et réessayez.</translation>
    </message>
    <message>
        <source>You&apos;re not connected to the cloud. Check if your app is paired to a Corvantine account.</source>
        <translation>Vous n&apos;êtes pas connecté au cloud. Vérifiez que votre application est associée à un compte Corvantine.</translation>
    </message>
    <message>
        <source>Unable to sync. 
Try restarting if the problem persists</source>
        <translation>Synchronisation impossible. 
Redémarrez si le problème persiste</translation>
    </message>
    <message>
        <source>Your content is not ready. 
Try restarting if the problem persists.</source>
        <translation>Votre contenu n&apos;est pas prêt. 
Redémarrez si le problème persiste.</translation>
    </message>
    <message>
        <source>The cloud has no room to store your documents.</source>
        <translation>Le cloud n&apos;a plus de place pour stocker vos documents.</translation>
    </message>
    <message>
        <source>The link to the cloud is slow: a large file is still on its way.</source>
        <translation>La connexion au cloud est lente : un gros fichier est encore en route.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was deleted on this computer, but another device changed it meanwhile: it is back, with those changes.</source>
        <translation>« %1 » a été supprimé sur cet ordinateur, mais un autre appareil l&apos;a modifié entre-temps : il est de retour, avec ces modifications.</translation>
    </message>
    <message>
        <source>Sync is stopped: the synchronizer on this computer runs as another user. Ask your administrator to end it.</source>
        <translation>La synchronisation est arrêtée : le synchroniseur de cet ordinateur s&apos;exécute sous un autre utilisateur. Demandez à votre administrateur de l&apos;arrêter.</translation>
    </message>
    <message>
        <source>Sync tries again by itself within a minute.</source>
        <translation>La synchronisation réessaie d&apos;elle-même dans la minute.</translation>
    </message>
    <message>
        <source>Sync tries again by itself within %1 minutes.</source>
        <translation>La synchronisation réessaie d&apos;elle-même d&apos;ici %1 minutes.</translation>
    </message>
    <message>
        <source>Unable to sync.</source>
        <translation>Synchronisation impossible.</translation>
    </message>
    <message>
        <source>The disk of this computer is full: documents from the cloud wait for room on it.</source>
        <translation>Le disque de cet ordinateur est plein : les documents du cloud attendent qu&apos;il y ait de la place.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::syncinterface::DocumentSyncInterfaceHelper</name>
    <message>
        <source>Unable to retrieve without Wi-Fi connection</source>
        <translation>Récupération impossible sans connexion Wi-Fi</translation>
    </message>
    <message>
        <source>Unable to archive/retrieve without Wi-Fi connection</source>
        <translation>Archivage/récupération impossible sans connexion Wi-Fi</translation>
    </message>
    <message>
        <source>Unable to archive without Wi-Fi connection</source>
        <translation>Archivage impossible sans connexion Wi-Fi</translation>
    </message>
</context>
<context>
    <name>qzsync</name>
    <message>
        <source>Unable to read library</source>
        <translation>Impossible de lire la bibliothèque</translation>
    </message>
</context>
<context>
    <name>qzsync::DownloadBlobJob</name>
    <message>
        <source>Unable to remove stale download</source>
        <translation>Impossible de supprimer un téléchargement périmé</translation>
    </message>
    <message>
        <source>File download was corrupted</source>
        <translation>Le téléchargement du fichier est corrompu</translation>
    </message>
    <message>
        <source>Cached download was corrupted</source>
        <translation>Le téléchargement en cache est corrompu</translation>
    </message>
    <message>
        <source>Failed validating hash</source>
        <translation>Échec de la validation de l&apos;empreinte</translation>
    </message>
</context>
<context>
    <name>qzsync::DownloadRootHashJob</name>
    <message>
        <source>Corrupt root hash</source>
        <translation>Empreinte racine corrompue</translation>
    </message>
</context>
<context>
    <name>qzsync::NetworkJob</name>
    <message>
        <source>Unable to sync. Update your software to version %1 or later.</source>
        <translation>Synchronisation impossible. Mettez à jour votre logiciel vers la version %1 ou ultérieure.</translation>
    </message>
    <message>
        <source>Unable to sync. Update your software.</source>
        <translation>Synchronisation impossible. Mettez à jour votre logiciel.</translation>
    </message>
</context>
<context>
    <name>qzsync::RequestServerRootHashAction</name>
    <message>
        <source>Corrupt root hash</source>
        <translation>Empreinte racine corrompue</translation>
    </message>
</context>
<context>
    <name>qzsync::TransfersAndRemovalAction</name>
    <message>
        <source>Unable to read library</source>
        <translation>Impossible de lire la bibliothèque</translation>
    </message>
</context>
<context>
    <name>qzsync::UploadBlobJob</name>
    <message>
        <source>Unable to open imported item</source>
        <translation>Impossible d&apos;ouvrir l&apos;élément importé</translation>
    </message>
    <message>
        <source>The file is too large for the cloud (%1)</source>
        <translation>Le fichier est trop volumineux pour le cloud (%1)</translation>
    </message>
    <message>
        <source>File upload was corrupted</source>
        <translation>Le téléversement du fichier est corrompu</translation>
    </message>
</context>
<context>
    <name>screenshare::ClientFacade</name>
    <message>
        <source>Canceled by app</source>
        <translation>Annulé par l&apos;application</translation>
    </message>
</context>
</TS>
