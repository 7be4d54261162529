/*
 * Builds the "name/version (system; comment)" user agent string, taking a missing name or version
 * from the program itself.
 */
#include "http/user-agent.h"

#include "version/version.h"

#include <QCoreApplication>

#include <fmt/format.h>

namespace http {

std::string defaultUserAgent(const UserAgentOptions &options)
{
    // Only an unset option falls back; one set to an empty string stays empty.
    const std::string name
        = options.name.value_or(QCoreApplication::applicationName().toStdString());
    const std::string version = options.version.value_or(pefm::libs::version::getVersion());
    const std::string comment = options.comment.value_or(std::string());
    const std::string system = pefm::libs::version::getSystemInfo();
    if (comment.empty())
        return fmt::format("{}/{} ({})", name, version, system);
    return fmt::format("{}/{} ({}; {})", name, version, system, comment);
}

} // namespace http
