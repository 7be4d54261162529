#pragma once

// Writes a document in one export format, page by page. The document worker makes one per
// export request through exporterRegistry, fills its fields, and calls beginExport, then
// exportPage for each page (with the preparations the needs... answers ask for), then
// endExport, or cancelExport when the export is interrupted; it reads exportedPaths last.

#include "worker/documentworkerexportsettings.h"

#include "entryfile/entry-files.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class DocumentRenderer;
class Page;

// The exporterRegistry key of an export type, its format's; empty for no format's type.
QString exporterKey(DocumentWorkerExportSettings::Type type);

class DocumentExporter : public QObject
{
    Q_OBJECT

public:
    explicit DocumentExporter(QObject *parent = nullptr);
    ~DocumentExporter() override;

    virtual bool needsLines();
    virtual bool needsContentImage();
    virtual bool needsBackgroundImage();
    virtual bool beginExport() = 0;
    virtual void exportPage(Page *page, int index) = 0;
    virtual void endExport() = 0;
    virtual void cancelExport() = 0;

    // The path of the per-page file of position index of pages: the output folder and
    // "<name> - page <n>.<extension>", n being the page's own number when the request names
    // its pages, else the position's.
    QString pageFileName(const QString &extension, int index) const;

    // The worker's renderer; not owned.
    DocumentRenderer *renderer = nullptr;
    entry::Files files;
    // Per page, before exportPage.
    QRect pageRect;
    QString documentName;
    QString fileType;
    // Per page, when needsBackgroundImage.
    QImage backgroundImage;
    // Per page, when needsContentImage.
    QImage contentImage;
    DocumentWorkerExportSettings settings;
    // The request's name, or else the document's, made safe for a file name.
    QString baseName;
    QString password;
    QList<int> pages;
    // 1 or 2.
    int pageLayout = 2;
    // Written by the exporter, read after endExport.
    QList<QString> exportedPaths;
    // Set by an exporter that wrote nothing because the document holds nothing it exports,
    // so that the person hears that rather than of a failure.
    bool nothingToExport = false;
    // For documents backed by a PDF: the source PDF page of each document page.
    QList<int> pdfPageMap;
};
