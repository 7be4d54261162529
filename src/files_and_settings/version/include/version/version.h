#pragma once

// Which system the program runs on and which version of the program this is.

#include <QByteArray>
#include <QOperatingSystemVersion>
#include <QString>

#include <string>

namespace pefm::libs::version {

// "<product type> <product version>", with " build <number>" on Windows 10 and later
// ("windows 11 build 22631"). The system part of the user agent.
std::string getSystemInfo();
// getSystemInfo for a given system.
std::string systemInfoText(const QString &productType, const QString &productVersion,
                           const QOperatingSystemVersion &system);

// The version text fixed when the program was built: major.minor.patch.build.
std::string getVersion();

QString osReleasePath();
// The image version named in the release file at the path, when it names a valid one;
// otherwise (no file, unreadable, over 10 MiB, no or a malformed version) the built-in text.
// Reads through the file-system service.
QString getVersionFromOsRelease(const QString &path);
// The value of the first "IMG_VERSION=" line of a release file, without the quotes around
// it; empty when there is no such line.
QString parseImageVersion(const QByteArray &content);
// Four decimal numbers, none negative, joined by full stops.
bool isValidVersion(const std::string &text);

} // namespace pefm::libs::version
