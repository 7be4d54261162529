#include "templateinfolookup.h"

#include "filesystem/file-system.h"
#include "library/templates.h"
#include "worker/documentworker.h"

namespace shell {

namespace {

QString existingOrEmpty(const QString &path)
{
    return !path.isEmpty() && FileSystem::instance().exists(path) ? path : QString();
}

} // namespace

std::optional<SceneTemplateInfo> lookUpTemplateInfo(const pefm::libs::library::Templates &templates,
                                                    const QString &name)
{
    // Asked even for "Blank", so that the catalogue's one-entry cache holds the name a page
    // asks for again and again.
    const pefm::libs::library::TemplateLocation location = templates.templateLocation(name);
    if (name == QLatin1String("Blank"))
        return std::nullopt;

    SceneTemplateInfo info;
    info.landscape = location.landscape ? 1 : 0;
    info.name = name;
    if (!location.customTemplateId.isEmpty()) {
        info.contentProvider
            = templates.getCustomTemplateFunction(location.customTemplateId.toString());
        return info;
    }
    const QString &path = location.path;
    if (!path.isEmpty()) {
        // The drawing and the description share the file's name up to its first dot.
        const QString stem
            = FileSystem::absolutePath(path) + QLatin1Char('/') + FileSystem::baseName(path);
        info.svgPath = existingOrEmpty(stem + QStringLiteral(".svg"));
        info.templatePath = existingOrEmpty(stem + QStringLiteral(".template"));
    }
    info.imagePath = existingOrEmpty(path);
    return info;
}

void installTemplateInfoLookup(const pefm::libs::library::Templates *templates)
{
    DocumentWorkerSettings settings = DocumentWorker::globalWorkerSettings();
    if (templates) {
        settings.templateInfoLookup
            = [templates](const QString &name) { return lookUpTemplateInfo(*templates, name); };
    } else {
        settings.templateInfoLookup = {};
    }
    DocumentWorker::setGlobalWorkerSettings(settings);
}

} // namespace shell
