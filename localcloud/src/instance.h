#pragma once

// One run of the service: the data folder and its lock, the state, the keys and certificates,
// the listener, and the lines printed on start.

#include "options.h"

#include <QString>

#include <cstdio>
#include <memory>

namespace localcloud {

class Instance
{
public:
    explicit Instance(Options options);
    ~Instance();

    // Sets everything up and starts listening; the text to print before exiting when it can't.
    pestd::expected<void, QString> start();
    // The address and the first one-time code, for the person who started the service.
    void printWelcome(std::FILE *out) const;
    // Closes the notification sockets and the listener, giving the sockets a moment to say so.
    void stop();

    quint16 port() const;

private:
    struct Parts;
    Options m_options;
    std::unique_ptr<Parts> m_parts;
};

// The whole program: parses the arguments, runs until SIGTERM or SIGINT, and returns the
// exit code.
int run(int argc, char **argv);

} // namespace localcloud
