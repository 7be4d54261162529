#pragma once

// Waits for a probe signal on a bus connection: what a stand-in sent before it has reached
// the connection by then, since the bus keeps one sender's messages in their order.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QTest>

class BusProbe : public QObject
{
    Q_OBJECT

public:
    explicit BusProbe(QDBusConnection bus) : m_bus(std::move(bus))
    {
        m_bus.connect({}, {}, QStringLiteral("no.corvantine.test.Impostor"),
                      QStringLiteral("probe"), this, SLOT(heard()));
    }
    ~BusProbe() override
    {
        m_bus.disconnect({}, {}, QStringLiteral("no.corvantine.test.Impostor"),
                         QStringLiteral("probe"), this, SLOT(heard()));
    }

    int seen() const { return m_count; }
    // True once more probes than `before` came; the bound is for a loaded machine.
    bool waitBeyond(int before, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return m_count > before; }, timeoutMs);
    }

public Q_SLOTS:
    void heard() { ++m_count; }

private:
    QDBusConnection m_bus;
    int m_count = 0;
};
