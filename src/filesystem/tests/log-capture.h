#pragma once

// Records the messages of the "qz.filesystem" category while it lives.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <ostream>
#include <vector>

// Readable texts in failure output (gtest finds it by argument lookup).
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace fstest {

class LogCapture
{
public:
    // With debug messages too, which the category leaves off by default.
    explicit LogCapture(bool withDebug = false);
    ~LogCapture();

    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages(QtMsgType type) const;
    bool has(QtMsgType type, const QString &text) const;
    // Every message of every level, one a line, for failure output.
    std::string dump() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    struct Record
    {
        QtMsgType type;
        QString text;
    };
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
    QtMessageHandler m_previous = nullptr;
    bool m_withDebug = false;
};

} // namespace fstest
