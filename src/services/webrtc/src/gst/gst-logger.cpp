#include "gst-rtc.h"

#include <gst/gst.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace rtc::gstreamer {
namespace {

std::mutex loggerMutex;
LogCallback loggerCallback;
// Asked for before GStreamer started: it is given the level once it runs.
std::optional<LogLevel> loggerLevel;
bool gstreamerStarted = false;

LogLevel levelOf(GstDebugLevel level)
{
    switch (level) {
    case GST_LEVEL_ERROR:
        return LogLevel::Error;
    case GST_LEVEL_WARNING:
    case GST_LEVEL_FIXME:
        return LogLevel::Warning;
    case GST_LEVEL_INFO:
        return LogLevel::Info;
    case GST_LEVEL_DEBUG:
        return LogLevel::Debug;
    default:
        return LogLevel::Verbose;
    }
}

GstDebugLevel gstLevelOf(LogLevel level)
{
    switch (level) {
    case LogLevel::None:
        return GST_LEVEL_NONE;
    case LogLevel::Fatal:
    case LogLevel::Error:
        return GST_LEVEL_ERROR;
    case LogLevel::Warning:
        return GST_LEVEL_WARNING;
    case LogLevel::Info:
        return GST_LEVEL_INFO;
    case LogLevel::Debug:
        return GST_LEVEL_DEBUG;
    case LogLevel::Verbose:
        return GST_LEVEL_LOG;
    }
    return GST_LEVEL_WARNING;
}

void logToCallback(GstDebugCategory *category, GstDebugLevel level, const gchar *, const gchar *,
                   gint, GObject *, GstDebugMessage *message, gpointer)
{
    if (level > gst_debug_category_get_threshold(category))
        return;
    std::lock_guard lock(loggerMutex);
    if (loggerCallback)
        loggerCallback(levelOf(level),
                       std::string(gst_debug_category_get_name(category)) + ": "
                           + gst_debug_message_get(message));
}

// Once GStreamer runs.
void installLogger(LogLevel level)
{
    static std::atomic<bool> installed = false;
    if (!installed.exchange(true)) {
        gst_debug_remove_log_function(gst_debug_log_default);
        gst_debug_add_log_function(logToCallback, nullptr, nullptr);
    }
    // GST_DEBUG, when a person sets it, says what they want to see.
    if (!g_getenv("GST_DEBUG"))
        gst_debug_set_default_threshold(gstLevelOf(level));
}

} // namespace

void ensureGstreamer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        std::optional<LogLevel> level;
        {
            std::lock_guard lock(loggerMutex);
            gstreamerStarted = true;
            level = loggerLevel;
        }
        if (level)
            installLogger(*level);
    });
}

void initLogger(LogLevel level, LogCallback callback)
{
    // GStreamer starts with the first peer connection, not here: on a first start it scans
    // every plugin it has, and the program's window would wait for that.
    bool started = false;
    {
        std::lock_guard lock(loggerMutex);
        loggerCallback = std::move(callback);
        loggerLevel = level;
        started = gstreamerStarted;
    }
    if (started)
        installLogger(level);
}

} // namespace rtc::gstreamer
