/*
 * Decides which names may stand for a stored image, finds descriptions by id, and copies cached
 * images together with their loaded flag.
 */
#include "scene/items/sceneresource.h"

#include <QChar>

namespace {

bool isHexDigitForResourceName(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// 8-4-4-4-12 hexadecimal digits.
bool isResourceNameUuid(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isHexDigitForResourceName(text[i]))
            return false;
    }
    return true;
}

} // namespace

// Points into the map itself, so the result must not be kept across a change to the map; null when
// the id is unknown.
const ImageDesc *scene::ImageDescMap::find(const QUuid &id) const
{
    const auto it = images.constFind(id);
    return it == images.cend() ? nullptr : &it.value();
}

// The stem must be a bare UUID, 36 characters, or 38 with braces, so path separators or further
// dots cannot pass.
bool scene::isValidImageResourceName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView suffix = name.sliced(dot + 1);
    if (suffix.compare(u"png", Qt::CaseInsensitive) != 0
        && suffix.compare(u"jpg", Qt::CaseInsensitive) != 0
        && suffix.compare(u"jpeg", Qt::CaseInsensitive) != 0)
        return false;
    const QStringView stem = name.first(dot);
    if (stem.size() == 38 && stem.front() == u'{' && stem.back() == u'}')
        return isResourceNameUuid(stem.sliced(1, 36));
    return isResourceNameUuid(stem);
}

// The flag is read before the image: the loader sets it last, so a set flag means the image is
// complete, while an unset one leaves this copy empty.
CachedImage::CachedImage(const CachedImage &other) : loaded(other.loaded.load())
{
    if (loaded.load(std::memory_order_relaxed))
        image = other.image;
}

CachedImage &CachedImage::operator=(const CachedImage &other)
{
    if (this != &other) {
        const bool otherLoaded = other.loaded.load();
        image = otherLoaded ? other.image : QImage();
        loaded.store(otherLoaded);
    }
    return *this;
}
