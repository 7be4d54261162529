/*
 * Installs a Qt message handler that stores the messages of one category in the living capture.
 * The handler is a plain function without an argument for its owner, so it finds the capture
 * through a global pointer; that pointer holds one capture and is cleared at its end, so captures
 * must not overlap.
 */
#include "log-capture.h"

#include <QLoggingCategory>

#include <atomic>
#include <cstring>

namespace fstest {
namespace {

std::atomic<LogCapture *> g_capture {nullptr};

} // namespace

LogCapture::LogCapture(bool withDebug) : m_withDebug(withDebug)
{
    // This replaces the rules set by earlier calls of setFilterRules; it doesn't add to them.
    if (withDebug)
        QLoggingCategory::setFilterRules(QStringLiteral("qz.filesystem.debug=true"));
    // Set before the handler is installed, so the first message already finds its capture.
    g_capture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
    if (m_withDebug)
        QLoggingCategory::setFilterRules(QString());
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Messages of other categories are dropped here, not handed to the previous handler.
    LogCapture *capture = g_capture;
    if (capture == nullptr || context.category == nullptr
        || std::strcmp(context.category, "qz.filesystem") != 0)
        return;
    std::lock_guard lock(capture->m_mutex);
    capture->m_records.push_back({type, text});
}

QStringList LogCapture::messages(QtMsgType type) const
{
    std::lock_guard lock(m_mutex);
    QStringList result;
    for (const Record &record : m_records) {
        if (record.type == type)
            result.append(record.text);
    }
    return result;
}

bool LogCapture::has(QtMsgType type, const QString &text) const
{
    // Compares whole messages, not parts. messages() locks the mutex itself, so it must not be
    // held here.
    return messages(type).contains(text);
}

std::string LogCapture::dump() const
{
    std::lock_guard lock(m_mutex);
    std::string text;
    for (const Record &record : m_records)
        text += std::to_string(record.type) + ": " + record.text.toStdString() + "\n";
    return text;
}

} // namespace fstest
