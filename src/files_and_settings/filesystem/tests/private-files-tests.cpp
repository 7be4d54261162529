// A process that keeps what it makes to itself: whatever makes its files and folders, they
// are its user's alone, while what it hands to the person gets the modes of the mask the
// process started with. The mask is the process's own, so each case runs in a child.

#include "filesystem/file-system.h"
#include "filesystem/private-files.h"

#include "testsupport/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

mode_t modesOf(const QString &path)
{
    struct stat status
    { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 01;
}

bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Run in the child: the mask it sets is the process's.
bool keepsWhatItMakesPrivate(const qztest::TempDir &folder)
{
    const auto at
        = [&folder](const char *name) { return folder.filePath(QString::fromLatin1(name)); };
    ::umask(027);
    privatefiles::makeCreatedFilesPrivate();
    bool made = makeFile(at("document")) && QDir().mkpath(at("cache/pages"))
        && makeFile(at("exported")) && QDir().mkdir(at("export folder")) && makeFile(at("target"))
        && QFile::link(at("target"), at("link")) && QDir().mkdir(at("old library"))
        && ::chmod(QFile::encodeName(at("old library")).constData(), 0755) == 0;
    made = made && privatefiles::giveUsualModes(at("exported"))
        && privatefiles::giveUsualModes(at("export folder"))
        && privatefiles::giveUsualModes(at("link"))
        && privatefiles::restrictFolderToOwner(at("old library"));
    made = made && makeFile(at("outside"))
        && ::chmod(QFile::encodeName(at("outside")).constData(), 0644) == 0
        && QFile::copy(at("outside"), at("imported"))
        && privatefiles::keepCopyPrivate(at("imported"));
    // A replaced file is a new one the process makes, whatever modes the old one had.
    FileSystem fileSystem;
    made = made && makeFile(at("replaced"))
        && ::chmod(QFile::encodeName(at("replaced")).constData(), 0644) == 0
        && fileSystem.durableReplace(at("replaced"), "y", {.keepBackup = true})
            == pefs::ReplaceResult::Replaced;
    // A second call keeps the mask the process started with.
    privatefiles::makeCreatedFilesPrivate();
    made = made && makeFile(at("late export")) && privatefiles::giveUsualModes(at("late export"));
    struct Row
    {
        const char *name;
        mode_t expected;
    };
    const std::vector<Row> rows {
        {"document", 0600},      {"cache", 0700},    {"cache/pages", 0700}, {"exported", 0640},
        {"export folder", 0750}, {"target", 0600},   {"old library", 0700}, {"late export", 0640},
        {"imported", 0600},      {"replaced", 0600},
    };
    bool right = made;
    for (const Row &row : rows) {
        const mode_t actual = modesOf(at(row.name));
        if (actual != row.expected) {
            std::fprintf(stderr, "%s: %o, not %o\n", row.name, unsigned(actual),
                         unsigned(row.expected));
            right = false;
        }
    }
    return right;
}

TEST(PrivateFilesDeathTest, whatTheProcessMakesIsPrivateAndWhatItHandsOverIsNot)
{
    qztest::TempDir folder;
    EXPECT_EXIT(std::_Exit(keepsWhatItMakesPrivate(folder) ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

} // namespace
