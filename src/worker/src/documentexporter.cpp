#include "worker/documentexporter.h"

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
