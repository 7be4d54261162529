#pragma once

// Carries the text read of a page on its document's worker back to the controller that asked,
// on the controller's thread. Made on that thread and held by the asking job, it goes there
// with the last of them.

#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

class PageTextRelay : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<PageTextRelay> make()
    {
        return std::shared_ptr<PageTextRelay>(new PageTextRelay, [](PageTextRelay *relay) {
            if (relay->thread() == QThread::currentThread())
                delete relay;
            else
                relay->deleteLater();
        });
    }

Q_SIGNALS:
    void read(const QString &text);

private:
    PageTextRelay() = default;
};
