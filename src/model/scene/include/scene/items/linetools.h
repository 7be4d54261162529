#pragma once

// The pen tools, one row each: what the stroke value, the stroke builder, the simplifier, the
// renderer, the vectorizer, handwriting and the document bar know of a tool. A tool is added
// by its enumerator in Line::Tool and its row here; the checks below the table refuse rows
// that do not follow the enumeration, and the builder's and the renderer's switches over the
// width models and pipelines name every one (a new model or pipeline is a case there).

#include "scene/items/line.h"

#include <array>
#include <cstdint>
#include <span>

// How the stroke builder derives a point's width from the pen, one model for each formula.
// The models from SharpPencilV2 on are the second generation's.
enum class LineWidthModel : std::uint8_t {
    // No point is built.
    None,
    Paintbrush,
    Pencil,
    Ballpoint,
    Marker,
    Fineliner,
    Highlighter,
    Eraser,
    SharpPencil,
    // The selection's and the eraser's marching ants.
    Ants,
    SharpPencilV2,
    PencilV2,
    BallpointV2,
    MarkerV2,
    Solid,
    Calligraphy,
    ShadingMarker,
};

constexpr bool isSecondGeneration(LineWidthModel model)
{
    return model >= LineWidthModel::SharpPencilV2;
}

// The stroke renderer's pipeline for a tool; Painted for none: the painters draw its strokes.
enum class LinePipeline : std::uint8_t {
    Painted,
    // The first brush: Solid in grey, painted in any other colour.
    GreySolid,
    Solid,
    Highlighter,
    Ants,
    Pencil,
    Ballpoint,
    MaskedEraser,
    ShadingMarker,
};

struct LineToolRow
{
    Line::Tool tool;
    bool drawing;
    // The widest point for a thickness of 1, less the 2 pixels every stroke adds; 0 for the
    // erasers, whose factor grows with the thickness.
    float widthFactor;
    bool pressureSensitive;
    bool speedSensitive;
    // What a stroke of the tool becomes in the second generation of tools.
    Line::Tool v2Tool;
    LineWidthModel width;
    LinePipeline pipeline;
    // The simplifier keeps the points where the pressure changes.
    bool simplifiesPressure;
    // A plain stroke of one width and colour, which the vectorizer writes as a path of its own
    // where nothing it overlaps comes after it.
    bool vectorizesDirectly;
    // It marks what is written (the highlighters, the shading marker) rather than writing:
    // neither handwriting nor ink that the vectorizer traces over the text.
    bool marksOver;
    // The document bar's button, -1 for none: its place from the bar's start, the stem of its
    // object name ("<stem>ToolButton") and its untranslated text (context "DocumentView").
    int barPlace = -1;
    const char *barName = nullptr;
    const char *barLabel = nullptr;
};

namespace linetools {

using W = LineWidthModel;
using P = LinePipeline;
using L = Line;

// clang-format off
// In the order of Line::Tool.
inline constexpr auto kRows = std::to_array<LineToolRow>({
//   tool               draws factor press speed  v2 tool          width model      pipeline       simplify direct marks
    {L::Paintbrush,     true,  50, true,  true,  L::Paintbrushv2,  W::Paintbrush,   P::GreySolid,  true,  false, false},
    {L::Pencil,         true,  50, true,  true,  L::Pencilv2,      W::Pencil,       P::Painted,    true,  false, false},
    {L::Ballpoint,      true,   2, true,  false, L::Ballpointv2,   W::Ballpoint,    P::Painted,    true,  false, false},
    {L::Marker,         true,  20, true,  true,  L::Markerv2,      W::Marker,       P::Painted,    true,  false, false},
    {L::Fineliner,      true,   3, false, false, L::Finelinerv2,   W::Fineliner,    P::Solid,      false, true,  false},
    {L::Highlighter,    true,  30, false, false, L::Highlighterv2, W::Highlighter,  P::Highlighter, false, true, true},
    {L::Eraser,         false,  0, false, false, L::Eraser,        W::Eraser,       P::Painted,    false, false, false},
    {L::SharpPencil,    true,   3, false, false, L::SharpPencilv2, W::SharpPencil,  P::Painted,    false, false, false},
    {L::EraseSection,   false,  3, false, false, L::EraseSection,  W::Ants,         P::Ants,       false, false, false},
    {L::ClearPage,      false,  1, false, false, L::ClearPage,     W::None,         P::Painted,    false, false, false},
    {L::ZoomTool,       false, 10, false, false, L::ZoomTool,      W::Ants,         P::Ants,       false, false, false},
    {L::SelectionTool,  false,  3, false, false, L::SelectionTool, W::Ants,         P::Ants,       false, false, false,
     1, "selection", QT_TRANSLATE_NOOP("DocumentView", "Select")},
    {L::Paintbrushv2,   true,  15, true,  true,  L::Paintbrushv2,  W::Paintbrush,   P::Painted,    true,  false, false},
    {L::SharpPencilv2,  true,   4, true,  false, L::SharpPencilv2, W::SharpPencilV2, P::Pencil,    true,  false, false},
    {L::Pencilv2,       true,  18, true,  false, L::Pencilv2,      W::PencilV2,     P::Pencil,     true,  false, false},
    {L::Ballpointv2,    true,   2, true,  true,  L::Ballpointv2,   W::BallpointV2,  P::Ballpoint,  true,  false, false,
     0, "pen", QT_TRANSLATE_NOOP("DocumentView", "Pen")},
    {L::Markerv2,       true,  20, true,  true,  L::Markerv2,      W::MarkerV2,     P::Painted,    true,  false, false},
    {L::Finelinerv2,    true,   3, false, false, L::Finelinerv2,   W::Fineliner,    P::Solid,      false, true,  false},
    {L::Highlighterv2,  true,  30, false, false, L::Highlighterv2, W::Highlighter,  P::Highlighter, false, true, true},
    {L::SolidPen,       true,   2, false, false, L::SolidPen,      W::Solid,        P::Solid,      false, false, false},
    {L::ReservedPen,    true,   2, false, false, L::ReservedPen,   W::Solid,        P::Solid,      false, false, false},
    {L::Calligraphy,    true,   6, true,  false, L::Calligraphy,   W::Calligraphy,  P::Solid,      true,  false, false},
    {L::MaskedEraser,   false,  0, false, false, L::MaskedEraser,  W::Eraser,       P::MaskedEraser, false, false, false},
    {L::ShadingMarker,  true,  10, true,  true,  L::ShadingMarker, W::ShadingMarker, P::ShadingMarker, true, false, true},
    {L::Undefined,      false,  1, false, false, L::Undefined,     W::None,         P::Painted,    false, false, false},
});
// clang-format on

// Null for a value outside the enumeration.
constexpr const LineToolRow *row(Line::Tool tool)
{
    const auto index = static_cast<std::int64_t>(tool);
    if (index < 0 || index >= static_cast<std::int64_t>(kRows.size()))
        return nullptr;
    return &kRows[static_cast<std::size_t>(index)];
}

constexpr bool rowsFollowTheEnumeration()
{
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (static_cast<std::size_t>(kRows[i].tool) != i)
            return false;
    }
    return true;
}

