#include "recovery/core/errors.h"

#include "recovery/core/text.h"

#include <array>
#include <string_view>

namespace qzrecover {

namespace {

template<typename... Parts>
std::string carrying(std::string_view name, const Parts &...parts)
{
    std::string out(name);
    out += '(';
    bool first = true;
    ((out += (first ? "" : ", "), out += parts, first = false), ...);
    out += ')';
    return out;
}

} // namespace

std::string ioDiagnostic(const std::error_code &code)
{
    return "Os { code: " + std::to_string(code.value()) + ", message: " + quotedText(code.message())
        + " }";
}

std::string DownloadError::diagnostic() const
{
    switch (kind) {
    case Kind::Io:
        return carrying("Io", ioDiagnostic(io));
    case Kind::Http:
        return carrying("Http", quotedText(text));
    case Kind::Stream:
        return "Stream";
    case Kind::Destination:
        return carrying("Destination", quotedText(text));
    case Kind::ErrorParsingMarker:
        return carrying("ErrorParsingMarker", quotedText(text));
    case Kind::Other:
        return "Other";
    case Kind::Message:
        return carrying("Message", quotedText(text));
    }
    return "Other";
}

std::string DownloadError::explain() const
{
    if (!explanation.empty())
        return explanation;
    switch (kind) {
    case Kind::Io:
        return "Could not use the artifacts folder: " + io.message()
            + ". Check that it belongs to you and has free space, then run the command again.";
    case Kind::Http:
        return "Could not set up a connection to the artifact service (" + text
            + "). Run the command again.";
    case Kind::Stream:
        return "A download from the artifact service broke off before it was complete. Check "
               "the network connection and run the command again.";
    case Kind::Destination:
        return text + ".";
    case Kind::ErrorParsingMarker:
        return "The artifact service's release " + quotedText(text)
            + " is not a release number. Try again later.";
    case Kind::Other:
        return "The artifact service's answer could not be used. Try again later.";
    case Kind::Message:
        return "Downloading from the artifact service failed: " + text
            + ". Check the network connection and run the command again.";
    }
    return {};
}

std::string UuuError::diagnostic() const
{
    switch (kind) {
    case Kind::UnExpectedDeviceMode:
        return carrying("UnExpectedDeviceMode", quotedText(text));
    case Kind::NoDevice:
        return "NoDevice";
    case Kind::UUUFailure:
        return carrying("UUUFailure", std::to_string(code));
    case Kind::DeviceNotRestarted:
        return carrying("DeviceNotRestarted", quotedText(text));
    case Kind::IO:
        return carrying("IO", ioDiagnostic(io));
    case Kind::CommandNotSupported:
        return carrying("CommandNotSupported", quotedText(text));
    }
    return "NoDevice";
}

std::string UuuError::explain() const
{
    if (!explanation.empty())
        return explanation;
    const std::string again = ". Reconnect the tablet in recovery mode and run the command again.";
    switch (kind) {
    case Kind::UnExpectedDeviceMode:
        return "The tablet was found in " + text + " mode instead of recovery mode" + again;
    case Kind::NoDevice:
        return "The tablet was gone from USB when flashing was to begin" + again;
    case Kind::UUUFailure:
        return "The flashing program failed with exit code " + std::to_string(code)
            + " (see the lines above)" + again;
    case Kind::DeviceNotRestarted:
        return "The tablet did not come back after the " + text
            + ". Restart it with its power button; if it does not start, run the command again.";
    case Kind::IO:
        return "Could not run the flashing program: " + io.message() + again;
    case Kind::CommandNotSupported:
        return "This tablet cannot be flashed with the " + text + " operation.";
    }
    return {};
}

std::string PublicAccessError::diagnostic() const
{
    switch (kind) {
    case Kind::NoObject:
        return "NoObject";
    case Kind::Json:
        return carrying("Json", quotedText(json));
    case Kind::Conversion:
        return "Conversion";
    }
    return "NoObject";
}

std::string UsbPathError::human() const
{
    switch (kind) {
    case Kind::USBTreeSyntax:
        return "USB tree input parameter " + text
            + ", does not conform to syntax, <string>:[0-9a-fA-F]{1,7}";
    case Kind::Fmt:
        return "fmt error";
    case Kind::Regex:
        return "regex error";
    }
    return {};
}

std::string UsbPathError::diagnostic() const
{
    switch (kind) {
    case Kind::USBTreeSyntax:
        return carrying("USBTreeSyntax", quotedText(text));
    case Kind::Fmt:
        return carrying("Fmt", std::string("Error"));
    case Kind::Regex:
        return carrying("Regex", quotedText(text));
    }
    return {};
}

std::optional<std::string> UsbPathError::cause() const
{
    switch (kind) {
    case Kind::USBTreeSyntax:
        return std::nullopt;
    case Kind::Fmt:
        return std::string("Error");
    case Kind::Regex:
        return text;
    }
    return std::nullopt;
}

RecoveryError::RecoveryError(DownloadError error)
    : kind(Kind::Download), download(std::make_shared<const DownloadError>(std::move(error)))
{ }

RecoveryError::RecoveryError(UuuError error)
    : kind(Kind::Flash), uuu(std::make_shared<const UuuError>(std::move(error)))
{ }

RecoveryError::RecoveryError(PublicAccessError error)
    : kind(Kind::FlashArg),
      publicAccess(std::make_shared<const PublicAccessError>(std::move(error)))
{ }

RecoveryError::RecoveryError(UsbPathError error)
    : kind(Kind::USBError), usbPath(std::make_shared<const UsbPathError>(std::move(error)))
{ }

RecoveryError RecoveryError::ioError(std::error_code code)
{
    RecoveryError error(Kind::Io);
    error.io = code;
    return error;
}

std::string RecoveryError::human() const
{
    switch (kind) {
    case Kind::NoDeviceInRecovery:
        return "No device in recovery mode detected";
    case Kind::MultipleDevicesInRecovery:
        return "Multiple devices in recovery mode detected, use usbpath argument to "
               "differentiate or disconnect!";
    case Kind::DeadCode:
        return "Dead code, should never get here!";
    case Kind::BinaryDoesNotExist:
        return "target binary does not exist: " + text;
    case Kind::SudoExitError:
        return "sudo " + text + " returned an error code: " + std::to_string(code);
    case Kind::BucketVersionNotFound:
        return "No match for version in bucket";
    case Kind::Io:
        return "input/output error";
    case Kind::Download:
        return "Download module error";
    case Kind::Flash:
        return "Flash issues";
    case Kind::FlashArg:
        return "Flash Args error";
    case Kind::USBError:
        return "USB error";
    }
    return {};
}

std::string RecoveryError::explain() const
{
    switch (kind) {
    case Kind::NoDeviceInRecovery:
        // The advice is the one the device search prints when it finds nothing.
        return human() + ", connect with usb-cable and push power button to enter recovery mode";
    case Kind::Io:
        return human() + ": " + io.message();
    case Kind::Download:
        return download->explain();
    case Kind::Flash:
        return uuu->explain();
    case Kind::FlashArg:
        return "The arguments for the flashing program could not be made. Run the command again.";
    case Kind::USBError:
        return usbPath->human();
    default:
        return human();
    }
}

std::string RecoveryError::diagnostic() const
{
    switch (kind) {
    case Kind::NoDeviceInRecovery:
        return "NoDeviceInRecovery";
    case Kind::MultipleDevicesInRecovery:
        return "MultipleDevicesInRecovery";
    case Kind::DeadCode:
        return "DeadCode";
    case Kind::BinaryDoesNotExist:
        return carrying("BinaryDoesNotExist", quotedText(text));
    case Kind::SudoExitError:
        return carrying("SudoExitError", quotedText(text), std::to_string(code));
    case Kind::BucketVersionNotFound:
        return "BucketVersionNotFound";
    case Kind::Io:
        return carrying("Io", ioDiagnostic(io));
    case Kind::Download:
        return carrying("Download", download->diagnostic());
    case Kind::Flash:
        return carrying("Flash", uuu->diagnostic());
    case Kind::FlashArg:
        return carrying("FlashArg", publicAccess->diagnostic());
    case Kind::USBError:
        return carrying("USBError", usbPath->diagnostic());
    }
    return {};
}

} // namespace qzrecover
