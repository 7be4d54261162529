#pragma once

#include <QByteArray>

namespace http::detail {

// The certificate authorities that both transports trust instead of the system's store:
// the PEM bytes of the file that the settings name (pefm::libs::settings::readCaBundlePath).
// Empty, which means the system's store, when no file is named or it cannot be read.
QByteArray loadConfiguredCaBundle();

} // namespace http::detail
