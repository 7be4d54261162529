#pragma once

// The JSON keys of the stored scene values, by field index. Entry 0 is "skip" and is never
// used as a key; a field past the end of its table is keyed by its index in decimal.

namespace serialization::fieldnames {

inline constexpr const char *lwwRegister[] = {"skip", "timestamp", "value"};

inline constexpr const char *textDocument[] = {"skip", "sequence", "formatting"};
inline constexpr const char *sequence[] = {"skip", "items"};
inline constexpr const char *textItem[]
    = {"skip", "parentId", "id", "left", "right", "deletedLength", "value"};
inline constexpr const char *textRun[] = {"skip", "str", "format"};
inline constexpr const char *paragraphFormatting[] = {"skip", "styles"};
inline constexpr const char *paragraphStyleRegister[] = {"skip", "timestamp", "value"};
inline constexpr const char *paragraphStyle[]
    = {"skip", "style_legacy", "base_style", "style_properties"};
inline constexpr const char *textSettings[] = {"skip", "textWidth"};
inline constexpr const char *textWidthRegister[] = {"skip", "timestamp", "value"};
inline constexpr const char *rootTextBlock[]
    = {"skip", "parentId", "text", "position", "textWidthLegacy", "settings"};

inline constexpr const char *imageItem[]
    = {"skip", "imageRef", "boundsTimestamp", "vertices", "indices", "moveId"};
inline constexpr const char *imageRegister[] = {"skip", "timestamp", "value"};
inline constexpr const char *glyphRange[]
    = {"skip",  "parentId", "start", "length",        "color",    "text",
       "rects", "first",    "last",  "includeLastId", "colorCode"};
inline constexpr const char *line[]
    = {"skip",   "tool", "color",  "thicknessScale", "startingLength",
       "points", "ts",   "moveId", "argbCode"};
inline constexpr const char *linePoint[] = {"skip", "x", "y", "speed", "dir", "width", "press"};
inline constexpr const char *groupItem[] = {"skip", "parentId", "nodeId"};

} // namespace serialization::fieldnames
