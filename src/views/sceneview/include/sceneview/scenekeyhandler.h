#pragma once

// Turns a key with its modifiers and text into a page editor action under the conventions of
// one platform flavour (word and line moves, redo, word deletion differ between them).

#include "sceneview/scenekeyhandleraction.h"

#include <QObject>
#include <QString>

class SceneKeyHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Flavor flavor READ flavor WRITE setFlavor NOTIFY flavorChanged)

public:
    enum Flavor { Windows = 0, Apple = 1 };
    Q_ENUM(Flavor)

    using QObject::QObject;

    Flavor flavor() const { return m_flavor; }
    void setFlavor(Flavor flavor);

    Q_INVOKABLE SceneKeyHandlerAction process(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                              bool isAutoRepeat, const QString &text) const;

Q_SIGNALS:
    void flavorChanged();

private:
    Flavor m_flavor = Apple;
};
