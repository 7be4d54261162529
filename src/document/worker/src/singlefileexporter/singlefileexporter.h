#pragma once

// The writer of an export format whose output is one file of text: it names and opens the
// file, writes what each step gives it as it goes, remembers the first failed write, and
// reports the file only once it is complete. A format whose row has a text for an export that
// found nothing (exportformats.h) reports no file while no page gave it content, and says so.
// The file is named after the document in the folder the request names, or else after the
// entry id in the process's private export folder.

#include "worker/documentexporter.h"

#include "filesystem/file.h"
#include "shared/log.h"

#include <QTextStream>

#include <memory>

class SingleFileExporter : public DocumentExporter
{
    Q_OBJECT

public:
    SingleFileExporter(DocumentWorkerExportSettings::Type format, qzlog::CategoryGetter category);
    ~SingleFileExporter() override;

    bool beginExport() final;
    void exportPage(Page *page, int index) final;
    void endExport() final;
    // Removes the file.
    void cancelExport() final;

    // Empty when there is no private folder to put it in.
    QString fileName() const;

protected:
    // What comes before the first page, each page's part and what follows the last.
    virtual void writeHead(QTextStream &out) = 0;
    virtual void writePage(QTextStream &out, Page *page, int index) = 0;
    virtual void writeTail(QTextStream &out) = 0;
    // A page gave the file something of the document's own.
    void noteContent() { m_wroteContent = true; }

private:
    void close();
    // Writes what the stream holds to the file; remembers the first failed write.
    void drain();

    const DocumentWorkerExportSettings::Type m_format;
    const qzlog::CategoryGetter m_category;
    std::unique_ptr<File> m_file;
    // Text of the current step, written through the file after it.
    QString m_text;
    std::unique_ptr<QTextStream> m_stream;
    bool m_writeFailed = false;
    bool m_wroteContent = false;
};
