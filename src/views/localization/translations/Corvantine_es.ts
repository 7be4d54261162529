<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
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
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Notebook</source>
        <translation>Cuaderno</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>Jotleafs</source>
        <translation>Jotleafs</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importar</translation>
    </message>
    <message>
        <source>Empty trash</source>
        <translation>Vaciar la papelera</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Etiquetar</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Cambiar nombre</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Remove from favorites</source>
        <translation>Quitar de favoritos</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Añadir a favoritos</translation>
    </message>
</context>
<context>
    <name>ActionManager</name>
    <message>
        <source>Create a new notebook</source>
        <translation>Crear un cuaderno</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Delete items permanently?</source>
        <translation>¿Eliminar los elementos definitivamente?</translation>
    </message>
    <message>
        <source>Delete item permanently?</source>
        <translation>¿Eliminar el elemento definitivamente?</translation>
    </message>
    <message>
        <source>Show normal</source>
        <translation>Vista normal</translation>
    </message>
    <message>
        <source>Show fullscreen</source>
        <translation>Pantalla completa</translation>
    </message>
    <message>
        <source>Empty trash?</source>
        <translation>¿Vaciar la papelera?</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cortar</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Mover</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Pegar</translation>
    </message>
    <message>
        <source>Paste without formatting</source>
        <translation>Pegar sin formato</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Deshacer</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Rehacer</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Título</translation>
    </message>
    <message>
        <source>Subheading</source>
        <translation>Subtítulo</translation>
    </message>
    <message>
        <source>Subheading 2</source>
        <translation>Subtítulo 2</translation>
    </message>
    <message>
        <source>Body text</source>
        <translation>Texto normal</translation>
    </message>
    <message>
        <source>Bullet points</source>
        <translation>Viñetas</translation>
    </message>
    <message>
        <source>Numbered list</source>
        <translation>Lista numerada</translation>
    </message>
    <message>
        <source>Checkboxes</source>
        <translation>Casillas de verificación</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Negrita</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Cursiva</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Acercar</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Alejar</translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation>Restablecer zoom</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>Exportar…</translation>
    </message>
    <message>
        <source>Export as qZ file</source>
        <translation>Exportar como archivo qZ</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importar</translation>
    </message>
    <message>
        <source>Create a new folder</source>
        <translation>Crear una carpeta</translation>
    </message>
    <message>
        <source>Add jotleafs</source>
        <translation>Añadir Jotleafs</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Seleccionar todo</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Etiquetar</translation>
    </message>
    <message>
        <source>Open in a new window</source>
        <translation>Abrir en otra ventana</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Añadir a favoritos</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Cambiar nombre</translation>
    </message>
    <message>
        <source>Fit to width</source>
        <translation>Ajustar al ancho</translation>
    </message>
    <message>
        <source>Fit to height</source>
        <translation>Ajustar al alto</translation>
    </message>
    <message>
        <source>Convert to text</source>
        <translation>Convertir en texto</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplicar</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>FAQ and support</source>
        <translation>FAQ y soporte</translation>
    </message>
    <message>
        <source>Join active Screen Share session</source>
        <translation>Unirse a la sesión activa de Compartir pantalla</translation>
    </message>
    <message>
        <source>Restart the tutorial</source>
        <translation>Reiniciar el tutorial</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>Cuenta</translation>
    </message>
    <message>
        <source>What&apos;s new</source>
        <translation>Novedades</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>Vaciar</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Compartir</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
</context>
<context>
    <name>ActionRow</name>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
</context>
<context>
    <name>AllTagsWindow</name>
    <message>
        <source>All tags</source>
        <translation>Todas las etiquetas</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Etiquetas</translation>
    </message>
</context>
<context>
    <name>AppStoresNudge</name>
    <message>
        <source>Get updates</source>
        <translation>Obtener actualizaciones</translation>
    </message>
    <message>
        <source>New versions of Corvantine come from your software store. Install them there to stay up to date.</source>
        <translation>Las nuevas versiones de Corvantine llegan desde tu tienda de software. Instálalas desde allí para mantenerte al día.</translation>
    </message>
</context>
<context>
    <name>ContentEntriesGridItem</name>
    <message>
        <source>1 item</source>
        <translation>1 elemento</translation>
    </message>
    <message>
        <source>%1 items</source>
        <translation>%1 elementos</translation>
    </message>
    <message>
        <source>Not syncing</source>
        <translation>Sin sincronizar</translation>
    </message>
</context>
<context>
    <name>ContentSearch</name>
    <message>
        <source>Search for an item</source>
        <translation>Buscar un elemento</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>Resultados de la búsqueda</translation>
    </message>
    <message>
        <source>Find what you&apos;re looking for</source>
        <translation>Encuentra lo que buscas</translation>
    </message>
    <message>
        <source>Please try again with different spelling, or try a new search.</source>
        <translation>Prueba con otra ortografía o haz una búsqueda nueva.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>ContextMenu</name>
    <message>
        <source>Document</source>
        <translation>Documento</translation>
    </message>
    <message>
        <source>Open in new window</source>
        <translation>Abrir en otra ventana</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>Remove from favorites</source>
        <translation>Quitar de favoritos</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Añadir a favoritos</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Cambiar nombre</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Cortar</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Etiquetar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
</context>
<context>
    <name>ConversionBar</name>
    <message>
        <source>Converting to text... %1%</source>
        <translation>Convirtiendo en texto… %1 %</translation>
    </message>
    <message>
        <source>Converted to text on page %1</source>
        <translation>Convertido en texto en la página %1</translation>
    </message>
    <message>
        <source>No text found to convert</source>
        <translation>No se encontró texto para convertir</translation>
    </message>
    <message>
        <source>Could not convert: no connection to the cloud. Try again later.</source>
        <translation>No se pudo convertir: no hay conexión con la nube. Inténtalo de nuevo más tarde.</translation>
    </message>
    <message>
        <source>Could not convert: sign in again and try once more.</source>
        <translation>No se pudo convertir: vuelve a iniciar sesión e inténtalo otra vez.</translation>
    </message>
    <message>
        <source>Could not convert: the recognition service failed. Try again later.</source>
        <translation>No se pudo convertir: el servicio de reconocimiento falló. Inténtalo de nuevo más tarde.</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Descartar</translation>
    </message>
