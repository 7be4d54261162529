#pragma once

// One EPUB book, zipped or unpacked into a folder: its "mimetype", the package document that
// "META-INF/container.xml" names (metadata, manifest, spine, guide), its files by their path
// from the book's root, the images of its manifest items and its table of contents (from the
// NCX or the navigation document). Every path the book names is resolved inside the book's
// root, and a folder book reads no linked file: a hostile book reads nothing outside itself.

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class File;
class QDomDocument;
class QDomElement;
class QDomNode;

namespace archive {
class FileEntry;
class ZipArchive;
} // namespace archive

class EPubContainer : public QObject
{
    Q_OBJECT

public:
    struct Item
    {
        // From the book's root, percent-decoded and cleaned.
        QString path;
        QByteArray mediaType;
        // The item to show instead where this one cannot be, empty for none.
        QString fallback;
        // Its properties name scripts, which the program does not run.
        bool scripted = false;
    };

    struct GuideReference
    {
        QString href;
        QString title;
    };

    enum StandardPage {
        CoverPage = 0,
        TitlePage,
        TableOfContents,
        Index,
        Glossary,
        Acknowledgements,
        Bibliography,
        Colophon,
        CopyrightPage,
        Dedication,
        Epigraph,
        Foreword,
        ListOfIllustrations,
        ListOfTables,
        Notes,
        Preface,
        Text,
        Other,
    };
    Q_ENUM(StandardPage)

    struct TocEntry
    {
        QString title;
        // A cleaned path from the book's root, with the link's "#fragment" as written.
        QString target;
        int order = 0;
        int level = 0;
    };
    using TableOfContentsMap = QMap<int, TocEntry>;

    // How deep a table of contents is read; deeper entries are left out.
    static constexpr int MaxTocDepth = 20;
    // What one file of the book may hold before it is refused: package documents, fragments,
    // style sheets, fonts and pictures all stay far below.
    static constexpr qint64 MaxFileBytes = qint64(64) << 20;
    // The members a book's zip may have.
    static constexpr int MaxMembers = 20'000;
    // The most pixels a picture of the book is decoded with (a 16k x 16k poster).
    static constexpr qint64 MaxImagePixels = qint64(16384) * 16384;

    EPubContainer();
    ~EPubContainer() override;

    bool open(const QString &path);
    // Open for reading; null when the file is absent, outside the book or unreadable.
    std::shared_ptr<QIODevice> getFile(const QString &path) const;
    // The whole file, bounded by MaxFileBytes; empty when it cannot be read.
    QByteArray readFile(const QString &path) const;
    QImage getImage(const QString &id) const;
    // The item the program shows for a spine item: the item itself, or where it is of a type
    // the program cannot show (a foreign XML, JSON, a page that runs scripts) the first of its
    // fallbacks that it can; the item itself when none can.
    QString shownItemId(const QString &id) const;
    // Fallback chains longer than this are not followed further.
    static constexpr int MaxFallbacks = 32;
    TableOfContentsMap takeTableOfContents();
    QString standardPage(StandardPage page) const;

    const QStringList &spine() const { return m_spine; }
    const QHash<QString, Item> &items() const { return m_items; }
    const QStringList &stylesheets() const { return m_stylesheets; }
    const QString &coverItemId() const { return m_coverItemId; }
    const QString &navItemId() const { return m_navItemId; }
    const QHash<QString, QString> &metadata() const { return m_metadata; }
    const QStringList &creators() const { return m_creators; }
    const QSet<QString> &orphanDocuments() const { return m_orphanDocuments; }
    const QHash<QString, GuideReference> &otherPages() const { return m_otherPages; }
    const QString &bookPath() const { return m_bookPath; }

    static StandardPage standardPageForType(const QString &type);

