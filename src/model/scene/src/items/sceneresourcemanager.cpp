/*
 * Keeps a page's image descriptions and turns ids or names into decoded images, reading and
 * writing the bytes through the IO manager. One mutex guards both the description table and the IO
 * manager, and it stays held during decoding and encoding. Only the loaded flag of a cache slot is
 * read without it. Names are checked before they reach the IO manager, on loading and on storing
 * alike.
 */
#include "scene/items/sceneresourcemanager.h"

#include "items/scene-debugtext.h"
#include "items/sceneresource-log.h"

#include "shared/log.h"

#include "pestd/assert.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace {

// Callers run acceptName first, so the suffix is png, jpg or jpeg in some letter case.
QByteArray imageFormatOfResource(const QString &name)
{
    return QFileInfo(name).suffix().toLatin1();
}

} // namespace

void logRefusedImageResourceName(const QString &name, const QString &page)
{
    LOG_WARNING(lcSceneResourceManager, "{}",
                sceneDebugText("Refused image resource name", name, "of page", page));
}

SceneResourceManager::SceneResourceManager(std::unique_ptr<scene::ISceneResourceIOManager> io)
    : m_ioManager(std::move(io))
{
    PESTD_ASSERT(m_ioManager != nullptr, "scene resources need an IO manager");
}

SceneResourceManager::~SceneResourceManager() = default;

// An id that is already present has its description replaced outright; merge is the way to combine
// two.
void SceneResourceManager::addImage(const QUuid &id, const ImageDesc &desc)
{
    const std::lock_guard lock(m_mutex);
    if (!m_images)
        m_images.emplace();
    m_images->images.insert(id, desc);
}

// Returns a copy, because a pointer into the table would lose its protection once the lock is
// released.
std::optional<ImageDesc> SceneResourceManager::descriptor(const QUuid &id) const
{
    const std::lock_guard lock(m_mutex);
    const ImageDesc *desc = m_images ? m_images->find(id) : nullptr;
    if (desc == nullptr)
        return std::nullopt;
    return *desc;
}

// The lookup runs inside loadCached while the mutex is held, which is why it reads the table
// without locking.
QImage SceneResourceManager::loadImage(const QUuid &id, CachedImage &slot)
{
    return loadCached(slot, [this, &id]() -> std::optional<QString> {
        const ImageDesc *desc = m_images ? m_images->find(id) : nullptr;
        if (desc == nullptr) {
            LOG_WARNING(lcSceneResourceManager, "{}",
                        sceneDebugText("Dangling image reference:", id));
            return std::nullopt;
        }
        return desc->name.value;
    });
}

QImage SceneResourceManager::loadImage(const QString &name, CachedImage &slot)
{
    return loadCached(slot, [&name]() -> std::optional<QString> { return name; });
}

QImage SceneResourceManager::loadCached(CachedImage &slot,
                                        const std::function<std::optional<QString>()> &nameOfSlot)
{
    // Painting an image that is already decoded must not wait for a load of another item.
    if (slot.loaded.load())
        return slot.image;
    const std::lock_guard lock(m_mutex);
    // Another thread may have finished this slot while we waited.
    if (slot.loaded.load())
        return slot.image;
    const std::optional<QString> name = nameOfSlot();
    if (!name)
        return QImage();
    // A failure leaves the flag unset, so the next request for this slot tries again, and warns
    // again.
    const int code = decode(*name, slot.image);
    if (code != 0) {
        LOG_WARNING(lcSceneResourceManager, "{}",
                    sceneDebugText("Failed to load image (id=", *name, ",err=", code, ")"));
        return QImage();
    }
    // Set only after the image is written: a thread that sees the flag without taking the lock
    // then also sees the finished image.
    slot.loaded.store(true);
    return slot.image;
}

int SceneResourceManager::loadImageFile(const QString &name, QImage *image)
{
    PESTD_ASSERT(image != nullptr);
    const std::lock_guard lock(m_mutex);
    return decode(name, *image);
}

// Encodes fully in memory first, so the IO manager receives nothing when encoding fails. Returns 1
// for a refused name or a failed encoding, otherwise the IO manager's own code.
int SceneResourceManager::storeImage(const QString &name, const QImage &image)
{
    const std::lock_guard lock(m_mutex);
    if (!acceptName(name))
        return 1;
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return 1;
    QImageWriter writer(&buffer, imageFormatOfResource(name));
    if (!writer.write(image))
        return 1;
    buffer.close();
    return m_ioManager->persistResource(name, data);
}

// Nothing means that no table was ever set, which differs from a table without entries.
std::optional<scene::ImageDescMap> SceneResourceManager::snapshot() const
{
    const std::lock_guard lock(m_mutex);
    return m_images;
}

// An absent or empty table takes over the other one whole. Otherwise unknown ids are added and
// known ones merged field by field; ids missing from the other table stay.
void SceneResourceManager::merge(const scene::ImageDescMap &other,
                                 const crdt::UuidIndexMap &authors)
{
    const std::lock_guard lock(m_mutex);
    if (!m_images || m_images->images.isEmpty()) {
        m_images = other;
        return;
    }
    for (auto it = other.images.cbegin(); it != other.images.cend(); ++it) {
        const auto stored = m_images->images.find(it.key());
        if (stored == m_images->images.end()) {
            m_images->images.insert(it.key(), it.value());
            continue;
        }
        // The stored description keeps its own trailing bytes.
        stored->name.merge(it->name, authors);
        stored->rect.merge(it->rect, authors);
    }
}

QString SceneResourceManager::pageName() const
{
    const std::lock_guard lock(m_mutex);
    return m_ioManager->pageName();
}

// Waits for a running load or store to finish, since those use the old manager under the same
// lock.
void SceneResourceManager::setIOManager(std::unique_ptr<scene::ISceneResourceIOManager> io)
{
    PESTD_ASSERT(io != nullptr, "scene resources need an IO manager");
    const std::lock_guard lock(m_mutex);
    m_ioManager = std::move(io);
}

// Needs the mutex held by the caller, and so asks the IO manager for the page name directly
// instead of through pageName(), which locks.
bool SceneResourceManager::acceptName(const QString &name) const
{
    if (scene::isValidImageResourceName(name))
        return true;
    LOG_WARNING(
        lcSceneResourceManager, "{}",
        sceneDebugText("Refused image resource name", name, "of page", m_ioManager->pageName()));
    return false;
}

// Also runs under the caller's lock. Returns 0 on success, 1 for a refused name or undecodable
// bytes, or the IO manager's code. The target is left alone when the name or the loading fails,
// but becomes null when decoding does.
int SceneResourceManager::decode(const QString &name, QImage &target)
{
    if (!acceptName(name))
        return 1;
    QByteArray data;
    const int code = m_ioManager->loadResource(name, data);
    if (code != 0)
        return code;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Only the decoder that the suffix names: content sniffing would hand the bytes to
    // whatever decoder claims them.
    QImageReader reader(&buffer, imageFormatOfResource(name));
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image)) {
        target = QImage();
        return 1;
    }
    target = std::move(image);
    return 0;
}