</context>
<context>
    <name>DesktopMenuBar</name>
    <message>
        <source>Not signed in</source>
        <translation>Sin iniciar sesión</translation>
    </message>
    <message>
        <source>&amp;Document</source>
        <translation>&amp;Documento</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Editar</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ver</translation>
    </message>
    <message>
        <source>&amp;Account</source>
        <translation>&amp;Cuenta</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Ayuda</translation>
    </message>
</context>
<context>
    <name>DesktopSidebar</name>
    <message>
        <source>My files</source>
        <translation>Mis archivos</translation>
    </message>
    <message>
        <source>Notebooks</source>
        <translation>Cuadernos</translation>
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
        <source>Favorites</source>
        <translation>Favoritos</translation>
    </message>
    <message>
        <source>Tags</source>
        <translation>Etiquetas</translation>
    </message>
    <message>
        <source>Trash</source>
        <translation>Papelera</translation>
    </message>
</context>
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
        <translation>Jotleafs</translation>
    </message>
    <message>
        <source>Content file larger than %1 bytes</source>
        <translation>Archivo de contenido mayor de %1 bytes</translation>
    </message>
    <message>
        <source>Content file cannot be read</source>
        <translation>No se puede leer el archivo de contenido</translation>
    </message>
    <message>
        <source>Content file nested too deeply</source>
        <translation>Archivo de contenido con demasiados niveles anidados</translation>
    </message>
    <message>
        <source>Content file is not valid JSON: %1</source>
        <translation>El archivo de contenido no es JSON válido: %1</translation>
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
    <name>DocumentSearchBar</name>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>No results</source>
        <translation>Sin resultados</translation>
    </message>
    <message>
        <source>Previous result</source>
        <translation>Resultado anterior</translation>
    </message>
    <message>
        <source>Next result</source>
        <translation>Resultado siguiente</translation>
    </message>
</context>
<context>
    <name>DocumentView</name>
    <message>
        <source>The text size stays as it is: the drawings on this book would no longer be beside the text they were drawn on</source>
        <translation>El tamaño del texto se mantiene: los dibujos de este libro dejarían de estar junto al texto sobre el que se dibujaron</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Pen</source>
        <translation>Lápiz</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Seleccionar</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Contenido</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Páginas</translation>
    </message>
    <message>
        <source>Add page</source>
        <translation>Añadir página</translation>
    </message>
    <message>
        <source>of %1</source>
        <translation>de %1</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Page number</source>
        <translation>Número de página</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Página %1 de %2</translation>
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
        <translation>Se detectó una versión anterior</translation>
    </message>
    <message>
        <source>Some documents were changed by an older version of Corvantine. Update Corvantine on every computer you use to keep your documents complete.</source>
        <translation>Algunos documentos se modificaron con una versión anterior de Corvantine. Actualiza Corvantine en todos los ordenadores que uses para que tus documentos sigan completos.</translation>
    </message>
</context>
<context>
    <name>EPubContainer</name>
    <message>
        <source>Table of contents</source>
        <translation>Índice</translation>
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
    <name>EntryGridView</name>
    <message>
        <source>Library</source>
        <translation>Biblioteca</translation>
    </message>
</context>
<context>
    <name>EntryListView</name>
    <message>
        <source>Library</source>
        <translation>Biblioteca</translation>
    </message>
</context>
<context>
    <name>EntryStatusItem</name>
    <message>
        <source>Export is being canceled</source>
        <translation>Cancelando la exportación</translation>
    </message>
</context>
<context>
    <name>ExportDialog</name>
    <message>
        <source>Export %1 documents</source>
        <translation>Exportar %1 documentos</translation>
    </message>
    <message>
        <source>Export document</source>
        <translation>Exportar documento</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Formato</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Elegir…</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>PNG images</source>
        <translation>Imágenes PNG</translation>
    </message>
    <message>
        <source>SVG images</source>
        <translation>Imágenes SVG</translation>
    </message>
    <message>
        <source>HTML</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>qZ file</source>
        <translation>Archivo qZ</translation>
    </message>
</context>
<context>
    <name>ExportTask</name>
    <message>
        <source>Unable to export %1 as PDF</source>
        <translation>No se puede exportar %1 como PDF</translation>
    </message>
    <message>
        <source>Unable to export %1 as PNG</source>
        <translation>No se puede exportar %1 como PNG</translation>
    </message>
    <message>
        <source>Unable to export %1 as SVG</source>
        <translation>No se puede exportar %1 como SVG</translation>
    </message>
    <message>
        <source>Failed to export %1 as HTML</source>
        <translation>No se pudo exportar %1 como HTML</translation>
    </message>
    <message>
        <source>&apos;%1&apos; has no text to export as HTML</source>
        <translation>«%1» no tiene texto que exportar como HTML</translation>
    </message>
    <message>
        <source>Unable to export %1 as Bundle</source>
        <translation>No se puede exportar %1 como paquete</translation>
    </message>
    <message>
        <source>Unable to export document</source>
        <translation>No se puede exportar el documento</translation>
    </message>
    <message>
        <source>Unable to create &apos;%1&apos;</source>
        <translation>No se puede crear «%1»</translation>
    </message>
    <message>
        <source>Finished exporting &apos;%1&apos; to &apos;%2&apos;</source>
        <translation>«%1» se exportó a «%2»</translation>
    </message>
    <message>
        <source>Unable to export &apos;%1&apos;</source>
        <translation>No se puede exportar «%1»</translation>
    </message>
    <message>
        <source>Unable to export %1: it needs its password. Open it with its password, then export it again.</source>
        <translation>No se puede exportar %1: necesita su contraseña. Ábrelo con su contraseña y vuelve a exportarlo.</translation>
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
    <name>ImportDialog</name>
    <message>
        <source>There is no file or folder at &apos;%1&apos;</source>
        <translation>No hay ningún archivo ni carpeta en «%1»</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importar</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Subir</translation>
    </message>
    <message>
        <source>Path of a file or folder</source>
        <translation>Ruta de un archivo o carpeta</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Archivos</translation>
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
    <name>LibraryController</name>
    <message>
        <source>%1 copy</source>
        <translation>%1 copia</translation>
    </message>
