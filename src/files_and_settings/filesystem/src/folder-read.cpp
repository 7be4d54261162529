#include "folder-read.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pefs::folderread {

namespace {

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using DirPointer = std::unique_ptr<DIR, DirCloser>;

unsigned char typeOfMode(mode_t mode)
{
    return static_cast<unsigned char>(IFTODT(mode));
}

// The kinds as std::filesystem's directory entry tells them: the read's own type unless the
// file system gave none, and a stat of what a link points to, where a missing target makes
// a dangling link and any other failure is the caller's to report.
std::optional<Kinds> kindsOf(int folder, const char *name, unsigned char type)
{
    struct stat status;
    if (type == DT_UNKNOWN) {
        if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        type = typeOfMode(status.st_mode);
    }
    Kinds kinds;
    if (type != DT_LNK) {
        kinds.file = type == DT_REG;
        kinds.directory = type == DT_DIR;
        return kinds;
    }
    kinds.link = true;
    if (::fstatat(folder, name, &status, 0) != 0)
        return errno == ENOENT || errno == ENOTDIR ? std::optional<Kinds>(kinds) : std::nullopt;
    kinds.file = S_ISREG(status.st_mode);
    kinds.directory = S_ISDIR(status.st_mode);
    return kinds;
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Appends the names of the open folder, each prefixed; descends into real folders when asked.
bool readOpen(DIR *dir, const std::string &prefix, bool recursive, std::vector<Name> &names)
{
    const int folder = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            return errno == 0;
        if (isDotOrDotDot(entry->d_name))
            continue;
        const std::optional<Kinds> kinds = kindsOf(folder, entry->d_name, entry->d_type);
        if (!kinds)
            return false;
        names.push_back(Name {prefix + entry->d_name, *kinds});
        if (!recursive || kinds->link || !kinds->directory)
            continue;
        // Opened without following a link: what was read as a folder must still be one.
        const int below
            = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0)
            return false;
        const DirPointer subfolder(::fdopendir(below));
        if (!subfolder) {
            ::close(below);
            return false;
        }
        const std::string subPrefix = names.back().path + '/';
        if (!readOpen(subfolder.get(), subPrefix, true, names))
            return false;
    }
}

std::optional<std::vector<Name>> readDir(const DirPointer &dir, bool recursive)
{
    if (!dir)
        return std::nullopt;
    std::vector<Name> names;
    if (!readOpen(dir.get(), std::string(), recursive, names))
        return std::nullopt;
    return names;
}

std::optional<std::vector<Name>> read(const std::string &folder, bool recursive)
{
    return readDir(DirPointer(::opendir(folder.c_str())), recursive);
}

} // namespace

std::optional<std::vector<Name>> readFolder(const std::string &folder)
{
    return read(folder, false);
}

std::optional<std::vector<Name>> readFolderIn(int folder, const char *relative)
{
    // The flags opendir opens with.
    const int opened
        = ::openat(folder, relative, O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return std::nullopt;
    DirPointer dir(::fdopendir(opened));
    if (!dir)
        ::close(opened);
    return readDir(dir, false);
}

std::optional<std::vector<Name>> readTree(const std::string &folder)
{
    return read(folder, true);
}

} // namespace pefs::folderread
