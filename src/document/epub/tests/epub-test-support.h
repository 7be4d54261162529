#pragma once

// What the EPUB tests share: a private folder, books written into it, and the log lines of
// the engine's categories.

#include "epub-book.h"

#include "filesystem/file-system.h"
#include "testsupport/category-log.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace epubtest {

class EpubTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString zip(const Book &book, const QString &name = QStringLiteral("book.epub")) const
    {
        const QString file = path(name);
        EXPECT_TRUE(book.writeZip(file));
        return file;
    }
    QString folder(const Book &book, const QString &name = QStringLiteral("unpacked")) const
    {
        const QString dir = path(name);
        EXPECT_TRUE(book.writeFolder(dir));
        return dir;
    }

    FileSystem m_fileSystem;
    QTemporaryDir m_dir;
};

// Whether a page drawn of the book shows anything darker than its paper.
inline bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 160)
                return true;
        }
    }
    return false;
}

inline bool logged(const qztest::CategoryLogCapture &log, const QString &text)
{
    const std::vector<QString> messages = log.messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const QString &message) { return message.contains(text); });
}

} // namespace epubtest
