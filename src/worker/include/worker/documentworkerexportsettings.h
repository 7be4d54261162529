#pragma once

// An export request, as the document worker copies it whole into its exporter.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct DocumentWorkerExportSettings
{
    enum class Type {
        Pdf = 0,
        Png = 1,
        Svg = 2,
        QzBundle = 3,
        Html = 4,
    };

    QList<int> pages;
    // The output file, or the folder of per-page files.
    QString path;
    // Replaces the document's name when not empty.
    QString name;
    QString text;
    Type type = Type::Pdf;
    std::optional<int> layout;
    // The request names the pages to export.
    bool hasPageSelection = false;
    // Keep the source PDF's password protection.
    bool keepPassword = true;
    // The document's ".metadata", ".content" and ".pagedata" files, for bundle exports.
    QByteArray metadataBytes;
    QByteArray contentBytes;
    QByteArray pageDataBytes;
};
