#pragma once

// The command line of the service.

#include "cloud.h"
#include "gate.h"
#include "sync-service.h"

#include "pestd/expected.h"

#include <QString>
#include <QStringList>

namespace localcloud {

struct Options
{
    enum class Command {
        Serve,
        // "localcloud code": one fresh one-time code from the service that runs on the data
        // folder.
        PrintCode,
    };
    Command command = Command::Serve;
    QString dataFolder;
    quint16 port = 5000;
    CloudSettings cloud;
    SyncSettings sync;
    // Of the connections; the largest upload comes from the sync settings.
    Gate::Limits connections;
};

// The folder that --data names when it is not given.
QString defaultDataFolder();

// The options, or the text to print before exiting: the help (with `exitCode` 0) or what is
// wrong with the arguments (2).
struct OptionsExit
{
    QString text;
    int exitCode;
};
pestd::expected<Options, OptionsExit> parseOptions(const QStringList &arguments);

} // namespace localcloud
