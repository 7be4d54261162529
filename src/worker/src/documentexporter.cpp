/*
 * Turns an export type into its short text key, and answers false to each question about what an
 * exporter needs drawn for it.
 */
#include "worker/documentexporter.h"

QString exporterKey(DocumentWorkerExportSettings::Type type)
{
    switch (type) {
    case DocumentWorkerExportSettings::Type::Pdf:
        return QStringLiteral("pdf");
    case DocumentWorkerExportSettings::Type::Png:
        return QStringLiteral("png");
    case DocumentWorkerExportSettings::Type::Svg:
        return QStringLiteral("svg");
    // The key differs from the enumerator's name here: QzBundle gives "qzdoc".
    case DocumentWorkerExportSettings::Type::QzBundle:
        return QStringLiteral("qzdoc");
    case DocumentWorkerExportSettings::Type::Html:
        return QStringLiteral("html");
    }
    // Reached by a value with no case above; the caller gets a null string.
    return QString();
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
