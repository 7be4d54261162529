#pragma once

// A loaded library with a controller over it, plenty of reported free space, and a way to
// hold an entry's lock as another process would.

#include "library-test-support.h"

#include "library/librarycontroller.h"

#include "entryfile/entry-files.h"
#include "filesystem/file-locker.h"
#include "testsupport/category-log.h"

#include <algorithm>

#include <chrono>
#include <memory>

namespace librarytest {

// Whether one of the captured lines holds the text.
inline bool loggedLine(const qztest::CategoryLogCapture &log, const QString &text)
{
    const std::vector<QString> messages = log.messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const QString &message) { return message.contains(text); });
}

class LibraryControllerTest : public LibraryTest
{
protected:
    void SetUp() override { fileSystem.reportedSpace = qint64(1) << 40; }
    ~LibraryControllerTest() override
    {
        Entry::setLockTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
    }

    void start()
    {
        library = loadLibrary();
        controller = std::make_unique<pefm::libs::library::LibraryController>(library.get());
    }

    std::shared_ptr<Document> documentOf(const entry::Id &id)
    {
        return std::dynamic_pointer_cast<Document>(library->entry(id));
    }
    std::shared_ptr<Collection> folderOf(const entry::Id &id)
    {
        return std::dynamic_pointer_cast<Collection>(library->entry(id));
    }

    // The entry's lock file taken as another process takes it; the entry's own waits for it
    // are cut short while the holder lives.
    std::unique_ptr<FileLocker> holdElsewhere(const entry::Id &id)
    {
        Entry::setLockTimeouts(std::chrono::milliseconds(5), std::chrono::milliseconds(5));
        auto holder = std::make_unique<FileLocker>(entry::Files::lockFilePath(id));
        EXPECT_TRUE(holder->try_lock());
        return holder;
    }

    std::unique_ptr<pefm::libs::library::Library> library;
    std::unique_ptr<pefm::libs::library::LibraryController> controller;
};

} // namespace librarytest
