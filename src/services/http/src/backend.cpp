/*
 * Decides which HTTP transport a program uses and defines the destructors of the two abstract
 * transport classes. The environment variable is asked first, and the settings are read when it is
 * unset. Nothing is cached here, so each call decides afresh.
 */
#include "http/backend.h"

#include "http-log.h"

#include <QSettings>
#include <QVariant>

namespace http {

namespace {

constexpr const char *kCurlEnvironmentVariable = "ENABLE_CURL_HTTP_BACKEND";
constexpr const char *kCurlSettingKey = "UseCurlHttpBackend";

} // namespace

Backend::Transaction::~Transaction() = default;

Backend::~Backend() = default;

std::optional<bool> loadUseCurlBackendFromEnvVar()
{
    // Set but empty is still an answer: it is no number, so the result is false and the settings
    // are not read.
    if (!qEnvironmentVariableIsSet(kCurlEnvironmentVariable))
        return std::nullopt;
    // Base 0, as the C library reads numbers; anything that is not a number counts as 0.
    bool isNumber = false;
    const int value = qEnvironmentVariableIntValue(kCurlEnvironmentVariable, &isNumber);
    // For example, "1" and "0x10" (16) give true, while "0" and "true" give false.
    const bool useCurl = isNumber && value != 0;
    LOG_INFO(detail::lcHttpBackend, "{}={} from environment variable", kCurlEnvironmentVariable,
             useCurl);
    return useCurl;
}

bool loadUseCurlBackendFromSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Experimental"));
    const QVariant value = settings.value(QLatin1String(kCurlSettingKey), false);
    // This tests the stored type, not its content: a string passes, and toBool() then takes "",
    // "0" and "false" as false and other text as true.
    if (!value.canConvert<bool>()) {
        LOG_WARNING(detail::lcHttpBackend,
                    "{} from config not convertable to bool, using default ({})", kCurlSettingKey,
                    false);
        return false;
    }
    const bool useCurl = value.toBool();
    LOG_DEBUG(detail::lcHttpBackend, "{}={} from config", kCurlSettingKey, useCurl);
    return useCurl;
}

bool useCurlBackend()
{
    const std::optional<bool> fromEnvironment = loadUseCurlBackendFromEnvVar();
    const bool useCurl = fromEnvironment ? *fromEnvironment : loadUseCurlBackendFromSettings();
    LOG_INFO(detail::lcHttpBackend, "Using {} HTTP backend", useCurl ? "Curl" : "Qt");
    return useCurl;
}

} // namespace http
