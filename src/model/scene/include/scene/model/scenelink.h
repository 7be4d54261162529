#pragma once

// A link on a page: the area it covers in scene coordinates and where it leads. The links of
// a document page come from its foreign background layer; checkbox paragraphs of the page
// text answer with links of their own scheme. An empty link (null rect, empty destination)
// means that there is none.

#include <QMetaType>
#include <QObject>
#include <QRectF>
#include <QString>

class SceneLink
{
    Q_GADGET
    Q_PROPERTY(QRectF rect MEMBER rect)
    Q_PROPERTY(QString destinationUrl MEMBER destinationUrl)
    Q_PROPERTY(bool valid READ isValid)
    Q_PROPERTY(int index READ index)

public:
    QRectF rect;
    QString destinationUrl;

    bool isValid() const { return !destinationUrl.isEmpty(); }
    // The page or text index of a link of the program's own schemes ("qz...://index=N");
    // -1 for any other link.
    int index() const;

    friend bool operator==(const SceneLink &, const SceneLink &) = default;
};

Q_DECLARE_METATYPE(SceneLink)
