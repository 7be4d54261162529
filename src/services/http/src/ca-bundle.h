#pragma once

#include <QByteArray>

namespace http::detail {

// The certificate authorities that both transports trust instead of the system's store:
// the PEM bytes of the file that the settings name (pefm::libs::settings::readCaBundlePath).
// Empty, which means the system's store, when no file is named or it cannot be read.
QByteArray loadConfiguredCaBundle();
// What tells one state of that file from another (its name, and its size, change time and
// inode); empty when no file is named. A cloud that comes back with a new authority writes
// it anew, and the transports then read it again, as a restart would, instead of failing
// every handshake until then.
QByteArray configuredCaBundleStamp();

} // namespace http::detail
