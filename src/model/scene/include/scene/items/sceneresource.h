#pragma once

// The images of a page scene. Image items and inline images of the page text name an image
// by a QUuid; the scene's image table maps each to a description whose name is the stored
// resource holding the encoded image. The resources themselves live outside the scene and
// are read and written through the IO interface that the scene's owner provides (the page
// keeps them as files of the page folder).

#include "crdt/lwwregister.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

// One image resource. The suffix of the name (after its last dot) is the image format the
// resource is encoded in.
struct ImageDesc
{
    crdt::LwwRegister<QString> name;
    // Given by whoever inserts an inline image and handed on with it; nothing here reads it.
    crdt::LwwRegister<std::optional<QRect>> rect;
    // The end of the stored record that this version does not decode, written back.
    std::vector<std::uint8_t> trailingBytes;

    friend bool operator==(const ImageDesc &, const ImageDesc &) = default;
};

namespace scene {

// The image table of a scene. QHash shares its storage between copies until one is
// written, so taking a copy before every page write is cheap.
struct ImageDescMap
{
    QHash<QUuid, ImageDesc> images;
    // The end of the stored table block that this version does not decode, written back.
    std::vector<std::uint8_t> trailingBytes;

    // Null when the table holds no description of id.
    const ImageDesc *find(const QUuid &id) const;

    friend bool operator==(const ImageDescMap &, const ImageDescMap &) = default;
};

// Storage of a scene's encoded images. Codes other than 0 are errors; they are only logged
// and passed on.
class ISceneResourceIOManager
{
public:
    virtual int loadResource(const QString &name, QByteArray &data) = 0;
    virtual int persistResource(const QString &name, const QByteArray &data) = 0;
    virtual ~ISceneResourceIOManager() = default;
    // The page whose resources these are, as warnings name it; empty when unknown.
    virtual QString pageName() const { return {}; }
};

// Resource names arrive with page files from other devices and end up as file names and as
// the choice of image decoder, so only the form this program writes is accepted: a UUID
// (optionally in braces), a dot and one of the suffixes png, jpg or jpeg (any case).
bool isValidImageResourceName(QStringView name);

} // namespace scene

// The decoded image of one user (each image item holds one), so that it is decoded once.
// loaded turns true only after image holds the decoded picture and image never changes
// afterwards, so a reader that sees loaded may read image without a lock.
struct CachedImage
{
    QImage image;
    std::atomic<bool> loaded {false};

    CachedImage() = default;
    CachedImage(const CachedImage &other);
    CachedImage &operator=(const CachedImage &other);
};
