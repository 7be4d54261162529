#pragma once

// What the item inspector overlay needs of the native side: an object's QML id and context
// URL, the clipboard, a readable font description and the active render loop.

#include <QFont>
#include <QObject>
#include <QUrl>

namespace pefm::libs::iteminspector {

class ItemInspector : public QObject
{
    Q_OBJECT

public:
    explicit ItemInspector(QObject *parent = nullptr);

    // Empty when the object has no QML context.
    Q_INVOKABLE QString nameForObject(QObject *object) const;
    Q_INVOKABLE void copyToClipboard(const QString &text) const;
    // The pixel size reads -1 for a font sized in points.
    Q_INVOKABLE QString readableFont(const QFont &font) const;
    Q_INVOKABLE QString activeRenderLoop() const;
    Q_INVOKABLE QUrl baseUrl(QObject *object) const;
};

} // namespace pefm::libs::iteminspector
