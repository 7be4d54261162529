#pragma once

// The values that a document's side hands to its worker with a request: the settings of a
// new page and an export request, which the worker copies whole into its job.

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

struct DocumentWorkerPageSettings
{
    std::optional<QString> templateName;
    std::optional<QSizeF> pageSize;
    // Take the paper size of this page.
    std::optional<int> paperSizeFromPage;
    // Null: any new id.
    QUuid pageId;
};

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
    // The document's password, or empty for the one the worker holds. Never logged.
    QString password;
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
