#pragma once

// Drawing a text: its laid-out paragraphs, the selection and the cursor, and the markers of
// list paragraphs. The layout draws no cursor of its own: the text's cursor may stand on
// pending lines or inside preedit text, which the layout knows nothing of.

#include <QRectF>

class QPainter;
class QTextDocument;
class PendingLines;
class TextComposition;
class TextCursor;
class TextGeometry;
class TextListMarkers;
class TextPlacement;
class TextSelection;

class TextPainter
{
public:
    // What a drawing for a render target asks for.
    struct Target
    {
        // The page area of the target, in page coordinates: list markers are drawn only for
        // the paragraphs near it.
        QRectF sceneRect;
        // The page area the text is clipped to.
        QRectF clip;
        bool selectionAndCursor = false;
        bool lightTheme = true;
    };

    // Everything given must outlive the painter.
    TextPainter(QTextDocument &document, TextGeometry &geometry, const TextPlacement &placement,
                const TextSelection &selection, const TextCursor &cursor,
                const TextComposition &composition, const PendingLines &pendingLines,
                TextListMarkers &listMarkers);
    TextPainter(const TextPainter &) = delete;
    TextPainter &operator=(const TextPainter &) = delete;

    // Draws the text with the painter moved to the text origin; without a target (the PDF
    // writer) all paragraphs, no selection and no cursor.
    void paint(QPainter *painter, const Target *target);

private:
    void paintCursor(QPainter *painter);
    void paintListMarkers(QPainter *painter, const Target *target);

    QTextDocument &m_document;
    TextGeometry &m_geometry;
    const TextPlacement &m_placement;
    const TextSelection &m_selection;
    const TextCursor &m_cursor;
    const TextComposition &m_composition;
    const PendingLines &m_pendingLines;
    TextListMarkers &m_listMarkers;
};
