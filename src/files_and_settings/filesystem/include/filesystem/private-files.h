#pragma once

// What a program of the project creates is its user's alone: folders 0700, files 0600,
// whichever class or library makes them (the library's documents, caches, settings, databases,
// logs). The mask the process started with is kept for the files a person exports to a folder
// of their choice, which get the modes that person's mask gives, as any other program's would.

#include "pestd/expected.h"

#include <QString>

namespace privatefiles {

// First thing in main, before any thread or file exists; once per process.
void makeCreatedFilesPrivate();

// The file or folder, made by this process for the person outside its own folders, gets the
// modes the starting mask gives. A link is left alone.
bool giveUsualModes(const QString &path);

// A copy of someone else's file takes its modes along: made private as any file the process
// makes, once it keeps them so.
bool keepCopyPrivate(const QString &path);

// A folder (0700) or file (0600) of the program's own that an earlier start may have made
// readable to others. A link is left alone.
bool restrictFolderToOwner(const QString &path);

// A folder that only this user can reach, for what another user must not take, hold or
// replace (locks, keys): made 0700 when it is missing, narrowed to 0700 when it is this user's
// with wider modes. The error names the path and why when it is a link, not a folder, or
// another user's, or cannot be made.
pestd::expected<void, QString> ownPrivateFolder(const QString &path);

// The folder and every path in it belong to this user, and neither its group nor others may
// write to any of them; no link is followed, and none is taken. The error names the first path
// that fails and why. For a folder that the program trusts what it finds in (a service's
// data), as a shell refuses key files in a folder others can write.
pestd::expected<void, QString> checkOwnedTree(const QString &path);

} // namespace privatefiles
