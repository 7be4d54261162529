#pragma once

// The handler of the pictures of a fragment's layout: an inline SVG is drawn by the fragment
// itself, as shapes and text, and every other picture by Qt's own handler.

#include <QObject>
#include <QTextObjectInterface>

class EPubFragmentDocument;

class EPubSvgPictureHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    // `pictures` is the layout's handler that this one stands in for; the layout owns it.
    EPubSvgPictureHandler(EPubFragmentDocument *document, QTextObjectInterface *pictures);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;

private:
    EPubFragmentDocument *m_document;
    QTextObjectInterface *m_pictures;
};
