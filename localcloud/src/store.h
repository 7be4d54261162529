#pragma once

// The state file of the data folder, "state.json". Each change is written whole and durably
// before it counts: a change whose write fails is dropped, so the service never answers for
// a pairing that a restart would forget.

#include "state.h"

#include "pestd/expected.h"

#include <QString>

class FileSystem;

namespace localcloud {

class Store
{
public:
    // The limit of what load() reads; a state file beyond it is refused, not cut.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    Store(FileSystem &fileSystem, QString path);

    // A missing file is an empty state; a damaged one is an error, and the file is left alone.
    pestd::expected<void, QString> load();

    const State &state() const { return m_state; }
    // Writes the next state; only when that succeeded it becomes the state.
    bool commit(State next);

private:
    FileSystem &m_fileSystem;
    QString m_path;
    State m_state;
};

} // namespace localcloud
