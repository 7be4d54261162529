#pragma once

// The source of a document's printed content: page count and sizes, page images, the text
// layer, links, search, the table of contents and the document metadata. A document worker
// makes one per open document through rendererRegistry (as its document's kind asks, see
// documentkind.h) and calls it only on its own thread; abort alone may come from any thread,
// since it only sets an atomic flag.

#include "worker/documentrenderer-types.h"

#include "entry/epublayout.h"

#include "entryfile/entry-files.h"
#include "scene/items/scene-glyph.h"
#include "scene/model/scenelink.h"
#include "scene/render/interrupter.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

// What a renderer reads of the document it shows: the document's worker, on the worker's
// thread. A renderer that lays text out finds its layout through TextLayoutHost
// (worker/textlayoutkind.h), which the worker's host is too.
class DocumentRendererHost
{
public:
    virtual ~DocumentRendererHost() = default;
    virtual const entry::Files &files() const = 0;
    virtual QString password() const = 0;
};

class DocumentRenderer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pageCount READ pageCount WRITE setPageCount NOTIFY pageCountChanged)

public:
    struct SearchResult
    {
        // The page to search next; -1 once the document is exhausted.
        int nextPage = -1;
        QList<PageSearchResult> results;
    };

    enum class ExtractPdfUrls {
        // Links to pages only.
        No = 0,
        // Links to web addresses too.
        Yes = 1,
    };

    // What initialize() found wrong with the file, in terms a person who gave it can act on.
    enum class ReadProblem {
        None,
        // No bytes at all.
        Empty,
        // Not a file of the renderer's type.
        WrongType,
        // Of the type, but damaged or cut short: nothing of it can be shown.
        Damaged,
        // A part of it holds more than a document of the type may.
        TooLarge,
        // It is made of more files than a document of the type may be.
        TooManyFiles,
        // Its pages are more, or nested deeper, than a document of the type may cost to read.
        TooComplex,
        // Its parts are packed in a way that files of the type may not be (a book's members
        // compressed other than deflated).
        UnsupportedPacking,
    };

    // The size of a page that a renderer does not know better.
    static constexpr QSizeF DefaultPageSize {1404, 1872};

    explicit DocumentRenderer(QObject *parent = nullptr);
    ~DocumentRenderer() override;

    virtual void setFiles(const entry::Files &files);
    virtual void setSourcePath(const QString &path);
    virtual DocumentOrientation orientation();
    // offset: where the image's top-left corner lies inside the page scaled to
    // scaledPageSize.
    virtual RenderResult renderToImage(int page, QSize imageSize, const QPointF &offset,
                                       const QSizeF &scaledPageSize)
        = 0;
    virtual void setHost(DocumentRendererHost *host) = 0;
    virtual bool initialize() = 0;
    virtual void setPdfPath(const QString &path);
    virtual SearchResult search(int page, const QString &text);
    virtual QList<Glyph> extractTextGlyphs(int page);
    // Where the page's pictures lie, in the glyphs' space.
    virtual QList<QRectF> extractPictureBoxes(int page);
    virtual std::vector<SceneLink> extractLinks(int page, ExtractPdfUrls extractUrls);
    virtual QList<DocumentChapter> chapters() = 0;
    virtual void print(QPainter *painter, int page) = 0;
    virtual QSizeF pageSize(int page);

    // The explicit source path when one is set, else the entry's document of that type.
    QString sourcePath(const QString &fileType) const;

    int pageCount() const { return m_pageCount; }
    void setPageCount(int pageCount);

    const QVariantMap &metadata() const { return m_metadata; }

    // Set by initialize() when it failed, or found no page to show.
    ReadProblem readProblem() const { return m_readProblem; }
    // What initialize() left out of a file it read, the gravest kind when it left out several:
    // the document shows less than its file holds.
    enum class LeftOut {
        None,
        // Items the file names outside itself, such as a book's chapter above its root.
        OutsideParts,
        // Chapters that the book's spine names but that it does not hold.
        MissingChapters,
        // Chapters that the book holds encrypted, whose pages show blank.
        EncryptedChapters,
        // Nothing of the text, but the way its maker laid it out, which the renderer cannot
        // keep: a book of fixed pages flowed as text, and one written vertically set
        // horizontally. Said only when nothing of the text is left out.
        FixedLayout,
        VerticalWriting,
    };
    LeftOut leftOut() const { return m_leftOut; }
    bool leftOutParts() const { return m_leftOut != LeftOut::None; }

    // Set by the worker just before a render and reset after it: "off", "fullpage" or
    // any other value.
    std::optional<QString> backgroundFilter;
    // True while enough memory is left; the worker installs its own check.
    std::function<bool()> memoryCheck;
    // What long work polls; the worker points it at an interrupter of its own.
    Interrupter *activeInterrupter = &m_interrupter;

public Q_SLOTS:
    void setPassword(const QString &password) { m_password = password; }
    // Sets this renderer's own interrupter, not the active one.
    virtual void abort();

Q_SIGNALS:
    void pageCountChanged(int pageCount);
    void invalidPassword();

protected:
    const entry::Files &files() const { return m_files; }
    const QString &pdfPath() const { return m_pdfPath; }
    const QString &password() const { return m_password; }
    QVariantMap &mutableMetadata() { return m_metadata; }
    void setReadProblem(ReadProblem problem) { m_readProblem = problem; }
    void setLeftOut(LeftOut leftOut) { m_leftOut = leftOut; }
    const Interrupter &interrupter() const { return m_interrupter; }

private:
    entry::Files m_files;
    QString m_explicitSourcePath;
    QString m_pdfPath;
    QString m_password;
    Interrupter m_interrupter {QString()};
    int m_pageCount = 0;
    ReadProblem m_readProblem = ReadProblem::None;
    LeftOut m_leftOut = LeftOut::None;
    // "title" holds a QString, "authors" a QStringList.
    QVariantMap m_metadata;
};
