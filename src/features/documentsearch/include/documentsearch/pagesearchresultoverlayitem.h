#pragma once

// The highlights of in-document search hits over a page view. The hits are in scene
// coordinates of the page; the tile manager of the view maps them into the item's own
// coordinates, so the item covers the same area as that view. Each hit rectangle gets a
// copy of the page's pixels from the current tiles, then a tint (the darken mode keeps ink
// dark and colours the paper) or, for the active hit in the inverting mode, an inversion.
//
// GUI thread; Qt Quick calls paint on the GUI thread or while it is blocked.

#include "worker/documentrenderer-types.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>

class SceneTileManager;

class PageSearchResultOverlayItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_MOC_INCLUDE("sceneview/scenetilemanager.h")
    Q_PROPERTY(SceneTileManager *tileManager READ tileManager WRITE setTileManager NOTIFY
                   tileManagerChanged)
    Q_PROPERTY(QList<PageSearchResult> visibleResults READ visibleResults WRITE setVisibleResults
                   NOTIFY visibleResultsChanged)
    Q_PROPERTY(int activeResultIndex READ activeResultIndex WRITE setActiveResultIndex NOTIFY
                   activeResultIndexChanged)
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor NOTIFY
                   highlightColorChanged)
    Q_PROPERTY(QColor activeResultColor READ activeResultColor WRITE setActiveResultColor NOTIFY
                   activeResultColorChanged)
    Q_PROPERTY(HighlightMode highlightMode READ highlightMode WRITE setHighlightMode NOTIFY
                   highlightModeChanged)

public:
    enum HighlightMode {
        ColorHighlights = 0,
        InvertAndGrayHighlights = 1,
    };
    Q_ENUM(HighlightMode)

    explicit PageSearchResultOverlayItem(QQuickItem *parent = nullptr);
    ~PageSearchResultOverlayItem() override;

    SceneTileManager *tileManager() const;
    void setTileManager(SceneTileManager *manager);
    QList<PageSearchResult> visibleResults() const { return m_visibleResults; }
    void setVisibleResults(const QList<PageSearchResult> &results);
    int activeResultIndex() const { return m_activeResultIndex; }
    void setActiveResultIndex(int index);
    QColor highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const QColor &color);
    QColor activeResultColor() const { return m_activeResultColor; }
    void setActiveResultColor(const QColor &color);
    HighlightMode highlightMode() const { return m_highlightMode; }
    void setHighlightMode(HighlightMode mode);

    void paint(QPainter *painter) override;

public Q_SLOTS:
    void updateIfVisible();

Q_SIGNALS:
    void tileManagerChanged();
    void visibleResultsChanged();
    void activeResultIndexChanged();
    void highlightColorChanged();
    void activeResultColorChanged();
    void highlightModeChanged();

private:
    QPointer<SceneTileManager> m_tileManager;
    QList<PageSearchResult> m_visibleResults;
    int m_activeResultIndex = 0;
    QColor m_highlightColor;
    QColor m_activeResultColor;
    HighlightMode m_highlightMode = ColorHighlights;
};
