.pragma library

// The item inspector's logic: finding the item under a click, the rows that describe it and
// the texts they show. `inspector` is the native helper (the context property
// "itemInspector"); every function takes it as an argument so that this file keeps no state.

var neverEditedKeys = ["children", "implicitWidth", "implicitHeight", "activeFocus", "paintedWidth",
                       "paintedHeight", "sourceSize", "colorSpace", "status"]
var skippedKeys = ["children", "data", "palette", "visibleChildren", "anchors", "layer", "border",
                   "transformOrigin", "transformOriginPoint", "parent", "fontinfo"]
var skippedValues = ["", "QQuickAnchorLine()", "QRectF(0, 0, 0, 0)"]
var leadingKeys = ["id", "parent", "children", "reference", "url", "visible", "enabled", "text"]
var panelMargin = 50

// The object's type as its string form gives it, without Qt Quick's class prefix and
// without the suffix QML adds to types defined in QML files.
function typeName(object) {
    var text = String(object)
    if (text.indexOf("QQuick") === 0)
        text = text.substring(6)
    var end = text.indexOf("_QML")
    if (end < 0)
        end = text.indexOf("(0x")
    return end >= 0 ? text.substring(0, end) : text
}

function shortName(object, inspector) {
    if (!object)
        return ""
    var id = inspector ? inspector.nameForObject(object) : ""
    return "<b>" + typeName(object) + "</b>" + (id ? " (" + id + ")" : "")
}

function address(object) {
    var text = String(object)
    var open = text.indexOf("(")
    var close = open >= 0 ? text.indexOf(")", open) : -1
    return close > open ? text.substring(open + 1, close) : ""
}

function shortUrl(url) {
    var text = String(url)
    var start = text.indexOf("/qml/")
    if (start < 0)
        start = text.indexOf("/ark/")
    return start >= 0 ? text.substring(start + 1) : text
}

// Keeps a panel of `size` placed near `position` inside an overlay of `extent`.
function placeWithMargin(position, extent, size) {
    var placed = position - panelMargin
    if (placed < panelMargin)
        placed = panelMargin
    if (placed + size - extent > panelMargin)
        placed = extent - size - 2 * panelMargin
    return placed
}

// Whether (x, y), in the child's own coordinates, falls on the child: on the rectangle its
// children cover when there is one, edges included, else on the child itself.
function holdsPoint(child, x, y) {
    var area = child.childrenRect
    if (area.width > 0 && area.height > 0)
        return x >= area.x && x <= area.x + area.width && y >= area.y && y <= area.y + area.height
    return child.contains(Qt.point(x, y))
}

// The item under (x, y), in `parent`'s coordinates. Children are walked from the last to
// the first: the order they stack in says more than their z.
function findItem(parent, x, y) {
    var children = parent.children
    for (var i = children.length - 1; i >= 0; --i) {
        var child = children[i]
        if (child.dontInspect === true || !child.visible)
            continue
        var point = child.mapFromItem(parent, x, y)
        if (!holdsPoint(child, point.x, point.y))
            continue
        if (child.children.length === 0)
            return child
        var found = findItem(child, point.x, point.y)
        if (found && found.visible && found.enabled && found.z <= child.z)
            return found
    }
    return null
}

function childRows(item, inspector) {
    var rows = []
    for (var i = 0; i < item.children.length; ++i) {
        var child = item.children[i]
        rows.push({ key: "child", text: "<font color='purple'>" + shortName(child, inspector) + "</font>",
                    value: child, item: item, pObject: child, isHidden: !child.visible })
    }
    return rows
}

function propertyRows(item, inspector, seen) {
    var rows = []
    for (var key in item) {
        if (skippedKeys.indexOf(key) >= 0 || seen[key])
            continue
        var value
        try {
            value = item[key]
        } catch (error) {
            continue
        }
        if (typeof value === "function")
            continue
        var text = String(value)
        if (skippedValues.indexOf(text) >= 0)
            continue
        seen[key] = true
        if (key === "font" && inspector)
            text = inspector.readableFont(value)
        rows.push({ key: key, text: "<b>" + key + "</b>: " + text, value: value, item: item })
    }
    return rows
}

function orderRows(rows) {
    var leading = []
    var rest = []
    for (var i = 0; i < rows.length; ++i) {
        if (leadingKeys.indexOf(rows[i].key) >= 0)
            leading.push(rows[i])
        else
            rest.push(rows[i])
    }
    leading.sort(function (a, b) { return leadingKeys.indexOf(a.key) - leadingKeys.indexOf(b.key) })
    rest.sort(function (a, b) { return a.key.localeCompare(b.key) })
    return leading.concat(rest)
}

function buildRows(item, inspector) {
    var parentItem = item.parent
    var rows = [{ key: "parent", text: "<b>parent:</b><font color='purple'> " + shortName(parentItem, inspector),
                  value: parentItem, item: item, pObject: parentItem }]
    if (item.children.length > 0) {
        rows.push({ key: "children", text: "<b>children: " + item.children.length + " </b>",
                    value: childRows(item, inspector), item: item })
    }
    rows.push({ key: "id", text: shortName(item, inspector),
                value: inspector ? inspector.nameForObject(item) : "", item: item })
    var url = inspector ? inspector.baseUrl(item) : ""
    rows.push({ key: "url", text: "<b>Url:</b> <font color='#0366d6'>" + shortUrl(url) + "</font>",
                value: url, item: item })
    rows.push({ key: "reference", text: "<b>ref:</b> " + address(item), value: address(item), item: item })
    var seen = {}
    for (var i = 0; i < rows.length; ++i)
        seen[rows[i].key] = true
    return orderRows(rows.concat(propertyRows(item, inspector, seen)))
}

var ownRowKeys = ["parent", "children", "child", "id", "url", "reference"]

function isEditable(row) {
    return ownRowKeys.indexOf(row.key) < 0 && neverEditedKeys.indexOf(row.key) < 0
}

// The text a copy of the row shows in its notice: the id of what it points to, else its value.
function copiedName(row, inspector) {
    var id = row.pObject && inspector ? inspector.nameForObject(row.pObject) : ""
    return id ? id : String(row.value === undefined || row.value === null ? "" : row.value)
}
