#pragma once

// Writes the typed text of the exported pages as one HTML file, with the pages' highlighter
// marks, the pages separated by rules. The file is named after the document in the folder
// the request names, or else after the entry id in the process's private export folder; its
// path is reported once the file is complete and holds some text.

#include "worker/documentexporter.h"

#include "filesystem/file.h"

#include <QTextStream>

#include <memory>

class HtmlExporter : public DocumentExporter
{
    Q_OBJECT

public:
    using DocumentExporter::DocumentExporter;
    ~HtmlExporter() override;

    bool needsLines() override { return true; }
    bool beginExport() override;
    void exportPage(Page *page, int index) override;
    // Reports the file only when it was written whole and holds text; a document without
    // text leaves no file and sets nothingToExport.
    void endExport() override;
    // Removes the file.
    void cancelExport() override;

    // Empty when there is no private folder to put it in.
    QString fileName() const;

private:
    void close();
    // Writes what the stream holds to the file; remembers the first failed write.
    void drain();

    std::unique_ptr<File> m_file;
    // Text of the current page, written through the file after each step.
    QString m_text;
    std::unique_ptr<QTextStream> m_stream;
    bool m_firstPage = false;
    bool m_writeFailed = false;
    // Some exported page had visible text that is more than white space.
    bool m_wroteText = false;
};
