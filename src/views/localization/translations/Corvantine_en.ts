<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvantine %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ActionHeader</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notebook</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jotleafs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove from favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ActionManager</name>
    <message>
        <source>Create a new notebook</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete items permanently?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete item permanently?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show fullscreen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty trash?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste without formatting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subheading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subheading 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Body text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bullet points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numbered list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checkboxes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export as qZ file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a new folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add jotleafs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in a new window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Convert to text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FAQ and support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Join active Screen Share session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart the tutorial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What&apos;s new</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ActionRow</name>
    <message>
        <source>Export</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AllTagsWindow</name>
    <message>
        <source>All tags</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tags</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppStoresNudge</name>
    <message>
        <source>Get updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New versions of Corvantine come from your software store. Install them there to stay up to date.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ContentEntriesGridItem</name>
    <message>
        <source>1 item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not syncing</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ContentSearch</name>
    <message>
        <source>Search for an item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find what you&apos;re looking for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please try again with different spelling, or try a new search.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ContextMenu</name>
    <message>
        <source>Document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in new window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove from favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConversionBar</name>
    <message>
        <source>Converting to text... %1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converted to text on page %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No text found to convert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not convert: no connection to the cloud. Try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not convert: sign in again and try once more.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not convert: the recognition service failed. Try again later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DesktopMenuBar</name>
    <message>
        <source>Not signed in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DesktopSidebar</name>
    <message>
        <source>My files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notebooks</source>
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
        <source>Favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tags</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trash</source>
        <translation type="unfinished"></translation>
    </message>
</context>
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
    <message>
        <source>Content file larger than %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content file cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content file nested too deeply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content file is not valid JSON: %1</source>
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
    <name>DocumentSearchBar</name>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous result</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next result</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DocumentView</name>
    <message>
        <source>The text size stays as it is: the drawings on this book would no longer be beside the text they were drawn on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DocumentWindow</name>
    <message>
        <source>Corvantine - %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DowngradeDialog</name>
    <message>
        <source>Older version detected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some documents were changed by an older version of Corvantine. Update Corvantine on every computer you use to keep your documents complete.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EPubContainer</name>
    <message>
        <source>Table of contents</source>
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
    <name>EntryGridView</name>
    <message>
        <source>Library</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EntryListView</name>
    <message>
        <source>Library</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EntryStatusItem</name>
    <message>
        <source>Export is being canceled</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExportDialog</name>
    <message>
        <source>Export %1 documents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SVG images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>qZ file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExportTask</name>
    <message>
        <source>Unable to export %1 as PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to export %1 as PNG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to export %1 as SVG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to export %1 as HTML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; has no text to export as HTML</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to export %1 as Bundle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to export document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finished exporting &apos;%1&apos; to &apos;%2&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to export &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to export %1: it needs its password. Open it with its password, then export it again.</source>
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
    <name>ImportDialog</name>
    <message>
        <source>There is no file or folder at &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path of a file or folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files</source>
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
    <name>LibraryController</name>
    <message>
        <source>%1 copy</source>
        <translation type="unfinished"></translation>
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
    <message>
        <source>&quot;%1&quot; was moved to Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 items were moved to Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; was restored to My files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 items were restored to My files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t move &quot;%1&quot; into itself</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to add page while file is being exported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to add page while file is being downloaded</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginWizard</name>
    <message>
        <source>This computer is already connected to an account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The code is not valid. Get a new code and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The cloud&apos;s certificate could not be checked. Check the date and time of this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A secure connection to the cloud could not be made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The cloud could not be reached. Check your internet connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect to your account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in on the account&apos;s web page, get a one-time code for this computer and enter it below.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One-time code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NamingDialog</name>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notebook</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a new folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a new notebook</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notebook name</source>
        <translation type="unfinished"></translation>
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
    <name>Navigator</name>
    <message>
        <source>Tag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete items permanently?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete item permanently?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The items will be deleted permanently across all your synced devices.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The item will be deleted permanently across all your synced devices.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NavigatorSelection</name>
    <message>
        <source>My files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t move &quot;%1&quot; into itself</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter password to share
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NavigatorValues</name>
    <message>
        <source>Favorites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notebooks</source>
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
        <source>Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Collect your best content</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a reading list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload your library</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear out the clutter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any document, folder, book or jotleaf page can be made a favorite.
