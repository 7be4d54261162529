#pragma once

// Where a program finds the code of one of its modules (cmake/QzModules.cmake): linked into
// the program itself, as the tests link it, or in the module's file in the program's own
// folder, loaded the first time the program needs it so that the libraries only the module
// needs are not loaded at every start. A module gives the program one entry, by a name
// without C++'s mangling so that a program and the module look it up alike.

#include "shared/log.h"

#include <QString>

namespace qzmodules {

struct Module
{
    // The module's file, in the program's own folder ("qz_http_curl.so").
    const char *file;
    const char *entry;
    // The start of every reason the module cannot serve: what needs it ("The transport over
    // libcurl is chosen").
    const char *need;
    // Logged once its file is loaded: "Loaded <what> from <path>", in `category`.
    const char *what;
    qzlog::CategoryGetter category;
};

// The program's own entry when it links the module's code, else the module's in `folder`.
// Null when neither is there, with the reason, which names the module's file, in `error`.
void *findEntry(const Module &module, const QString &folder, QString &error);
// The entry of the module file at `path`, loaded once and kept to the end of the process;
// null with the reason in `error` when the file is missing, is no library the loader can
// load, or has no entry.
void *loadEntry(const Module &module, const QString &path, QString &error);

} // namespace qzmodules
