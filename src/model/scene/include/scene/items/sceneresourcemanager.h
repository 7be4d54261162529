#pragma once

// The image table of one scene and the storage behind it. Items are painted by tile jobs on
// the global thread pool while the scene is edited on its worker thread, so every operation
// may come from any thread. One mutex guards the table and every call into the storage,
// decoding and encoding included: the loads and stores of one scene run one at a time, and
// none of these operations calls another while holding it.

#include "scene/items/sceneresource.h"

#include "crdt/uuidindexmap.h"

#include <QImage>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SceneResourceManager
{
public:
    // io must not be null.
    explicit SceneResourceManager(std::unique_ptr<scene::ISceneResourceIOManager> io);
    ~SceneResourceManager();
    SceneResourceManager(const SceneResourceManager &) = delete;
    SceneResourceManager &operator=(const SceneResourceManager &) = delete;

    // Replaces a description already stored under id.
    void addImage(const QUuid &id, const ImageDesc &desc);
    std::optional<ImageDesc> descriptor(const QUuid &id) const;

    // The decoded image of id, decoded into slot once. A null image when id has no
    // description or the resource cannot be read or decoded; a failed load is tried again
    // on the next call.
    QImage loadImage(const QUuid &id, CachedImage &slot);
    // The same for a resource name given directly.
    QImage loadImage(const QString &name, CachedImage &slot);
    // Decodes resource name into image (left as it was when reading fails) and returns 0,
    // the storage's code, or 1 when the name is refused or decoding fails.
    int loadImageFile(const QString &name, QImage *image);
    // Encodes image in the format of the name's suffix and stores it: 0, the storage's code,
    // or 1 when the name is refused or encoding fails. The table is not changed.
    int storeImage(const QString &name, const QImage &image);

    // A copy of the table; empty until the first addImage or merge.
    std::optional<scene::ImageDescMap> snapshot() const;
    // A table read from a page file, its timestamps in authors (the scene's table).
    void merge(const scene::ImageDescMap &other, const crdt::UuidIndexMap &authors);

    // The storage's name of the page, for warnings.
    QString pageName() const;

    // io must not be null; the previous storage is destroyed.
    void setIOManager(std::unique_ptr<scene::ISceneResourceIOManager> io);

private:
    // nameOfSlot runs under the mutex; empty: nothing to load.
    QImage loadCached(CachedImage &slot, const std::function<std::optional<QString>()> &nameOfSlot);
    int decode(const QString &name, QImage &target);
    bool acceptName(const QString &name) const;

    mutable std::mutex m_mutex;
    std::unique_ptr<scene::ISceneResourceIOManager> m_ioManager;
    // Destroyed before the storage.
    std::optional<scene::ImageDescMap> m_images;
};