Your favorites will appear right here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag and drop PDF files from your desktop to add some documents.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag and drop EPUB files from your desktop to add some ebooks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items you delete from My files and folders will appear here. You can restore or permanently delete them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alphabetical (A-Z)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last modified</source>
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
    <name>PageErrorOverlay</name>
    <message>
        <source>Try restarting your Corvantine or contact support if the problem persists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try restarting your application or contact support if the problem persists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to view page. Low on memory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to view page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stroke limit reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to save page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document is being synced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update software to view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please start a new page or erase something to make further changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please close and try again later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This document is not supported by your current software version.
Please check for updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diagnostic information:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PageGrid</name>
    <message>
        <source>Add page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shown</source>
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
    <name>PageThumbnail</name>
    <message>
        <source>Update software to view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to view</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PathItem</name>
    <message>
        <source>Unable to move document from a filtered view</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PdfRenderer</name>
    <message>
        <source>This page is too complex to show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This picture is too large to show</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlatformHelpers</name>
    <message>
        <source>&apos;%1&apos; is not a local file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a document.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Licences of the open-source components</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvantine is built on open-source software: Qt 6 (LGPL-3), fmt, GSL, nghttp2 (MIT), Boost (Boost Software License), OpenSSL 3 (Apache-2.0), libcurl (curl licence), zlib (zlib licence), libzip and QtKeychain (BSD-3-Clause) and MuPDF (AGPL-3), and draws with the fonts Lato, Liberation, EB Garamond and Font Awesome (SIL Open Font License 1.1). Their copyright notices and licence texts follow.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(full text below)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(the page sans font)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(the page serif font)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(the icon font)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Syncing (throttled)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syncing</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecoveryPopup</name>
    <message>
        <source>Check your connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore or reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recovery in progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory reset in progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Corvantine is recovered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Corvantine is reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recovery was unsuccessful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect your Corvantine to this computer with a USB-C cable and make sure you have a network connection. Hold the power button for 30 seconds, followed by a short-press.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If the problem persists please read more on </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>our support site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose to restore the existing content and settings on your device, or reset your Corvantine to its </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>factory settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trying to restore data. Do not exit the application or disconnect until the recovery process is complete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your content and settings are being erased from your Corvantine. Do not exit the application or disconnect until the process is complete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your digital paper screen may blink a few times. When the recovery is completed, the device will restart automatically.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restoring...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resetting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recovery is complete. You can now safely disconnect the USB-C cable and continue as you were.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory reset complete. You can now safely disconnect the USB-C cable, and set up your device as new with a&amp;#xa0;Wi-Fi&amp;#xa0;connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can access your content by pairing with your Corvantine account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error occurred in the recovery process. If your device hasn&apos;t restarted by itself, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hold the power button for up to 10 seconds, followed by a short-press.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If the problem persists, please contact us on </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last task completed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecoverySettings</name>
    <message>
        <source>Recovery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If your Corvantine is unresponsive you can reset the software by following these steps.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make sure your computer has a stable network connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect your device to a computer with a USB-C cable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold the power button for 30 seconds, followed by a short press.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start recovery. It can take up to 20 minutes to complete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read more on </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>our support site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start recovery</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Scene</name>
    <message>
        <source>Layer %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScreenShare</name>
    <message>
        <source>Screen Share is connecting</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScreenShareSessions</name>
    <message>
        <source>Screen Share</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your tablet wants to share its screen with this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reject</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen Share is no longer active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No active Screen Share sessions found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen Share ended: the tablet stopped answering</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShareNative</name>
    <message>
        <source>Unable to share the document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only documents can be shared</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to share &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SortOrderButton</name>
    <message>
        <source>Sort by</source>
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
    <name>SyncSettings</name>
    <message>
        <source>Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your documents did not sync. Check again once the problem is solved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check that the documents on this computer are in sync with the cloud.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check sync</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SyncStatus</name>
    <message>
        <source>Syncing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2 of %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an issue with your last sync</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TagPopup</name>
    <message>
        <source>New tag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TagUtils</name>
    <message>
        <source>You can sort your pages after combination of tags. 
