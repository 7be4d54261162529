#pragma once

// Log statements. Every component owns a logging category, declared with Qt's
// Q_DECLARE_LOGGING_CATEGORY / Q_LOGGING_CATEGORY(getter, "qz.area.part", lowestLevel)
// (a function-local static behind a getter), and logs through the macros below:
//
//     LOG_WARNING(lcFileSystem, "cannot open {}: {}", path, error);
//
// A level that the category does not enable costs one test: nothing is formatted.

#include "shared/formatters.h"

#include <QByteArrayView>
#include <QLoggingCategory>
#include <QMessageLogger>
#include <QString>

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qzlog {

// Built at each log statement.
struct LogSite
{
    std::string_view format;
    const char *file;
    // The bare name of the enclosing function ("~TaskTracker", "operator ()").
    const char *function;
    std::uint32_t line;
};

using CategoryGetter = const QLoggingCategory &(*)();

namespace detail {

// The compiler names a call operator "operator()"; log lines name it "operator ()".
// Takes __func__ as the array it is, so that its length is known and the test folds while
// compiling: through a pointer it cost a strlen at every log statement, enabled or not.
// (Not consteval: clang 14 refuses the address of a consteval function in the log macros
// inside templates.)
template<std::size_t N>
constexpr const char *bareFunctionName(const char (&name)[N])
{
    return std::string_view(name, N - 1) == "operator()" ? "operator ()" : name;
}

template<typename... Args>
void write(CategoryGetter category, QtMsgType type, const LogSite &site, const Args &...args)
{
    const QLoggingCategory &cat = category();
    if (!cat.isEnabled(type))
        return;
    const QMessageLogContext context(site.file, static_cast<int>(site.line), site.function,
                                     cat.categoryName());
    std::string text;
    try {
        text = fmt::vformat(fmt::string_view(site.format.data(), site.format.size()),
                            fmt::make_format_args(args...));
    } catch (const fmt::format_error &error) {
        text = std::string("format error: ") + error.what();
    }
    // The record QMessageLogger would send for ("%s", text), without its printf parsing: the
    // text up to its first NUL, read as UTF-8, at the level given (a higher one as critical).
    // Qt's own output function still makes fatal what its settings make fatal.
    const QtMsgType sent
        = type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg ? type : QtCriticalMsg;
    qt_message_output(sent, context, QString::fromUtf8(QByteArrayView(text.c_str())));
}

} // namespace detail

template<typename... Args>
void logDebug(CategoryGetter category, const LogSite &site, const Args &...args)
{
    detail::write(category, QtDebugMsg, site, args...);
}

template<typename... Args>
void logInfo(CategoryGetter category, const LogSite &site, const Args &...args)
{
    detail::write(category, QtInfoMsg, site, args...);
}

template<typename... Args>
void logWarning(CategoryGetter category, const LogSite &site, const Args &...args)
{
    detail::write(category, QtWarningMsg, site, args...);
}

template<typename... Args>
void logCritical(CategoryGetter category, const LogSite &site, const Args &...args)
{
    detail::write(category, QtCriticalMsg, site, args...);
}

// The formatted text itself, for texts that are not log lines (a header value, a message
// shown to the user). A format that does not fit its arguments gives
// "<file>:<function>:<line> - format error: '<description>'" instead.
template<typename... Args>
std::string formatText(const LogSite &site, const Args &...args)
{
    try {
        return fmt::vformat(fmt::string_view(site.format.data(), site.format.size()),
                            fmt::make_format_args(args...));
    } catch (const fmt::format_error &error) {
        return fmt::format("{}:{}:{} - format error: '{}'", site.file, site.function, site.line,
                           error.what());
    }
}

} // namespace qzlog

#define QZ_LOG_SITE(format)                                                                        \
    ::qzlog::LogSite                                                                               \
    {                                                                                              \
        std::string_view(format), __FILE__, ::qzlog::detail::bareFunctionName(__func__),           \
            static_cast<std::uint32_t>(__LINE__)                                                   \
    }

// The level is tested before the arguments are evaluated: a debug line left out costs no
// text made for it (a node's markers, a hash in hex), even where that is built in the call.
#define QZ_LOG_AT(test, write, category, format, ...)                                              \
    ((category)().test()                                                                           \
         ? ::qzlog::write(&(category), QZ_LOG_SITE(format) __VA_OPT__(, ) __VA_ARGS__)             \
         : void())
#define LOG_DEBUG(category, format, ...)                                                           \
    QZ_LOG_AT(isDebugEnabled, logDebug, category, format __VA_OPT__(, ) __VA_ARGS__)
#define LOG_INFO(category, format, ...)                                                            \
    QZ_LOG_AT(isInfoEnabled, logInfo, category, format __VA_OPT__(, ) __VA_ARGS__)
#define LOG_WARNING(category, format, ...)                                                         \
    QZ_LOG_AT(isWarningEnabled, logWarning, category, format __VA_OPT__(, ) __VA_ARGS__)
#define LOG_CRITICAL(category, format, ...)                                                        \
    QZ_LOG_AT(isCriticalEnabled, logCritical, category, format __VA_OPT__(, ) __VA_ARGS__)
#define FORMAT_TEXT(format, ...) ::qzlog::formatText(QZ_LOG_SITE(format) __VA_OPT__(, ) __VA_ARGS__)
