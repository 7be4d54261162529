#pragma once

// The two undoable changes of the page text's column. Both are symmetric: every redo swaps
// the scene's value with the one the action holds, so the next redo (the undo) restores it.

#include "scene/actions/sceneaction.h"
#include "scene/text/scenetextitem.h"

#include <optional>

class SceneSetRootDocumentTextWidthAction : public SymmetricSceneAction
{
public:
    explicit SceneSetRootDocumentTextWidthAction(double width) : m_width(width) { }

    void redo(Scene &scene) override;
    double width() const { return m_width; }

private:
    double m_width;
};

class SceneSetRootDocumentTextPreferredLayoutAction : public SymmetricSceneAction
{
public:
    using Layout = SceneTextItem::PreferredLayout;

    SceneSetRootDocumentTextPreferredLayoutAction(Layout layout, double width)
        : m_layout(layout), m_width(width)
    { }
    // Without a layout the redo derives one from the page's width at that moment.
    explicit SceneSetRootDocumentTextPreferredLayoutAction(std::optional<double> width)
        : m_width(width)
    { }

    void redo(Scene &scene) override;
    std::optional<Layout> layout() const { return m_layout; }
    std::optional<double> width() const { return m_width; }

    // The layout whose default column a width is: Narrow, Medium or Wide, else Auto.
    static Layout layoutForWidth(double width);

private:
    std::optional<Layout> m_layout;
    std::optional<double> m_width;
};

// The column width QML asks for with a layout: Narrow 740, Medium 936 (half the portrait
// page's height), Wide 1152, none for Reflow and Auto (0); 936 with a warning otherwise.
double defaultTextWidthForLayout(SceneTextItem::PreferredLayout layout);
