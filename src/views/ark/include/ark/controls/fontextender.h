#pragma once

// Lets a text input switch font antialiasing off (the e-paper look): the input builds its
// font on this object and takes `font` back.

#include <QFont>
#include <QObject>

namespace ark::controls {

class FontExtender : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(bool antialiasing READ antialiasing WRITE setAntialiasing NOTIFY antialiasingChanged)

public:
    explicit FontExtender(QObject *parent = nullptr);

    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    bool antialiasing() const { return m_antialiasing; }
    void setAntialiasing(bool value);

Q_SIGNALS:
    void fontChanged();
    void antialiasingChanged();

private:
    void adjustStyleStrategy();

    QFont m_font;
    bool m_antialiasing = true;
};

// Whether a file exists, for QML ("Utils" of "ark.controls").
class ArkUtils : public QObject
{
    Q_OBJECT

public:
    explicit ArkUtils(QObject *parent = nullptr);

    Q_INVOKABLE bool fileExists(const QString &fileName) const;
};

} // namespace ark::controls
