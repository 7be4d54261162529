#pragma once

#include <QByteArray>
#include <QHash>
#include <QPagedPaintDevice>
#include <QTextFormat>

#include <memory>

class QIODevice;

// A PDF paint device like QPdfWriter whose text layer reads as the text that was drawn. Qt's
// writer maps each glyph back to a character through the font's character map alone: a
// ligature then reads as a presentation form ("ﬁ") or not at all, and an alternate form that
// no character reaches is left out of the text, so words lose letters in readers and search.
// This writer notes the characters each glyph was shaped from and hands readers that map.
class TextPdfWriter : public QPagedPaintDevice
{
public:
    // Text whose format holds this property as true is drawn bold by stroking its letters'
    // outlines as well as filling them, in one text object: a font without a bold face (or
    // whose bold lacks some letters) is made bold so, its words read once and its pages stay
    // as small as those of plain text.
    static constexpr int StrokedBoldProperty = QTextFormat::UserProperty + 1;

    // The device must be open for writing and outlive the writer.
    explicit TextPdfWriter(QIODevice *device);
    ~TextPdfWriter() override;

    void setResolution(int resolution);
    bool newPage() override;
    // A link over `rect` (in the device's pixels) of the current page to the place of that
    // name, which setDestinations() puts on a page once every page is written.
    void addLink(const QRectF &rect, const QByteArray &name);
    // The page (counted from 0) of each named place; given before the writer ends.
    void setDestinations(const QHash<QByteArray, int> &pages);

protected:
    QPaintEngine *paintEngine() const override;
    int metric(PaintDeviceMetric id) const override;

public:
    class Engine;

private:
    explicit TextPdfWriter(Engine *engine);

    std::unique_ptr<Engine> m_engine;
};
