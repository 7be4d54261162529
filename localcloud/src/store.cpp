#include "store.h"

#include "localcloud-log.h"
#include "secret-files.h"

#include "filesystem/file-system.h"

namespace localcloud {

Store::Store(FileSystem &fileSystem, QString path)
    : m_fileSystem(fileSystem), m_path(std::move(path))
{ }

pestd::expected<void, QString> Store::load()
{
    if (!m_fileSystem.exists(m_path)) {
        m_state = {};
        return {};
    }
    if (m_fileSystem.size(m_path) > MaxFileSize)
        return pestd::unexpected(
            QStringLiteral("%1 is larger than %2 bytes").arg(m_path).arg(MaxFileSize));
    const QByteArray contents = m_fileSystem.readFile(m_path, MaxFileSize);
    auto state = stateFromJson(contents);
    if (!state)
        return pestd::unexpected(
            QStringLiteral("%1 is damaged: %2").arg(m_path, state.unwrap_error_as()));
    m_state = std::move(state).unwrap_as();
    return {};
}

bool Store::commit(State next)
{
    // The file names the paired devices: private like the keys.
    if (auto written = writePrivateFile(m_fileSystem, m_path, stateToJson(next)); !written) {
        LOG_WARNING(lcLocalCloudStore, "state not saved: {}", written.unwrap_error_as());
        return false;
    }
    m_state = std::move(next);
    return true;
}

} // namespace localcloud