// A tool that draws builds points with a width, and its second-generation tool is one of its
// own generation that maps to itself.
constexpr bool drawingRowsAreWhole()
{
    for (const LineToolRow &tool : kRows) {
        if (!tool.drawing)
            continue;
        if (tool.width == LineWidthModel::None || tool.widthFactor <= 0)
            return false;
        const LineToolRow *v2 = row(tool.v2Tool);
        if (!v2 || v2->v2Tool != v2->tool || !v2->drawing)
            return false;
    }
    return true;
}

// Each button of the bar has a name and a text, and its own place; the places run from 0 on.
constexpr bool barPlacesAreWhole()
{
    int buttons = 0;
    for (const LineToolRow &tool : kRows) {
        if (tool.barPlace < 0)
            continue;
        if (!tool.barName || !tool.barLabel)
            return false;
        ++buttons;
        for (const LineToolRow &other : kRows) {
            if (&other != &tool && other.barPlace == tool.barPlace)
                return false;
        }
    }
    for (const LineToolRow &tool : kRows) {
        if (tool.barPlace >= buttons)
            return false;
    }
    return true;
}

// Every enumerator of Line::Tool, by name: the compiler cannot list an enumeration's values,
// but it does refuse a switch that misses one (made an error here), so that a new enumerator
// does not build until it is named below, and then not until it has its row.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
#endif
constexpr bool isEnumerator(Line::Tool tool)
{
    switch (tool) {
    case L::Paintbrush:
    case L::Pencil:
    case L::Ballpoint:
    case L::Marker:
    case L::Fineliner:
    case L::Highlighter:
    case L::Eraser:
    case L::SharpPencil:
    case L::EraseSection:
    case L::ClearPage:
    case L::ZoomTool:
    case L::SelectionTool:
    case L::Paintbrushv2:
    case L::SharpPencilv2:
    case L::Pencilv2:
    case L::Ballpointv2:
    case L::Markerv2:
    case L::Finelinerv2:
    case L::Highlighterv2:
    case L::SolidPen:
    case L::ReservedPen:
    case L::Calligraphy:
    case L::MaskedEraser:
    case L::ShadingMarker:
    case L::Undefined:
        return true;
    }
    return false;
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The enumerators run from 0 without a gap, one row each; the values past the rows are
// looked at far enough for any new enumerator's.
constexpr bool everyEnumeratorHasItsRow()
{
    for (std::int64_t value = -64; value < static_cast<std::int64_t>(kRows.size()) + 64; ++value) {
        const bool inRows = value >= 0 && value < static_cast<std::int64_t>(kRows.size());
        if (isEnumerator(static_cast<Line::Tool>(value)) != inRows)
            return false;
    }
    return true;
}

static_assert(rowsFollowTheEnumeration(), "a pen tool's row out of the order of Line::Tool");
static_assert(everyEnumeratorHasItsRow(), "an enumerator of Line::Tool without its row");
static_assert(drawingRowsAreWhole(), "a drawing tool without a width or a second generation");
static_assert(barPlacesAreWhole(), "a bar button without its name, text or place");

} // namespace linetools

constexpr std::span<const LineToolRow> lineTools()
{
    return linetools::kRows;
}

// Null for a value outside the enumeration, which counts as no drawing tool.
constexpr const LineToolRow *lineTool(Line::Tool tool)
{
    return linetools::row(tool);
}