</context>
<context>
    <name>LibraryHelpers</name>
    <message numerus="yes">
        <source>%n item(s) were deleted</source>
        <translation>
            <numerusform>Se eliminó %n elemento</numerusform>
            <numerusform>Se eliminaron %n elementos</numerusform>
        </translation>
    </message>
    <message>
        <source>&quot;%1&quot; was moved to Trash</source>
        <translation>«%1» se movió a la papelera</translation>
    </message>
    <message>
        <source>%1 items were moved to Trash</source>
        <translation>%1 elementos se movieron a la papelera</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was restored to My files</source>
        <translation>«%1» se restauró en Mis archivos</translation>
    </message>
    <message>
        <source>%1 items were restored to My files</source>
        <translation>%1 elementos se restauraron en Mis archivos</translation>
    </message>
    <message>
        <source>Can&apos;t move &quot;%1&quot; into itself</source>
        <translation>No se puede mover «%1» dentro de sí mismo</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>Unable to add page while file is being exported</source>
        <translation>No se puede añadir una página mientras se exporta el archivo</translation>
    </message>
    <message>
        <source>Unable to add page while file is being downloaded</source>
        <translation>No se puede añadir una página mientras se descarga el archivo</translation>
    </message>
</context>
<context>
    <name>LoginWizard</name>
    <message>
        <source>This computer is already connected to an account.</source>
        <translation>Este ordenador ya está conectado a una cuenta.</translation>
    </message>
    <message>
        <source>The code is not valid. Get a new code and try again.</source>
        <translation>El código no es válido. Obtén un código nuevo e inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>The cloud&apos;s certificate could not be checked. Check the date and time of this computer.</source>
        <translation>No se pudo comprobar el certificado de la nube. Comprueba la fecha y la hora de este ordenador.</translation>
    </message>
    <message>
        <source>A secure connection to the cloud could not be made.</source>
        <translation>No se pudo establecer una conexión segura con la nube.</translation>
    </message>
    <message>
        <source>The cloud could not be reached. Check your internet connection.</source>
        <translation>No se pudo acceder a la nube. Comprueba tu conexión a Internet.</translation>
    </message>
    <message>
        <source>Connecting failed: %1</source>
        <translation>Error al conectar: %1</translation>
    </message>
    <message>
        <source>Connecting failed.</source>
        <translation>Error al conectar.</translation>
    </message>
    <message>
        <source>Connect to your account</source>
        <translation>Conéctate a tu cuenta</translation>
    </message>
    <message>
        <source>Sign in on the account&apos;s web page, get a one-time code for this computer and enter it below.</source>
        <translation>Inicia sesión en la página web de la cuenta, obtén un código de un solo uso para este ordenador e introdúcelo abajo.</translation>
    </message>
    <message>
        <source>One-time code</source>
        <translation>Código de un solo uso</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Conectando…</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Conectar</translation>
    </message>
</context>
<context>
    <name>NamingDialog</name>
    <message>
        <source>Folder</source>
        <translation>Carpeta</translation>
    </message>
    <message>
        <source>Notebook</source>
        <translation>Cuaderno</translation>
    </message>
    <message>
        <source>Create a new folder</source>
        <translation>Crear una carpeta</translation>
    </message>
    <message>
        <source>Create a new notebook</source>
        <translation>Crear un cuaderno</translation>
    </message>
    <message>
        <source>Folder name</source>
        <translation>Nombre de la carpeta</translation>
    </message>
    <message>
        <source>Notebook name</source>
        <translation>Nombre del cuaderno</translation>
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
    <name>Navigator</name>
    <message>
        <source>Tag</source>
        <translation>Etiquetar</translation>
    </message>
    <message>
        <source>Delete items permanently?</source>
        <translation>¿Eliminar los elementos definitivamente?</translation>
    </message>
    <message>
        <source>Delete item permanently?</source>
        <translation>¿Eliminar el elemento definitivamente?</translation>
    </message>
    <message>
        <source>The items will be deleted permanently across all your synced devices.</source>
        <translation>Los elementos se eliminarán definitivamente en todos tus dispositivos sincronizados.</translation>
    </message>
    <message>
        <source>The item will be deleted permanently across all your synced devices.</source>
        <translation>El elemento se eliminará definitivamente en todos tus dispositivos sincronizados.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
</context>
<context>
    <name>NavigatorSelection</name>
    <message>
        <source>My files</source>
        <translation>Mis archivos</translation>
    </message>
    <message>
        <source>Can&apos;t move &quot;%1&quot; into itself</source>
        <translation>No se puede mover «%1» dentro de sí mismo</translation>
    </message>
    <message>
        <source>Enter password to share
%1</source>
        <translation>Introduce la contraseña para compartir
%1</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Compartir</translation>
    </message>
</context>
<context>
    <name>NavigatorValues</name>
    <message>
        <source>Favorites</source>
        <translation>Favoritos</translation>
    </message>
    <message>
        <source>My files</source>
        <translation>Mis archivos</translation>
    </message>
    <message>
        <source>Notebooks</source>
        <translation>Cuadernos</translation>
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
        <source>Trash</source>
        <translation>Papelera</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Carpetas</translation>
    </message>
    <message>
        <source>Collect your best content</source>
        <translation>Reúne tu mejor contenido</translation>
    </message>
    <message>
        <source>Create a reading list</source>
        <translation>Crea una lista de lectura</translation>
    </message>
    <message>
        <source>Upload your library</source>
        <translation>Sube tu biblioteca</translation>
    </message>
    <message>
        <source>Clear out the clutter</source>
        <translation>Pon orden</translation>
    </message>
    <message>
        <source>Any document, folder, book or jotleaf page can be made a favorite.
Your favorites will appear right here.</source>
        <translation>Cualquier documento, carpeta, libro o página Jotleaf puede añadirse a favoritos.
