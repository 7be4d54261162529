#pragma once

// What the entry model's tests share: a library folder of their own with a file system that
// fails on demand, a plain entry kind, and small helpers for files and signals.

#include "entry/entry.h"
#include "entry/library-cache.h"

#include "entryfile/entry-id.h"
#include "failing-file-system.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace entrytest {

// An entry with tags of its own and auxiliary data that loads and stores as told.
class PlainEntry : public Entry
{
public:
    using Entry::Entry;

    bool loadAuxiliaryData(LoadMode mode, const LibraryCache &) override
    {
        loadModes.push_back(mode);
        return auxiliaryLoads;
    }
    bool storeAuxiliaryData() override
    {
        ++auxiliaryStores;
        if (onStore)
            onStore();
        return auxiliaryStores_succeed;
    }
    const EntryTags &tags() const override { return m_tags; }
    EntryTags &tags() override { return m_tags; }

    using Entry::updateStatus;

    std::vector<LoadMode> loadModes;
    bool auxiliaryLoads = true;
    int auxiliaryStores = 0;
    bool auxiliaryStores_succeed = true;
    std::function<void()> onStore;

private:
    EntryTags m_tags;
};

class LibraryTest : public ::testing::Test
{
protected:
    QString root() const { return m_dir.path() + QLatin1Char('/'); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString writeFile(const QString &relative, const QByteArray &contents) const
    {
        return m_dir.writeFile(relative, contents);
    }
    QString makeDir(const QString &relative) const { return m_dir.makeDir(relative); }
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }
    QByteArray readFile(const QString &relative) const { return qztest::readFile(path(relative)); }
    QJsonObject readJson(const QString &relative) const
    {
        return QJsonDocument::fromJson(readFile(relative)).object();
    }
    void writeJson(const QString &relative, const QJsonObject &object) const
    {
        writeFile(relative, QJsonDocument(object).toJson());
    }
    // A metadata file for a new id of the type.
    entry::Id writeMetadata(const QString &type, const QString &name = QStringLiteral("Notes"))
    {
        const entry::Id id(entry::createUuidString());
        writeJson(id.toString() + QStringLiteral(".metadata"),
                  QJsonObject {{"type", type}, {"visibleName", name}});
        return id;
    }
    std::shared_ptr<PlainEntry> makeEntry(const entry::Id &id
                                          = entry::Id(entry::createUuidString()))
    {
        return std::make_shared<PlainEntry>(id, root());
    }

    fstest::FailingFileSystem fileSystem;
    qztest::TempDir m_dir;
};

// Runs the event loop until the condition holds or the time is up. What the tests wait for
// takes a moment on an idle machine; the bound is for one busy with other builds, where the
// library's loader and the document workers, at the lowest priority, get a sliver of a core.
inline bool waitUntil(const std::function<bool()> &condition, int milliseconds = 60000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside a running event loop deferred deletions are not delivered on their own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// The names of the watched signals of one object, in the order they came.
template<typename T>
struct SignalOrder
{
    explicit SignalOrder(T *object) : m_object(object) { }
    template<typename Signal>
    void watch(Signal signal, const char *name)
    {
        QObject::connect(m_object, signal, m_object, [this, name] { names.append(name); });
    }
    QStringList names;

private:
    T *m_object;
};

} // namespace entrytest
