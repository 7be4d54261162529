// The two text forms of the recovery program's errors: the human texts that go into trace
// records and the diagnostic texts of the exit report, nesting included.

#include "recovery/core/errors.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace qzrecover {
namespace {

struct ErrorRow
{
    const char *name;
    RecoveryError error;
    const char *human;
    const char *diagnostic;
};

RecoveryError withText(RecoveryError::Kind kind, std::string text, std::int32_t code = 0)
{
    RecoveryError error(kind);
    error.text = std::move(text);
    error.code = code;
    return error;
}

TEST(RecoveryErrors, HumanAndDiagnosticTexts)
{
    using K = RecoveryError::Kind;
    using D = DownloadError::Kind;
    const std::vector<ErrorRow> rows = {
        {"no device", K::NoDeviceInRecovery, "No device in recovery mode detected",
         "NoDeviceInRecovery"},
        {"several devices", K::MultipleDevicesInRecovery,
         "Multiple devices in recovery mode detected, use usbpath argument to differentiate or "
         "disconnect!",
         "MultipleDevicesInRecovery"},
        {"dead code", K::DeadCode, "Dead code, should never get here!", "DeadCode"},
        {"empty binary name keeps its blank", withText(K::BinaryDoesNotExist, ""),
         "target binary does not exist: ", "BinaryDoesNotExist(\"\")"},
        {"negative sudo code", withText(K::SudoExitError, "mount", -3),
         "sudo mount returned an error code: -3", "SudoExitError(\"mount\", -3)"},
        {"bucket", K::BucketVersionNotFound, "No match for version in bucket",
         "BucketVersionNotFound"},
        {"download wraps destination",
         DownloadError::withText(D::Destination, "No writable paths to store artifacts in"),
         "Download module error",
         "Download(Destination(\"No writable paths to store artifacts in\"))"},
        {"download of any kind has one human text", DownloadError::plain(D::Other),
         "Download module error", "Download(Other)"},
        {"stream", DownloadError::plain(D::Stream), "Download module error", "Download(Stream)"},
        {"marker quotes its text", DownloadError::withText(D::ErrorParsingMarker, "v1.0 \"x\"\\"),
         "Download module error", "Download(ErrorParsingMarker(\"v1.0 \\\"x\\\"\\\\\"))"},
        {"flashing program code above 2^31",
         UuuError {UuuError::Kind::UUUFailure, {}, static_cast<std::int32_t>(0xC0000005u), {}, {}},
         "Flash issues", "Flash(UUUFailure(-1073741819))"},
        {"device not restarted", UuuError {UuuError::Kind::DeviceNotRestarted, "reset", 0, {}, {}},
         "Flash issues", "Flash(DeviceNotRestarted(\"reset\"))"},
        {"unexpected mode", UuuError {UuuError::Kind::UnExpectedDeviceMode, "U-Boot FB", 0, {}, {}},
         "Flash issues", "Flash(UnExpectedDeviceMode(\"U-Boot FB\"))"},
        {"no device to flash", UuuError {UuuError::Kind::NoDevice, {}, 0, {}, {}}, "Flash issues",
         "Flash(NoDevice)"},
        {"flash arguments", PublicAccessError {PublicAccessError::Kind::Conversion, {}},
         "Flash Args error", "FlashArg(Conversion)"},
        {"usb path", UsbPathError {UsbPathError::Kind::USBTreeSyntax, "1:0"}, "USB error",
         "USBError(USBTreeSyntax(\"1:0\"))"},
        {"a Windows path shows doubled backslashes",
         withText(K::BinaryDoesNotExist, "C:\\tools\\uuu.exe"),
         "target binary does not exist: C:\\tools\\uuu.exe",
         "BinaryDoesNotExist(\"C:\\\\tools\\\\uuu.exe\")"},
        {"control characters escaped", withText(K::BinaryDoesNotExist, "a\nb\x01"),
         "target binary does not exist: a\nb\x01", "BinaryDoesNotExist(\"a\\nb\\u{1}\")"},
    };
    for (const ErrorRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.error.human(), row.human);
        EXPECT_EQ(row.error.diagnostic(), row.diagnostic);
    }
}

