/*
 * Defines the worker's global factories and cover extractor, and logs a warning that names a key
 * reported as unknown.
 */
#include "worker/registries.h"

#include "worker-log.h"

#include "shared/log.h"

Factory<DocumentRenderer> rendererRegistry;
Factory<DocumentExporter> exporterRegistry;
Factory<DocumentKind> documentKindRegistry;
CoverExtractor coverExtractor;

namespace factorydetail {

void warnUnknownKey(const QString &key)
{
    LOG_WARNING(lcWorkerFactory, "Factory: unknown key '{}'", key);
}

} // namespace factorydetail