Tus favoritos aparecerán aquí.</translation>
    </message>
    <message>
        <source>Drag and drop PDF files from your desktop to add some documents.</source>
        <translation>Arrastra y suelta archivos PDF desde tu escritorio para añadir documentos.</translation>
    </message>
    <message>
        <source>Drag and drop EPUB files from your desktop to add some ebooks.</source>
        <translation>Arrastra y suelta archivos EPUB desde tu escritorio para añadir libros electrónicos.</translation>
    </message>
    <message>
        <source>Items you delete from My files and folders will appear here. You can restore or permanently delete them.</source>
        <translation>Los elementos que elimines de Mis archivos y de las carpetas aparecerán aquí. Puedes restaurarlos o eliminarlos definitivamente.</translation>
    </message>
    <message>
        <source>Page count</source>
        <translation>Número de páginas</translation>
    </message>
    <message>
        <source>Alphabetical (A-Z)</source>
        <translation>Alfabético (A-Z)</translation>
    </message>
    <message>
        <source>Last opened</source>
        <translation>Última apertura</translation>
    </message>
    <message>
        <source>File size</source>
        <translation>Tamaño del archivo</translation>
    </message>
    <message>
        <source>Date created</source>
        <translation>Fecha de creación</translation>
    </message>
    <message>
        <source>Date removed</source>
        <translation>Fecha de eliminación</translation>
    </message>
    <message>
        <source>Last modified</source>
        <translation>Última modificación</translation>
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
        <translation>Reinicia tu Corvantine o ponte en contacto con el soporte si el problema continúa</translation>
    </message>
    <message>
        <source>Try restarting your application or contact support if the problem persists</source>
        <translation>Reinicia la aplicación o ponte en contacto con el soporte si el problema continúa</translation>
    </message>
    <message>
        <source>Unable to view page. Low on memory.</source>
        <translation>No se puede ver la página. Queda poca memoria.</translation>
    </message>
    <message>
        <source>Unable to view page</source>
        <translation>No se puede ver la página</translation>
    </message>
    <message>
        <source>Stroke limit reached</source>
        <translation>Se alcanzó el límite de trazos</translation>
    </message>
    <message>
        <source>Unable to save page</source>
        <translation>No se puede guardar la página</translation>
    </message>
    <message>
        <source>Document is being synced</source>
        <translation>El documento se está sincronizando</translation>
    </message>
    <message>
        <source>Update software to view</source>
        <translation>Actualiza el software para verlo</translation>
    </message>
    <message>
        <source>Please start a new page or erase something to make further changes</source>
        <translation>Empieza una página nueva o borra algo para seguir haciendo cambios</translation>
    </message>
    <message>
        <source>Please close and try again later</source>
        <translation>Cierra y vuelve a intentarlo más tarde</translation>
    </message>
    <message>
        <source>This document is not supported by your current software version.
Please check for updates</source>
        <translation>Este documento no es compatible con tu versión actual del software.
Busca actualizaciones</translation>
    </message>
    <message>
        <source>Diagnostic information:</source>
        <translation>Información de diagnóstico:</translation>
    </message>
</context>
<context>
    <name>PageGrid</name>
    <message>
        <source>Add page</source>
        <translation>Añadir página</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Página %1</translation>
    </message>
    <message>
        <source>Shown</source>
        <translation>Mostrada</translation>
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
    <name>PageThumbnail</name>
    <message>
        <source>Update software to view</source>
        <translation>Actualiza el software para verlo</translation>
    </message>
    <message>
        <source>Unable to view</source>
        <translation>No se puede ver</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
</context>
<context>
    <name>PathItem</name>
    <message>
        <source>Unable to move document from a filtered view</source>
        <translation>No se puede mover el documento desde una vista filtrada</translation>
    </message>
</context>
<context>
    <name>PdfRenderer</name>
    <message>
        <source>This page is too complex to show</source>
        <translation>Esta página es demasiado compleja para mostrarla</translation>
    </message>
    <message>
        <source>This picture is too large to show</source>
        <translation>Esta imagen es demasiado grande para mostrarla</translation>
    </message>
</context>
<context>
    <name>PlatformHelpers</name>
    <message>
        <source>&apos;%1&apos; is not a local file.</source>
        <translation>«%1» no es un archivo local.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a document.</source>
        <translation>«%1» no es un documento.</translation>
    </message>
    <message>
        <source>Unable to create &apos;%1&apos;</source>
        <translation>No se puede crear «%1»</translation>
    </message>
    <message>
        <source>Licences of the open-source components</source>
        <translation>Licencias de los componentes de código abierto</translation>
    </message>
    <message>
        <source>Corvantine is built on open-source software: Qt 6 (LGPL-3), fmt, GSL, nghttp2 (MIT), Boost (Boost Software License), OpenSSL 3 (Apache-2.0), libcurl (curl licence), zlib (zlib licence), libzip and QtKeychain (BSD-3-Clause) and MuPDF (AGPL-3), and draws with the fonts Lato, Liberation, EB Garamond and Font Awesome (SIL Open Font License 1.1). Their copyright notices and licence texts follow.</source>
        <translation>Corvantine se basa en software de código abierto: Qt 6 (LGPL-3), fmt, GSL, nghttp2 (MIT), Boost (Boost Software License), OpenSSL 3 (Apache-2.0), libcurl (licencia curl), zlib (licencia zlib), libzip y QtKeychain (BSD-3-Clause) y MuPDF (AGPL-3), y dibuja con las fuentes Lato, Liberation, EB Garamond y Font Awesome (SIL Open Font License 1.1). A continuación figuran sus avisos de derechos de autor y sus textos de licencia.</translation>
    </message>
    <message>
        <source>(full text below)</source>
        <translation>(texto completo más abajo)</translation>
    </message>
    <message>
        <source>(the page sans font)</source>
        <translation>(la fuente sin serifa de las páginas)</translation>
    </message>
    <message>
        <source>(the page serif font)</source>
        <translation>(la fuente con serifa de las páginas)</translation>
    </message>
    <message>
        <source>(the icon font)</source>
        <translation>(la fuente de iconos)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Syncing (throttled)</source>
        <translation>Sincronizando (limitado)</translation>
    </message>
    <message>
        <source>Syncing</source>
        <translation>Sincronizando</translation>
    </message>
