#pragma once

// Keeps the font style strategy of any item with a `font` property at a chosen value, from
// outside the item: whenever the item's font changes, the strategy is set back.

#include <QObject>
#include <QPointer>
#include <QQuickItem>

class FontStyleHelper : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(
        int styleStrategy READ styleStrategy WRITE setStyleStrategy NOTIFY styleStrategyChanged)

public:
    // The values of QFont::StyleStrategy that QML may ask for.
    enum StyleStrategy {
        Default = 1,
        NoAntialias = 256,
        Antialias = 128,
        NoSubPixel = 2048,
    };
    Q_ENUM(StyleStrategy)

    explicit FontStyleHelper(QObject *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    int styleStrategy() const { return m_styleStrategy; }
    void setStyleStrategy(int styleStrategy);

public Q_SLOTS:
    void onFontChanged();

Q_SIGNALS:
    void targetChanged();
    void styleStrategyChanged();

private:
    // Not owned; guarded so that a target destroyed before the helper is never written to.
    QPointer<QQuickItem> m_target;
    int m_styleStrategy = Default;
};
