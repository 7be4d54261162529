#pragma once

// The five error types of the recovery program. Each has a diagnostic text (its variant and
// payload, nesting shown in full, for tests and debugging); RecoveryError and UsbPathError
// also have a human text, which goes into trace records. What a person reads when a command
// fails is explain(): what failed and what to do, in words, never a variant's name.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace qzrecover {

struct DownloadError
{
    enum class Kind { Io, Http, Stream, Destination, ErrorParsingMarker, Other, Message };
    Kind kind = Kind::Other;
    std::error_code io; // Io
    std::string text; // Http (the client's error), Destination, ErrorParsingMarker, Message
    // The step that failed says it best when it knows more than the kind tells (which file,
    // how far a download came); empty, the kind's own sentence stands in.
    std::string explanation;

    static DownloadError ioError(std::error_code code) { return {Kind::Io, code, {}, {}}; }
    static DownloadError withText(Kind kind, std::string text)
    {
        return {kind, {}, std::move(text), {}};
    }
    static DownloadError plain(Kind kind) { return {kind, {}, {}, {}}; }
    DownloadError explained(std::string sentence) &&
    {
        explanation = std::move(sentence);
        return std::move(*this);
    }
    std::string diagnostic() const;
    std::string explain() const;
};

struct UuuError
{
    enum class Kind {
        UnExpectedDeviceMode,
        NoDevice,
        UUUFailure,
        DeviceNotRestarted,
        IO,
        CommandNotSupported
    };
    Kind kind = Kind::NoDevice;
    std::string text; // UnExpectedDeviceMode, DeviceNotRestarted, CommandNotSupported
    std::int32_t code = 0; // UUUFailure
    std::error_code io; // IO
    std::string explanation; // as DownloadError's
    std::string diagnostic() const;
    std::string explain() const;
};

struct PublicAccessError
{
    enum class Kind { NoObject, Json, Conversion };
    Kind kind = Kind::NoObject;
    std::string json; // the JSON reader's error
    std::string diagnostic() const;
};

struct UsbPathError
{
    enum class Kind { USBTreeSyntax, Fmt, Regex };
    Kind kind = Kind::USBTreeSyntax;
    std::string text; // USBTreeSyntax: the refused value; Regex: the engine's error
    std::string human() const;
    std::string diagnostic() const;
    // The engine's error for Regex, "Error" for Fmt, none for USBTreeSyntax.
    std::optional<std::string> cause() const;
};

struct RecoveryError
{
    enum class Kind {
        NoDeviceInRecovery,
        MultipleDevicesInRecovery,
        DeadCode,
        BinaryDoesNotExist,
        SudoExitError,
        BucketVersionNotFound,
        Io,
        Download,
        Flash,
        FlashArg,
        USBError
    };
    Kind kind = Kind::DeadCode;
    std::string text; // BinaryDoesNotExist, SudoExitError
    std::int32_t code = 0; // SudoExitError
    std::error_code io; // Io
    std::shared_ptr<const DownloadError> download;
    std::shared_ptr<const UuuError> uuu;
    std::shared_ptr<const PublicAccessError> publicAccess;
    std::shared_ptr<const UsbPathError> usbPath;

    RecoveryError() = default;
    RecoveryError(Kind kind) : kind(kind) { }
    RecoveryError(DownloadError error);
    RecoveryError(UuuError error);
    RecoveryError(PublicAccessError error);
    RecoveryError(UsbPathError error);
    static RecoveryError ioError(std::error_code code);

    std::string human() const;
    std::string diagnostic() const;
    // The exit report's sentence.
    std::string explain() const;
};

// The diagnostic text of a system I/O error.
std::string ioDiagnostic(const std::error_code &code);

} // namespace qzrecover
