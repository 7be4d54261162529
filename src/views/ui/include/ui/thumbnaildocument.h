#pragma once

// What the thumbnail provider needs of a library document: the thumbnail file of a page and
// the signals that tell when it changed. The entry model's document answers it.

#include <QObject>
#include <QString>

class ThumbnailDocument : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Empty when the page has no thumbnail yet; the document then has one made and emits
    // thumbnailUpdated for the page.
    virtual QString thumbnailPathForPage(int page) = 0;

Q_SIGNALS:
    void thumbnailUpdated(int pageNumber);
    void pageMapChanged();
    void orientationChanged();
};