</context>
<context>
    <name>RecoveryPopup</name>
    <message>
        <source>Check your connection</source>
        <translation>Comprueba tu conexión</translation>
    </message>
    <message>
        <source>Restore or reset</source>
        <translation>Restaurar o restablecer</translation>
    </message>
    <message>
        <source>Recovery in progress</source>
        <translation>Recuperación en curso</translation>
    </message>
    <message>
        <source>Factory reset in progress</source>
        <translation>Restablecimiento de fábrica en curso</translation>
    </message>
    <message>
        <source>Your Corvantine is recovered</source>
        <translation>Tu Corvantine se ha recuperado</translation>
    </message>
    <message>
        <source>Your Corvantine is reset</source>
        <translation>Tu Corvantine se ha restablecido</translation>
    </message>
    <message>
        <source>Recovery was unsuccessful</source>
        <translation>La recuperación no se completó</translation>
    </message>
    <message>
        <source>Connect your Corvantine to this computer with a USB-C cable and make sure you have a network connection. Hold the power button for 30 seconds, followed by a short-press.</source>
        <translation>Conecta tu Corvantine a este ordenador con un cable USB-C y asegúrate de tener conexión a la red. Mantén pulsado el botón de encendido durante 30 segundos y, después, púlsalo brevemente.</translation>
    </message>
    <message>
        <source>If the problem persists please read more on </source>
        <translation>Si el problema continúa, lee más en </translation>
    </message>
    <message>
        <source>our support site</source>
        <translation>nuestro sitio de soporte</translation>
    </message>
    <message>
        <source>Choose to restore the existing content and settings on your device, or reset your Corvantine to its </source>
        <translation>Elige restaurar el contenido y los ajustes de tu dispositivo o devolver tu Corvantine a los </translation>
    </message>
    <message>
        <source>factory settings</source>
        <translation>ajustes de fábrica</translation>
    </message>
    <message>
        <source>Trying to restore data. Do not exit the application or disconnect until the recovery process is complete.</source>
        <translation>Intentando restaurar los datos. No salgas de la aplicación ni desconectes nada hasta que termine la recuperación.</translation>
    </message>
    <message>
        <source>Your content and settings are being erased from your Corvantine. Do not exit the application or disconnect until the process is complete.</source>
        <translation>Se están borrando tu contenido y tus ajustes del Corvantine. No salgas de la aplicación ni desconectes nada hasta que termine el proceso.</translation>
    </message>
    <message>
        <source>Your digital paper screen may blink a few times. When the recovery is completed, the device will restart automatically.</source>
        <translation>La pantalla de papel digital puede parpadear varias veces. Cuando termine la recuperación, el dispositivo se reiniciará automáticamente.</translation>
    </message>
    <message>
        <source>Restoring...</source>
        <translation>Restaurando…</translation>
    </message>
    <message>
        <source>Resetting...</source>
        <translation>Restableciendo…</translation>
    </message>
    <message>
        <source>Recovery is complete. You can now safely disconnect the USB-C cable and continue as you were.</source>
        <translation>La recuperación ha terminado. Ya puedes desconectar el cable USB-C con seguridad y seguir como antes.</translation>
    </message>
    <message>
        <source>Factory reset complete. You can now safely disconnect the USB-C cable, and set up your device as new with a&amp;#xa0;Wi-Fi&amp;#xa0;connection.</source>
        <translation>Restablecimiento de fábrica completado. Ya puedes desconectar el cable USB-C con seguridad y configurar tu dispositivo como nuevo con una conexión&amp;#xa0;Wi-Fi.</translation>
    </message>
    <message>
        <source>You can access your content by pairing with your Corvantine account.</source>
        <translation>Puedes acceder a tu contenido vinculando el dispositivo con tu cuenta de Corvantine.</translation>
    </message>
    <message>
        <source>An error occurred in the recovery process. If your device hasn&apos;t restarted by itself, </source>
        <translation>Se produjo un error durante la recuperación. Si tu dispositivo no se ha reiniciado solo, </translation>
    </message>
    <message>
        <source>hold the power button for up to 10 seconds, followed by a short-press.</source>
        <translation>mantén pulsado el botón de encendido hasta 10 segundos y, después, púlsalo brevemente.</translation>
    </message>
    <message>
        <source>If the problem persists, please contact us on </source>
        <translation>Si el problema continúa, ponte en contacto con nosotros en </translation>
    </message>
    <message>
        <source>Restore data</source>
        <translation>Restaurar datos</translation>
    </message>
    <message>
        <source>Factory reset</source>
        <translation>Restablecimiento de fábrica</translation>
    </message>
    <message>
        <source>Last task completed: %1</source>
        <translation>Último paso completado: %1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>RecoverySettings</name>
    <message>
        <source>Recovery</source>
        <translation>Recuperación</translation>
    </message>
    <message>
        <source>If your Corvantine is unresponsive you can reset the software by following these steps.
</source>
        <translation>Si tu Corvantine no responde, puedes restablecer el software siguiendo estos pasos.
</translation>
    </message>
    <message>
        <source>Make sure your computer has a stable network connection.</source>
        <translation>Asegúrate de que tu ordenador tenga una conexión de red estable.</translation>
    </message>
    <message>
        <source>Connect your device to a computer with a USB-C cable.</source>
        <translation>Conecta tu dispositivo a un ordenador con un cable USB-C.</translation>
    </message>
    <message>
        <source>Hold the power button for 30 seconds, followed by a short press.</source>
        <translation>Mantén pulsado el botón de encendido durante 30 segundos y, después, púlsalo brevemente.</translation>
    </message>
    <message>
        <source>Start recovery. It can take up to 20 minutes to complete.</source>
        <translation>Inicia la recuperación. Puede tardar hasta 20 minutos.</translation>
    </message>
    <message>
        <source>Read more on </source>
        <translation>Más información en </translation>
    </message>
    <message>
        <source>our support site</source>
        <translation>nuestro sitio de soporte</translation>
    </message>
    <message>
        <source>Start recovery</source>
        <translation>Iniciar recuperación</translation>
    </message>
</context>
<context>
    <name>Scene</name>
    <message>
        <source>Layer %1</source>
        <translation>Capa %1</translation>
    </message>
</context>
<context>
    <name>ScreenShare</name>
    <message>
        <source>Screen Share is connecting</source>
        <translation>Conectando Compartir pantalla</translation>
    </message>
