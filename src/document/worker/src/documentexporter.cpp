/*
 * Holds the defaults shared by exporters: the key that names a format, the resources an exporter
 * asks for, and the output path of a single exported page. The three needs answer no, so a
 * subclass overrides the ones it has.
 */
#include "worker/documentexporter.h"

#include "entry/exportformats.h"

#include "filesystem/file-system.h"

QString exporterKey(DocumentWorkerExportSettings::Type type)
{
    const ExportFormat *format = exportFormat(type);
    // A type with no known format gives an empty key.
    return format ? QString(format->key) : QString();
}

DocumentExporter::DocumentExporter(QObject *parent) : QObject(parent) { }

DocumentExporter::~DocumentExporter() = default;

bool DocumentExporter::needsLines()
{
    return false;
}

bool DocumentExporter::needsContentImage()
{
    return false;
}

bool DocumentExporter::needsBackgroundImage()
{
    return false;
}

QString DocumentExporter::pageFileName(const QString &extension, int index) const
{
    // With a selection, index counts within the selected pages: for pages {4, 9}, index 1 gives
    // page number 10. Otherwise index 1 gives 2.
    int number = index + 1;
    if (settings.hasPageSelection && index >= 0 && index < pages.size())
        number = pages.at(index) + 1;
    // One arg call: a name holding "%2" must stay as it is.
    const auto titled = [&](const QString &name) {
        return FileSystem::sanitizeFileName(
            tr("%1 - page %2", "document name - page number").arg(name, QString::number(number)));
    };
    // A long name is shortened, never the page number or the extension.
    const QString rest = titled({}) + QLatin1Char('.') + extension;
    // The name is fitted together with the rest, which is then cut off again because titled adds
    // the page number itself.
    const QString name = FileSystem::fitFileName(FileSystem::sanitizeFileName(baseName), rest)
                             .chopped(rest.size());
    return settings.path + QLatin1Char('/') + titled(name) + QLatin1Char('.') + extension;
}
