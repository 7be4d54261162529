#pragma once

// Holds the e-paper rendering back under a reason for at most `deadline` milliseconds, from
// QML. Without the e-paper render loop it keeps its own state and timer but blocks nothing.

#include <QQuickItem>
#include <QString>
#include <QTimer>

class EPRenderBlocker : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(int deadline READ deadline WRITE setDeadline NOTIFY deadlineChanged REQUIRED)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY reasonChanged REQUIRED)
    Q_PROPERTY(bool isBlockingUpdates READ isBlockingUpdates NOTIFY isBlockingUpdatesChanged)

public:
    explicit EPRenderBlocker(QQuickItem *parent = nullptr);
    ~EPRenderBlocker() override;

    int deadline() const { return m_deadline; }
    void setDeadline(int milliseconds);
    QString reason() const { return m_reason; }
    void setReason(const QString &reason);
    bool isBlockingUpdates() const { return m_isBlockingUpdates; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

    // For tests: the time left of the running block.
    int remainingTime() const { return m_blockTimer.remainingTime(); }

Q_SIGNALS:
    void deadlineChanged();
    void reasonChanged();
    void isBlockingUpdatesChanged();

private:
    void stopInternal();

    int m_deadline = 3141;
    QString m_reason;
    QTimer m_blockTimer;
    bool m_isBlockingUpdates = false;
};
