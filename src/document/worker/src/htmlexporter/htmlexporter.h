#pragma once

// Writes the typed text of the exported pages as one HTML file, with the pages' highlighter
// marks, the pages separated by rules. A document without text leaves no file and sets
// nothingToExport.

#include "singlefileexporter/singlefileexporter.h"

class HtmlExporter : public SingleFileExporter
{
    Q_OBJECT

public:
    static constexpr DocumentWorkerExportSettings::Type format
        = DocumentWorkerExportSettings::Type::Html;

    HtmlExporter();

    bool needsLines() override { return true; }

private:
    void writeHead(QTextStream &out) override;
    void writePage(QTextStream &out, Page *page, int index) override;
    void writeTail(QTextStream &out) override;

    bool m_firstPage = false;
};