// The exit report's sentence: some words for every failure, and no variant's name, also
// for the errors whose raising step said nothing more.
TEST(RecoveryErrors, EveryFailureHasASentenceWithoutVariantNames)
{
    using K = RecoveryError::Kind;
    using D = DownloadError::Kind;
    using U = UuuError::Kind;
    const std::regex variantName(
        R"(\b(NoDeviceInRecovery|MultipleDevicesInRecovery|DeadCode|BinaryDoesNotExist|)"
        R"(SudoExitError|BucketVersionNotFound|Io|Download|Flash|FlashArg|USBError|Http|Stream|)"
        R"(Destination|ErrorParsingMarker|Other|Message|UnExpectedDeviceMode|NoDevice|UUUFailure|)"
        R"(DeviceNotRestarted|IO|CommandNotSupported|NoObject|Json|Conversion|USBTreeSyntax|Fmt|)"
        R"(Regex)\b|Os \{)");
    const std::error_code io = std::make_error_code(std::errc::no_space_on_device);
    std::vector<RecoveryError> errors;
    for (const K kind : {K::NoDeviceInRecovery, K::MultipleDevicesInRecovery, K::DeadCode,
                         K::BinaryDoesNotExist, K::SudoExitError, K::BucketVersionNotFound})
        errors.push_back(withText(kind, "mount"));
    errors.push_back(RecoveryError::ioError(io));
    errors.push_back(DownloadError::ioError(io));
    for (const D kind : {D::Http, D::Destination, D::ErrorParsingMarker, D::Message})
        errors.push_back(DownloadError::withText(kind, "what the step said"));
    for (const D kind : {D::Stream, D::Other})
        errors.push_back(DownloadError::plain(kind));
    for (const U kind : {U::UnExpectedDeviceMode, U::NoDevice, U::UUUFailure, U::DeviceNotRestarted,
                         U::IO, U::CommandNotSupported})
        errors.push_back(UuuError {kind, "restore", 1, io, {}});
    errors.push_back(PublicAccessError {PublicAccessError::Kind::Json, "bad"});
    errors.push_back(UsbPathError {UsbPathError::Kind::USBTreeSyntax, "1:0"});
    for (const RecoveryError &error : errors) {
        SCOPED_TRACE(error.diagnostic());
        const std::string sentence = error.explain();
        EXPECT_GT(sentence.size(), 10u);
        std::smatch found;
        EXPECT_FALSE(std::regex_search(sentence, found, variantName)) << sentence;
    }
    // What the raising step said stands instead.
    EXPECT_EQ(RecoveryError(DownloadError::plain(D::Stream).explained("In words.")).explain(),
              "In words.");
}

TEST(RecoveryErrors, IoErrorsNameTheSystemError)
{
    const RecoveryError error
        = DownloadError::ioError(std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(error.diagnostic(),
              "Download(Io(Os { code: 2, message: \"No such file or directory\" }))");
    EXPECT_EQ(RecoveryError::ioError(std::make_error_code(std::errc::io_error)).human(),
              "input/output error");
}

TEST(RecoveryErrors, UsbPathErrorsAndTheirCauses)
{
    const UsbPathError syntax {UsbPathError::Kind::USBTreeSyntax, "1:0"};
    EXPECT_EQ(
        syntax.human(),
        "USB tree input parameter 1:0, does not conform to syntax, <string>:[0-9a-fA-F]{1,7}");
    EXPECT_FALSE(syntax.cause());
    const UsbPathError fmt {UsbPathError::Kind::Fmt, {}};
    EXPECT_EQ(fmt.human(), "fmt error");
    EXPECT_EQ(fmt.diagnostic(), "Fmt(Error)");
    const UsbPathError regex {UsbPathError::Kind::Regex, "missing )"};
    EXPECT_EQ(regex.human(), "regex error");
    EXPECT_EQ(regex.cause(), "missing )");
}

} // namespace
} // namespace qzrecover