Select one that matches what you&apos;re looking for.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can tag pages, files, and folders to find them faster. All your tagged content will appear here so you can easily sort and filter notes and documents.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TagsView</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All tags</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pages (%0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Documents (%0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page %1</source>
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
<context>
    <name>WhatsNewDialog</name>
    <message>
        <source>What&apos;s new</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WhatsNewNotes</name>
    <message>
        <source>General improvements and bug fixes.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Corvantine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvantine - %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to open document while it is being exported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update software to view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This document is not supported by your current software version.
Please check for updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This document is protected by a password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logging out removes the library from this computer. Documents that are not synced are lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The library folder could not be removed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No cloud connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password is not correct. Try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The clock of this computer is wrong. Set its date and time.</source>
        <translation>The clock of this computer is wrong. Set its date and time.</translation>
    </message>
    <message>
        <source>Corvantine is kept up to date by your system&apos;s package manager.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::DocumentImporter</name>
    <message>
        <source>&quot;%1&quot; could not be imported: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough free space on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a file on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is no longer there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>files of this type cannot be imported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a PDF file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not an EPUB book</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a document bundle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is damaged or incomplete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a file inside it is too large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds too many files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its pages are too many or nested too deeply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading it took too long</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it names files outside itself</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported without parts that lie outside it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported without chapters that it names but does not hold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds encrypted chapters that cannot be shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its files are compressed in a way that EPUB books may not be</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported, but its fixed pages are shown as flowing text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; was imported, but its vertical text is shown horizontally</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::Library</name>
    <message>
        <source>Not enough free disk space to create a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Meeting Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The changes to &quot;%1&quot; are saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough free disk space: the last changes to &quot;%1&quot; are not saved yet. They are saved once there is room.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The library folder cannot be written: the last changes to &quot;%1&quot; are not saved yet. Make it writable again to save them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The library folder cannot be written, so the folder was not made. Make it writable again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::LibraryController</name>
    <message>
        <source>Not enough free disk space to create a notebook</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The library folder cannot be written, so the notebook was not made. Make it writable again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>pefm::libs::library::TemplateSelectorModel</name>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>qZ Practica</source>
        <translation type="unfinished"></translation>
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
    <name>pefm::libs::syncinterface::Checker</name>
    <message>
        <source>There might be an issue with the date/time information on your device. Please check System time and try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to establish a secure connection to our servers. Please try again, or connect to a different network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an issue with your last sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 document on this computer differs from the cloud. Check again to sync it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 documents on this computer differ from the cloud. Check again to sync them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2 of %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking internet connection...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You&apos;re connected to Wi-Fi, but not the internet.
Check your Wi-Fi settings and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You&apos;re not connected to Wi-Fi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You&apos;re not connected to the cloud. Check if your paper tablet is paired to a Corvantine account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking sync...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No syncing errors found. If you still experience problems, try restarting your device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not syncing.
Try restarting if the problem persists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to compare the documents on this computer with the cloud.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to connect to the Internet. 
Check your network settings and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You&apos;re not connected to the cloud. Check if your app is paired to a Corvantine account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to sync. 
Try restarting if the problem persists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your content is not ready. 
Try restarting if the problem persists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The cloud has no room to store your documents.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The link to the cloud is slow: a large file is still on its way.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; was deleted on this computer, but another device changed it meanwhile: it is back, with those changes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync is stopped: the synchronizer on this computer runs as another user. Ask your administrator to end it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync tries again by itself within a minute.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync tries again by itself within %1 minutes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to sync.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk of this computer is full: documents from the cloud wait for room on it.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>pefm::libs::syncinterface::DocumentSyncInterfaceHelper</name>
    <message>
        <source>Unable to retrieve without Wi-Fi connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to archive/retrieve without Wi-Fi connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to archive without Wi-Fi connection</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qzsync</name>
    <message>
        <source>Unable to read library</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qzsync::DownloadBlobJob</name>
    <message>
        <source>Unable to remove stale download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File download was corrupted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cached download was corrupted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed validating hash</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qzsync::DownloadRootHashJob</name>
    <message>
        <source>Corrupt root hash</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qzsync::NetworkJob</name>
    <message>
        <source>Unable to sync. Update your software to version %1 or later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to sync. Update your software.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qzsync::RequestServerRootHashAction</name>
    <message>
        <source>Corrupt root hash</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qzsync::TransfersAndRemovalAction</name>
    <message>
        <source>Unable to read library</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>qzsync::UploadBlobJob</name>
    <message>
        <source>Unable to open imported item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is too large for the cloud (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File upload was corrupted</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>screenshare::ClientFacade</name>
    <message>
        <source>Canceled by app</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