</context>
<context>
    <name>ScreenShareSessions</name>
    <message>
        <source>Screen Share</source>
        <translation>Compartir pantalla</translation>
    </message>
    <message>
        <source>Your tablet wants to share its screen with this computer.</source>
        <translation>Tu tableta quiere compartir su pantalla con este ordenador.</translation>
    </message>
    <message>
        <source>Accept</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Reject</source>
        <translation>Rechazar</translation>
    </message>
    <message>
        <source>Screen Share is no longer active</source>
        <translation>Compartir pantalla ya no está activo</translation>
    </message>
    <message>
        <source>No active Screen Share sessions found</source>
        <translation>No se encontraron sesiones activas de Compartir pantalla</translation>
    </message>
    <message>
        <source>Screen Share ended: the tablet stopped answering</source>
        <translation>Compartir pantalla terminó: la tableta dejó de responder</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
</context>
<context>
    <name>ShareNative</name>
    <message>
        <source>Unable to share the document</source>
        <translation>No se puede compartir el documento</translation>
    </message>
    <message>
        <source>Only documents can be shared</source>
        <translation>Solo se pueden compartir documentos</translation>
    </message>
    <message>
        <source>Unable to share &quot;%1&quot;</source>
        <translation>No se puede compartir «%1»</translation>
    </message>
</context>
<context>
    <name>SortOrderButton</name>
    <message>
        <source>Sort by</source>
        <translation>Ordenar por</translation>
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
    <name>SyncSettings</name>
    <message>
        <source>Sync</source>
        <translation>Sincronización</translation>
    </message>
    <message>
        <source>Your documents did not sync. Check again once the problem is solved.</source>
        <translation>Tus documentos no se sincronizaron. Vuelve a comprobarlo cuando se haya resuelto el problema.</translation>
    </message>
    <message>
        <source>Check that the documents on this computer are in sync with the cloud.</source>
        <translation>Comprueba que los documentos de este ordenador están sincronizados con la nube.</translation>
    </message>
    <message>
        <source>Check sync</source>
        <translation>Comprobar sincronización</translation>
    </message>
</context>
<context>
    <name>SyncStatus</name>
    <message>
        <source>Syncing</source>
        <translation>Sincronizando</translation>
    </message>
    <message>
        <source>%1 (%2 of %3)</source>
        <translation>%1 (%2 de %3)</translation>
    </message>
    <message>
        <source>There was an issue with your last sync</source>
        <translation>Hubo un problema con tu última sincronización</translation>
    </message>
</context>
<context>
    <name>TagPopup</name>
    <message>
        <source>New tag</source>
        <translation>Nueva etiqueta</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Añadir</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Listo</translation>
    </message>
</context>
<context>
    <name>TagUtils</name>
    <message>
        <source>You can sort your pages after combination of tags. 
Select one that matches what you&apos;re looking for.</source>
        <translation>Puedes ordenar tus páginas según combinaciones de etiquetas. 
Elige la que coincida con lo que buscas.</translation>
    </message>
    <message>
        <source>You can tag pages, files, and folders to find them faster. All your tagged content will appear here so you can easily sort and filter notes and documents.</source>
        <translation>Puedes etiquetar páginas, archivos y carpetas para encontrarlos más rápido. Todo tu contenido etiquetado aparecerá aquí para que puedas ordenar y filtrar fácilmente notas y documentos.</translation>
    </message>
</context>
<context>
    <name>TagsView</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>All tags</source>
        <translation>Todas las etiquetas</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todo</translation>
    </message>
    <message>
        <source>Pages (%0)</source>
        <translation>Páginas (%0)</translation>
    </message>
    <message>
        <source>Documents (%0)</source>
        <translation>Documentos (%0)</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Página %1</translation>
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
<context>
    <name>WhatsNewDialog</name>
    <message>
        <source>What&apos;s new</source>
        <translation>Novedades</translation>
    </message>
</context>
<context>
    <name>WhatsNewNotes</name>
    <message>
        <source>General improvements and bug fixes.</source>
        <translation>Mejoras generales y corrección de errores.</translation>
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
        <translation>No se puede abrir el documento mientras se exporta</translation>
    </message>
    <message>
        <source>Update software to view</source>
        <translation>Actualiza el software para verlo</translation>
    </message>
    <message>
        <source>This document is not supported by your current software version.
Please check for updates</source>
        <translation>Este documento no es compatible con tu versión actual del software.
