#pragma once

// Folder reads through readdir itself. std::filesystem's iterators build a path object for
// every name, which costs more than the system calls when a library folder holds tens of
// thousands of names and each entry's folder is read too. These readers give the same names
// in the same order with the same kinds, and give up (nullopt) at anything out of the
// ordinary, for the caller to take the std::filesystem road that reports it.
//
// Private to the file-system service.

#include <optional>
#include <string>
#include <vector>

namespace pefs::folderread {

// A link counts as a file or folder when what it points to is one; a dangling link is
// neither.
struct Kinds
{
    bool link = false;
    bool file = false;
    bool directory = false;
};

struct Name
{
    // Relative to the folder read; for a recursive read, joined by "/".
    std::string path;
    Kinds kinds;
};

// Every name of the folder but "." and "..", in the order of the folder read.
std::optional<std::vector<Name>> readFolder(const std::string &folder);
// readFolder of a folder given relative to an open folder (any path, as openat takes it).
std::optional<std::vector<Name>> readFolderIn(int folder, const char *relative);
// The same for the folder and every folder below it, depth first, each folder's names right
// after the folder's own; links to folders are not entered.
std::optional<std::vector<Name>> readTree(const std::string &folder);

} // namespace pefs::folderread
