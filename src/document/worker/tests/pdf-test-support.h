#pragma once

// A fixture for tests that open PDF files: the file-system service the wrapper reads through,
// a temporary folder for the files, and an empty wrapper cache before and after each test.

#include "pdf-test-files.h"

#include "pdfiumwrapper/pdfiumwrapper.h"

#include "worker/documentrenderer.h"

#include "filesystem/file-system.h"
#include "testsupport/fixtures.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The document a renderer shows, as its worker answers for it: its password, nothing else.
class PasswordRendererHost : public DocumentRendererHost
{
public:
    explicit PasswordRendererHost(QString password = QString())
        : m_password(std::move(password)) { }
    const entry::Files &files() const override { return m_files; }
    QString password() const override { return m_password; }

private:
    entry::Files m_files;
    QString m_password;
};

class PdfFileTest : public ::testing::Test
{
protected:
    void SetUp() override { clearCache(); }
    void TearDown() override { clearCache(); }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.writeFile(name, bytes);
        m_paths.append(path);
        return path;
    }

    // Runs an engine function on a page of a file, under the wrapper's mutex.
    template<typename Callable>
    auto onPage(const QString &path, int page, Callable &&callable,
                const QString &password = QString())
    {
        return PdfiumWrapper::instance().withPage(path, password, page,
                                                  std::forward<Callable>(callable));
    }

    template<typename Callable>
    auto onDocument(const QString &path, Callable &&callable, const QString &password = QString())
    {
        return PdfiumWrapper::instance().withDocument(path, password,
                                                      std::forward<Callable>(callable));
    }

    qztest::TempDir m_dir;

private:
    void clearCache()
    {
        for (const QString &path : std::as_const(m_paths))
            PdfiumWrapper::instance().clearCachedDocument(path);
    }

    FileSystem m_fileSystem;
    QStringList m_paths;
};