Busca actualizaciones</translation>
    </message>
    <message>
        <source>Unable to view</source>
        <translation>No se puede ver</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>This document is protected by a password.</source>
        <translation>Este documento está protegido con contraseña.</translation>
    </message>
    <message>
        <source>Log out</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Logging out removes the library from this computer. Documents that are not synced are lost.</source>
        <translation>Al cerrar sesión, la biblioteca se elimina de este ordenador. Los documentos que no estén sincronizados se perderán.</translation>
    </message>
    <message>
        <source>The library folder could not be removed: %1</source>
        <translation>No se pudo eliminar la carpeta de la biblioteca: %1</translation>
    </message>
    <message>
        <source>No cloud connection</source>
        <translation>Sin conexión con la nube</translation>
    </message>
    <message>
        <source>The password is not correct. Try again.</source>
        <translation>La contraseña no es correcta. Inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>The clock of this computer is wrong. Set its date and time.</source>
        <translation>El reloj de este ordenador no es correcto. Ajusta su fecha y hora.</translation>
    </message>
    <message>
        <source>Corvantine is kept up to date by your system&apos;s package manager.</source>
        <translation>El gestor de paquetes de tu sistema mantiene Corvantine actualizado.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::DocumentImporter</name>
    <message>
        <source>&quot;%1&quot; could not be imported: %2</source>
        <translation>No se pudo importar «%1»: %2</translation>
    </message>
    <message>
        <source>there is not enough free space on this computer</source>
        <translation>no hay suficiente espacio libre en este ordenador</translation>
    </message>
    <message>
        <source>it is not a file on this computer</source>
        <translation>no es un archivo de este ordenador</translation>
    </message>
    <message>
        <source>the file is no longer there</source>
        <translation>el archivo ya no está</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>no es un archivo normal</translation>
    </message>
    <message>
        <source>files of this type cannot be imported</source>
        <translation>los archivos de este tipo no se pueden importar</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>el archivo está vacío</translation>
    </message>
    <message>
        <source>it is not a PDF file</source>
        <translation>no es un archivo PDF</translation>
    </message>
    <message>
        <source>it is not an EPUB book</source>
        <translation>no es un libro EPUB</translation>
    </message>
    <message>
        <source>it is not a document bundle</source>
        <translation>no es un paquete de documento</translation>
    </message>
    <message>
        <source>the file is damaged or incomplete</source>
        <translation>el archivo está dañado o incompleto</translation>
    </message>
    <message>
        <source>a file inside it is too large</source>
        <translation>un archivo que contiene es demasiado grande</translation>
    </message>
    <message>
        <source>it holds too many files</source>
        <translation>contiene demasiados archivos</translation>
    </message>
    <message>
        <source>its pages are too many or nested too deeply</source>
        <translation>tiene demasiadas páginas o están demasiado anidadas</translation>
    </message>
    <message>
        <source>reading it took too long</source>
        <translation>leerlo tardó demasiado</translation>
    </message>
    <message>
        <source>it names files outside itself</source>
        <translation>hace referencia a archivos externos</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation>no se pudo leer el archivo</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported without parts that lie outside it</source>
        <translation>«%1» se importó sin las partes que están fuera del archivo</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported without chapters that it names but does not hold</source>
        <translation>«%1» se importó sin capítulos que nombra pero no contiene</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds encrypted chapters that cannot be shown</source>
        <translation>«%1» contiene capítulos cifrados que no se pueden mostrar</translation>
    </message>
    <message>
        <source>its files are compressed in a way that EPUB books may not be</source>
        <translation>sus archivos están comprimidos de una forma que los libros EPUB no admiten</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported, but its fixed pages are shown as flowing text</source>
        <translation>«%1» se ha importado, pero sus páginas fijas se muestran como texto continuo</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported, but its vertical text is shown horizontally</source>
        <translation>«%1» se ha importado, pero su texto vertical se muestra en horizontal</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::Library</name>
    <message>
        <source>Not enough free disk space to create a folder</source>
        <translation>No hay suficiente espacio libre en el disco para crear una carpeta</translation>
    </message>
    <message>
        <source>Meeting Notes</source>
        <translation>Notas de reuniones</translation>
    </message>
    <message>
        <source>The changes to &quot;%1&quot; are saved</source>
        <translation>Los cambios de «%1» se han guardado</translation>
    </message>
    <message>
        <source>Not enough free disk space: the last changes to &quot;%1&quot; are not saved yet. They are saved once there is room.</source>
        <translation>No hay suficiente espacio libre en el disco: los últimos cambios de «%1» aún no se han guardado. Se guardarán en cuanto haya espacio.</translation>
    </message>
    <message>
        <source>The library folder cannot be written: the last changes to &quot;%1&quot; are not saved yet. Make it writable again to save them.</source>
        <translation>No se puede escribir en la carpeta de la biblioteca: los últimos cambios de «%1» aún no se han guardado. Vuelve a hacerla escribible para guardarlos.</translation>
    </message>
    <message>
        <source>The library folder cannot be written, so the folder was not made. Make it writable again.</source>
        <translation>No se puede escribir en la carpeta de la biblioteca, así que no se creó la carpeta. Vuelve a hacerla escribible.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::LibraryController</name>
    <message>
        <source>Not enough free disk space to create a notebook</source>
        <translation>No hay suficiente espacio libre en el disco para crear un cuaderno</translation>
    </message>
    <message>
        <source>The library folder cannot be written, so the notebook was not made. Make it writable again.</source>
        <translation>No se puede escribir en la carpeta de la biblioteca, así que no se creó el cuaderno. Vuelve a hacerla escribible.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::TemplateSelectorModel</name>
    <message>
        <source>Default</source>
        <translation>Predeterminado</translation>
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
        <translation>Otro (%1)</translation>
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
    <name>pefm::libs::syncinterface::Checker</name>
    <message>
        <source>There might be an issue with the date/time information on your device. Please check System time and try again</source>
        <translation>Puede que haya un problema con la fecha o la hora de tu dispositivo. Comprueba la hora del sistema e inténtalo de nuevo</translation>
    </message>
    <message>
        <source>Unable to establish a secure connection to our servers. Please try again, or connect to a different network</source>
        <translation>No se puede establecer una conexión segura con nuestros servidores. Inténtalo de nuevo o conéctate a otra red</translation>
    </message>
    <message>
        <source>There was an issue with your last sync</source>
        <translation>Hubo un problema con tu última sincronización</translation>
    </message>
    <message>
        <source>1 document on this computer differs from the cloud. Check again to sync it.</source>
        <translation>1 documento de este ordenador es distinto del de la nube. Vuelve a comprobarlo para sincronizarlo.</translation>
    </message>
    <message>
        <source>%1 documents on this computer differ from the cloud. Check again to sync them.</source>
        <translation>%1 documentos de este ordenador son distintos de los de la nube. Vuelve a comprobarlo para sincronizarlos.</translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation> y %1 más</translation>
    </message>
    <message>
        <source>%1 (%2 of %3)</source>
        <translation>%1 (%2 de %3)</translation>
    </message>
    <message>
        <source>Checking internet connection...</source>
        <translation>Comprobando la conexión a Internet…</translation>
    </message>
    <message>
        <source>You&apos;re connected to Wi-Fi, but not the internet.
Check your Wi-Fi settings and try again.</source>
        <translation>Estás conectado a la red Wi-Fi, pero no a Internet.
