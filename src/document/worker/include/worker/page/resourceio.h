#pragma once

// The images of a page scene as files of their own in the page's resource folder, and the
// reconciliation of those files with the scene when the page is stored: files the scene no
// longer uses get a deletion marker, files it uses again lose theirs, and names it uses but
// that are missing are reported.

#include "entryfile/entry-files.h"

#include "filesystem/error.h"

#include "scene/items/sceneresource.h"

#include "pestd/expected.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <set>
#include <variant>

class Scene;
struct PageHandle;

enum class ResourceIOStatus : std::uint8_t {
    Ok = 0,
    Failed = 1,
    OutOfMemory = 2,
    NotFound = 3,
    TooLarge = 4,
};

namespace resourceio {
Q_NAMESPACE
enum class ResourceFileError {
    addStaleResourceMarkerFailed = 0,
    removeStaleResourceMarkerFailed = 1,
    addDeletedMarkerFailed = 2,
    removeDeletedMarkerFailed = 3,
    resourceMismatch = 4,
};
Q_ENUM_NS(ResourceFileError)

// Both directions are capped at this size.
inline constexpr qint64 maxResourceSize = 10485760;
} // namespace resourceio

using resourceio::ResourceFileError;
using ResourceCheckError = std::variant<ResourceFileError, pefs::Error>;
using ResourceCheckResult = pestd::expected<void, ResourceCheckError>;

// "variant(ResourceFileError::resourceMismatch)" or "variant(<the pefs::Error>)".
QString resourceCheckErrorText(const ResourceCheckError &error);

class SceneResourceIOManager : public scene::ISceneResourceIOManager
{
public:
    SceneResourceIOManager(entry::Files files, QString pageId);

    int loadResource(const QString &name, QByteArray &data) override;
    int persistResource(const QString &name, const QByteArray &data) override;
    QString pageName() const override;

private:
    bool identified() const;

    entry::Files m_files;
    QString m_pageId;
};

// How page IO asks a scene which resources it uses.
class SceneResourcesAccess
{
public:
    virtual ~SceneResourcesAccess() = default;
    virtual bool hasResourceModifications(Scene &scene) = 0;
    virtual std::set<QString> referencedResources(const Scene &scene) = 0;

    static SceneResourcesAccess &instance();
};

// Whom a store tells whether a page keeps resources marked deleted, which go when the
// document's worker ends.
class ResourceMarks
{
public:
    virtual ~ResourceMarks() = default;
    virtual void setMarkedForDeletion(const QString &pageId, bool marked) = 0;
};

// The marks, when given, learn whether the page keeps deletion-marked resources.
ResourceCheckResult checkResourcesForPage(ResourceMarks *marks, const PageHandle &handle);
ResourceCheckResult checkResources(const QString &pageId, const std::set<QString> &referenced,
                                   const std::set<QString> &present);
