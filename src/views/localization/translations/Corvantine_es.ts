<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>Document</name>
    <message>
        <source>Downgrade of content detected</source>
        <translation>Se detectó una degradación del contenido</translation>
    </message>
    <message>
        <source>%1% read</source>
        <translation>%1 % leído</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Página %1 de %2</translation>
    </message>
    <message>
        <source>Password protected %1</source>
        <translation>%1 protegido con contraseña</translation>
    </message>
    <message>
        <source>Transferring</source>
        <translation>Transfiriendo</translation>
    </message>
    <message>
        <source>Unable to view document. File format is outdated.</source>
        <translation>No se puede ver el documento. El formato de archivo está obsoleto.</translation>
    </message>
    <message>
        <source>There&apos;s a mismatch in format versions. Try updating your software.</source>
        <translation>Las versiones de formato no coinciden. Prueba a actualizar el software.</translation>
    </message>
    <message>
        <source>Your PDF file seems to be missing. Try importing it again.</source>
        <translation>Parece que falta tu archivo PDF. Prueba a importarlo de nuevo.</translation>
    </message>
    <message>
        <source>Document is archived.</source>
        <translation>El documento está archivado.</translation>
    </message>
    <message>
        <source>Something seems to be wrong. Please try to restart.</source>
        <translation>Algo parece ir mal. Prueba a reiniciar.</translation>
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
        <translation>%1 - Página %2</translation>
    </message>
</context>
<context>
    <name>Entry</name>
    <message>
        <source>Entry has unresolved conflict</source>
        <translation>La entrada tiene un conflicto sin resolver</translation>
    </message>
</context>
<context>
    <name>FoldoutTags</name>
    <message>
        <source>Show less</source>
        <translation>Mostrar menos</translation>
    </message>
    <message>
        <source>Show all</source>
        <translation>Mostrar todo</translation>
    </message>
</context>
<context>
    <name>ImportProgress</name>
    <message numerus="yes">
        <source>Importing %n file(s)</source>
        <translation>
            <numerusform>Importando %n archivo</numerusform>
            <numerusform>Importando %n archivos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pefm::libs::localization::LanguageSettings</name>
    <message>
        <source>Other (%1)</source>
        <translation>Otro (%1)</translation>
    </message>
</context>
<context>
    <name>NamingHeader</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Listo</translation>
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
            <numerusform>%n página</numerusform>
            <numerusform>%n páginas</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>pefm::libs::settings::SettingsModel</name>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Wi-Fi</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>Cloud</source>
        <translation>Nube</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Seguridad</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Pantalla</translation>
    </message>
    <message>
        <source>Accessibility</source>
        <translation>Accesibilidad</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ayuda</translation>
    </message>
</context>
<context>
    <name>Strings</name>
    <message>
        <source>This feature is not available in retail mode.</source>
        <translation>Esta función no está disponible en el modo de demostración.</translation>
    </message>
</context>
<context>
    <name>SyncNotification</name>
    <message>
        <source>Syncing...</source>
        <translation>Sincronizando…</translation>
    </message>
    <message>
        <source>Sync complete</source>
        <translation>Sincronización completada</translation>
    </message>
</context>
<context>
    <name>Values</name>
    <message>
        <source>My files</source>
        <translation>Mis archivos</translation>
    </message>
    <message>
        <source>Notebooks</source>
        <translation>Cuadernos</translation>
    </message>
    <message>
        <source>Imported</source>
        <translation>Importados</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Carpetas</translation>
    </message>
    <message>
        <source>PDFs</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Ebooks</source>
        <translation>Libros electrónicos</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Etiquetas</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favoritos</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Papelera</translation>
    </message>
    <message>
        <source>No favorites yet</source>
        <translation>Aún no hay favoritos</translation>
    </message>
    <message>
        <source>No PDFs yet</source>
        <translation>Aún no hay PDF</translation>
    </message>
    <message>
        <source>No ebooks yet</source>
        <translation>Aún no hay libros electrónicos</translation>
    </message>
    <message>
        <source>Trash is empty</source>
        <translation>La papelera está vacía</translation>
    </message>
    <message>
        <source>Mark documents with a star to find them here.</source>
        <translation>Marca documentos con una estrella para encontrarlos aquí.</translation>
    </message>
    <message>
        <source>Imported PDF files show up here.</source>
        <translation>Los archivos PDF importados aparecen aquí.</translation>
    </message>
    <message>
        <source>Imported ebooks show up here.</source>
        <translation>Los libros electrónicos importados aparecen aquí.</translation>
    </message>
    <message>
        <source>Deleted files stay here until you empty the trash.</source>
        <translation>Los archivos eliminados se quedan aquí hasta que vacíes la papelera.</translation>
    </message>
</context>
</TS>
