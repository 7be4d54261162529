/*
 * Exposes the look of a cover to QML as properties that share one notify signal, which a private
 * slot turns into a repaint. paint either hands its painter straight to drawCover or, while cached
 * is set, copies a picture stored under cacheKey. drawCover picks the shape and leaves the
 * detailed outlines to drawBook and drawSheet.
 */
#pragma once

// The outline of a library document in the shape of its kind: a notebook, an ebook, a PDF
// sheet with a folded corner, or a plain rectangle. Equal covers share one cached picture.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

class DocumentCover : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(
        DocumentType documentType READ documentType WRITE setDocumentType NOTIFY propertyChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY propertyChanged)
    Q_PROPERTY(
        qreal decorationScale READ decorationScale WRITE setDecorationScale NOTIFY propertyChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY propertyChanged)
    Q_PROPERTY(
        QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY propertyChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY propertyChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY propertyChanged)
    Q_PROPERTY(bool smooth READ coverSmooth WRITE setCoverSmooth NOTIFY propertyChanged)
    Q_PROPERTY(bool cached READ cached WRITE setCached NOTIFY propertyChanged)

public:
    // The numbers are written into the cache key, so two kinds must not share a value.
    enum DocumentType { Undefined = 0, Notebook = 1, Pdf = 2, Ebook = 3 };
    Q_ENUM(DocumentType)
    enum FillMode { Transparent = 0, Filled = 1 };
    Q_ENUM(FillMode)

    explicit DocumentCover(QQuickItem *parent = nullptr);

    DocumentType documentType() const { return m_documentType; }
    void setDocumentType(DocumentType type);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    qreal decorationScale() const { return m_decorationScale; }
    void setDecorationScale(qreal scale);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    bool coverSmooth() const { return m_smooth; }
    void setCoverSmooth(bool smooth);
    bool cached() const { return m_cached; }
    void setCached(bool cached);

    // Everything that changes the picture, decoration scale and antialiasing included.
    QString cacheKey() const;
    void drawCover(QPainter *painter) const;
    void paint(QPainter *painter) override;

Q_SIGNALS:
    // Notify signal of all the properties, so a change to one makes QML re-read bindings on the
    // others too.
    void propertyChanged();

private Q_SLOTS:
    void handlePropertyChange();

private:
    void drawBook(QPainter *painter, const QPen &pen) const;
    void drawSheet(QPainter *painter, const QPen &pen) const;

    DocumentType m_documentType = Undefined;
    // Zero or less draws no border.
    qreal m_borderWidth = 1.0;
    // Multiplies the notebook's 12 unit band, the 18 unit corner radius and the 40 unit fold; a
    // scale of 0.5 gives 6, 9 and 20.
    qreal m_decorationScale = 1.0;
    QColor m_color = Qt::white;
    // Drawn only in Transparent mode, to paint over the corners that lie outside the outline.
    QColor m_backgroundColor = Qt::white;
    QColor m_borderColor = Qt::black;
    FillMode m_fillMode = Transparent;
    // Affects only the copying of a cached picture, not its content, so the cache key leaves it
    // out.
    bool m_smooth = true;
    bool m_cached = true;
    QImage m_picture;
};
