#pragma once

// The id of this installation: the device id towards the cloud and the source of the author
// id of this installation's edits. It has to stay the same across runs, so it lives in a
// file of the cache folder; an id that older versions kept in the settings moves there once.

#include <QString>

class FileSystem;

namespace pefm::libs::settings {
class ISettingsStorage;
}

namespace shell {

// The only rule older versions applied: 36 characters.
bool isValidClientId(const QString &id);

// "<writable cache folder>/client_id".
QString clientIdFilePath();

// The id in the file, else the legacy "deviceid" setting (moved into the file), else a new
// UUID written to the file. Always 36 characters. A write that fails is logged: the id then
// serves this run only, and the next run makes another one.
QString loadClientId(FileSystem &fileSystem, const QString &filePath,
                     pefm::libs::settings::ISettingsStorage &settings);

} // namespace shell