    // Whether the last open() failed because the zip holds more than a book may, such as a
    // member that inflates past MaxFileBytes.
    bool overLimits() const { return m_overLimits; }
    // Whether that limit was the count of the zip's members.
    bool overMemberCount() const { return m_overMemberCount; }
    // Whether the last open() refused a zip with a member packed other than stored or
    // deflated, the only two ways the container format allows.
    bool unsupportedPacking() const { return m_unsupportedPacking; }
    // Whether the book's maker laid its pages out fixed, each page as a picture of a set
    // size, which the program flows as text.
    bool fixedLayout() const { return m_fixedLayout; }
    // Whether a style sheet of the book sets its text vertically, which the program sets
    // horizontally. Reads the sheets (bounded) each time it is asked.
    bool verticalWriting() const;
    // How often a path the book names was refused for lying outside it (manifest items,
    // table of contents entries, fonts, pictures): what a reader shows of it is then less
    // than the book means to hold.
    int refusedPaths() const { return m_refusedPaths.load(); }
    void noteRefusedPath() const { ++m_refusedPaths; }
    // Chapters of the spine that cannot be shown: named without a manifest item or a file of
    // the book (left out), or encrypted (META-INF/encryption.xml names them; shown blank).
    int missingChapters() const { return m_missingChapters; }
    int encryptedChapters() const { return m_encryptedChapters; }
    // Undoes the container's font obfuscation on the bytes of the file at `path`, when
    // META-INF/encryption.xml names the file with one of its two algorithms: the first bytes
    // XORed with a key made of the package's unique identifier.
    void removeObfuscation(const QString &path, QByteArray &data) const;

private:
    std::shared_ptr<QIODevice> getArchiveFile(const QString &path) const;
    // The archive's member of the path, a file and no link; null when there is none, which
    // is logged unless the file is one a book may lack.
    const archive::FileEntry *archiveFileEntry(const QString &path, bool optional = false) const;
    bool hasFile(const QString &path, bool optional = false) const;
    QSet<QString> encryptedPaths() const;
    // The paths META-INF/encryption.xml names, each with its algorithm's URI.
    QList<std::pair<QString, QString>> encryptedFiles() const;
    // The keys of the obfuscated fonts, from the identifier the package names as its own.
    void readFontKeys(const QDomDocument &package);
    void countUnshownChapters();
    std::shared_ptr<QIODevice> getFolderFile(const QString &path) const;
    // A file of the book parsed as XML (parse errors are not reported); nothing when absent.
    std::optional<QDomDocument> readXml(const QString &path, bool namespaces) const;
    bool checkMimetype();
    bool parseContainer();
    bool parsePackage(const QString &path);
    void parseMetadataNode(const QDomNode &node);
    void parseManifestItem(const QDomElement &element, const QString &basePath);
    void parseSpineItem(const QDomElement &element);
    void parseGuideItem(const QDomElement &element);

    bool parseTableOfContents();
    bool parseNcx(const QString &path);
    void parseNavPoint(QDomElement navPoint, int &count, int depth, const QString &directory);
    bool parseNavDocument(const QString &path);
    void parseNavElement(const QDomElement &nav, const QString &directory);
    void parseNavList(const QDomElement &list, int &count, int depth, const QString &directory);
    void insertTocEntry(const QString &title, const QString &link, int order, int level,
                        const QString &directory);
    // The item a contents link in the folder base means when its path names none.
    std::optional<QString> findMisplacedTarget(const QString &base, const QString &path) const;

    std::shared_ptr<File> m_archiveFile;
    std::unique_ptr<archive::ZipArchive> m_archive;
    QHash<QString, QString> m_metadata;
    QHash<QString, Item> m_items;
    QStringList m_spine;
    QSet<QString> m_orphanDocuments;
    QStringList m_stylesheets;
    QHash<StandardPage, GuideReference> m_standardPages;
    QHash<QString, GuideReference> m_otherPages;
    TableOfContentsMap m_tableOfContents;
    // The items' paths by their file name, while a table of contents is read.
    QHash<QString, QStringList> m_itemsByFileName;
    QString m_navItemId;
    // The NCX the spine names, and the first item of the NCX's media type.
    QString m_ncxItemId;
    QString m_ncxMediaTypeItemId;
    QString m_coverItemId;
    QStringList m_creators;
    QString m_bookPath;
    bool m_overLimits = false;
    bool m_overMemberCount = false;
    bool m_unsupportedPacking = false;
    bool m_fixedLayout = false;
    // Manifest items refused for lying outside the book, counted there already.
    QSet<QString> m_refusedItemIds;
    int m_missingChapters = 0;
    int m_encryptedChapters = 0;
    struct FontKey
    {
        QByteArray key;
        // How many of the file's first bytes are XORed with the key, over and over.
        qsizetype length = 0;
    };
    QHash<QString, FontKey> m_fontKeys;
    // Fragments ask for their resources through the const readers.
    mutable std::atomic<int> m_refusedPaths = 0;
};
