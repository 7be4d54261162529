#pragma once

// An item of the root text's kind: it has no stored value form and no item block holds it.

#include "scene/items/sceneitem.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <memory>

namespace scenetest {

class UnstoredItem : public SceneItem
{
public:
    UnstoredItem() : SceneItem(SceneItem::Text) { }
    std::shared_ptr<SceneItem> clone() const override { return {}; }
    void paint(SceneRenderContext &) override { }
    QRectF boundingRect() const override { return {}; }
    void translate(const QPointF &) override { }
    std::uint8_t version() const override { return 1; }
    std::uint8_t minVersion() const override { return 1; }
    bool isEqual(const SceneItem &) const override { return false; }
};

} // namespace scenetest