Comprueba los ajustes de Wi-Fi e inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>You&apos;re not connected to Wi-Fi</source>
        <translation>No estás conectado a una red Wi-Fi</translation>
    </message>
    <message>
        <source>You&apos;re not connected to the cloud. Check if your paper tablet is paired to a Corvantine account.</source>
        <translation>No estás conectado a la nube. Comprueba que tu tableta de papel esté vinculada a una cuenta de Corvantine.</translation>
    </message>
    <message>
        <source>Waiting for sync</source>
        <translation>Esperando la sincronización</translation>
    </message>
    <message>
        <source>Checking sync...</source>
        <translation>Comprobando la sincronización…</translation>
    </message>
    <message>
        <source>No syncing errors found. If you still experience problems, try restarting your device.</source>
        <translation>No se encontraron errores de sincronización. Si sigues teniendo problemas, reinicia tu dispositivo.</translation>
    </message>
    <message>
        <source>Not syncing.
Try restarting if the problem persists</source>
        <translation>No se está sincronizando.
Reinicia si el problema continúa</translation>
    </message>
    <message>
        <source>Unable to compare the documents on this computer with the cloud.</source>
        <translation>No se pueden comparar los documentos de este ordenador con la nube.</translation>
    </message>
    <message>
        <source>Unable to connect to the Internet. 
Check your network settings and try again.</source>
        <translation>No se puede conectar a Internet. 
Comprueba los ajustes de red e inténtalo de nuevo.</translation>
    </message>
    <message>
        <source>You&apos;re not connected to the cloud. Check if your app is paired to a Corvantine account.</source>
        <translation>No estás conectado a la nube. Comprueba que tu aplicación esté vinculada a una cuenta de Corvantine.</translation>
    </message>
    <message>
        <source>Unable to sync. 
Try restarting if the problem persists</source>
        <translation>No se puede sincronizar. 
Reinicia si el problema continúa</translation>
    </message>
    <message>
        <source>Your content is not ready. 
Try restarting if the problem persists.</source>
        <translation>Tu contenido no está listo. 
Reinicia si el problema continúa.</translation>
    </message>
    <message>
        <source>The cloud has no room to store your documents.</source>
        <translation>La nube no tiene espacio para guardar tus documentos.</translation>
    </message>
    <message>
        <source>The link to the cloud is slow: a large file is still on its way.</source>
        <translation>La conexión con la nube es lenta: un archivo grande aún está en camino.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was deleted on this computer, but another device changed it meanwhile: it is back, with those changes.</source>
        <translation>«%1» se eliminó en este ordenador, pero otro dispositivo lo cambió mientras tanto: ha vuelto, con esos cambios.</translation>
    </message>
    <message>
        <source>Sync is stopped: the synchronizer on this computer runs as another user. Ask your administrator to end it.</source>
        <translation>La sincronización está detenida: el sincronizador de este ordenador se ejecuta como otro usuario. Pide a tu administrador que lo detenga.</translation>
    </message>
    <message>
        <source>Sync tries again by itself within a minute.</source>
        <translation>La sincronización vuelve a intentarlo por sí sola en menos de un minuto.</translation>
    </message>
    <message>
        <source>Sync tries again by itself within %1 minutes.</source>
        <translation>La sincronización vuelve a intentarlo por sí sola en menos de %1 minutos.</translation>
    </message>
    <message>
        <source>Unable to sync.</source>
        <translation>No se puede sincronizar.</translation>
    </message>
    <message>
        <source>The disk of this computer is full: documents from the cloud wait for room on it.</source>
        <translation>El disco de este ordenador está lleno: los documentos de la nube esperan a que haya espacio en él.</translation>
    </message>
</context>
<context>
    <name>pefm::libs::syncinterface::DocumentSyncInterfaceHelper</name>
    <message>
        <source>Unable to retrieve without Wi-Fi connection</source>
        <translation>No se puede recuperar sin conexión Wi-Fi</translation>
    </message>
    <message>
        <source>Unable to archive/retrieve without Wi-Fi connection</source>
        <translation>No se puede archivar/recuperar sin conexión Wi-Fi</translation>
    </message>
    <message>
        <source>Unable to archive without Wi-Fi connection</source>
        <translation>No se puede archivar sin conexión Wi-Fi</translation>
    </message>
</context>
<context>
    <name>qzsync</name>
    <message>
        <source>Unable to read library</source>
        <translation>No se puede leer la biblioteca</translation>
    </message>
</context>
<context>
    <name>qzsync::DownloadBlobJob</name>
    <message>
        <source>Unable to remove stale download</source>
        <translation>No se puede eliminar una descarga obsoleta</translation>
    </message>
    <message>
        <source>File download was corrupted</source>
        <translation>La descarga del archivo está dañada</translation>
    </message>
    <message>
        <source>Cached download was corrupted</source>
        <translation>La descarga en caché está dañada</translation>
    </message>
    <message>
        <source>Failed validating hash</source>
        <translation>No se pudo validar el hash</translation>
    </message>
</context>
<context>
    <name>qzsync::DownloadRootHashJob</name>
    <message>
        <source>Corrupt root hash</source>
        <translation>Hash raíz dañado</translation>
    </message>
</context>
<context>
    <name>qzsync::NetworkJob</name>
    <message>
        <source>Unable to sync. Update your software to version %1 or later.</source>
        <translation>No se puede sincronizar. Actualiza el software a la versión %1 o posterior.</translation>
    </message>
    <message>
        <source>Unable to sync. Update your software.</source>
        <translation>No se puede sincronizar. Actualiza el software.</translation>
    </message>
</context>
<context>
    <name>qzsync::RequestServerRootHashAction</name>
    <message>
        <source>Corrupt root hash</source>
        <translation>Hash raíz dañado</translation>
    </message>
</context>
<context>
    <name>qzsync::TransfersAndRemovalAction</name>
    <message>
        <source>Unable to read library</source>
        <translation>No se puede leer la biblioteca</translation>
    </message>
</context>
<context>
    <name>qzsync::UploadBlobJob</name>
    <message>
        <source>Unable to open imported item</source>
        <translation>No se puede abrir el elemento importado</translation>
    </message>
    <message>
        <source>The file is too large for the cloud (%1)</source>
        <translation>El archivo es demasiado grande para la nube (%1)</translation>
    </message>
    <message>
        <source>File upload was corrupted</source>
        <translation>La subida del archivo está dañada</translation>
    </message>
</context>
<context>
    <name>screenshare::ClientFacade</name>
    <message>
        <source>Canceled by app</source>
        <translation>Cancelado por la aplicación</translation>
    </message>
</context>
</TS>
