// Building the local tree of a library of 5,000 documents in which nothing changed: every
// file keeps its previous hash, so no file is read.

#include "sync_core/entry-node.h"
#include "sync_core/local-tree-builder.h"
#include "sync_core/root-node.h"

#include "filesystem/file-system.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDocuments = 5000;

struct UnchangedLibrary
{
    QTemporaryDir dir;
    QString base = dir.path() + "/";
    qint64 syncTime = QDateTime::currentMSecsSinceEpoch() + 60'000;

    UnchangedLibrary()
    {
        for (int i = 0; i < kDocuments; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            for (const QString &suffix :
                 {QStringLiteral(".metadata"), QStringLiteral(".content")}) {
                QFile file(base + id + suffix);
                file.open(QIODevice::WriteOnly);
                file.write("{}");
            }
        }
    }

    // Every file's previous hash matches its size and time.
    void fillPrevious(qzsync::RootNode &root) const
    {
        const QStringList names = QDir(base).entryList(QDir::Files);
        for (const QString &name : names) {
            const QString id = name.section(u'.', 0, 0);
            auto &entry = root.getOrCreateEntry(entry::Id(id));
            const QFileInfo info(base + name);
            entry.getOrCreateChild(name.toUtf8()).hash(qzsync::Location::Previous)
                = qzsync::NodeHash(QByteArray(32, 'p'), info.size(),
                                   info.lastModified().toMSecsSinceEpoch());
        }
    }
};

void buildUnchangedLocalTree(benchmark::State &state)
{
    FileSystem fileSystem;
    static UnchangedLibrary library;
    qint64 reused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qzsync::RootNode root;
        library.fillPrevious(root);
        qzsync::LocalTreeBuilder builder({library.base, root, library.syncTime});
        builder.callback_lock = [](const entry::Id &) { return true; };
        builder.callback_finalizeLockedEntry = [](qzsync::EntryNode &) {};
        builder.callback_release
            = [](const entry::Id &, const entry::file::Path &, const QString &) {};
        state.ResumeTiming();
        if (!builder.populateEntries()) {
            state.SkipWithError("scan failed");
            return;
        }
        while (!builder.isDone())
            builder.process();
        state.PauseTiming();
        reused = 0;
        for (const auto &entry : root.entries())
            for (const auto &child : entry->children())
                reused += child->hash(qzsync::Location::Local).bytes() == QByteArray(32, 'p');
        state.ResumeTiming();
    }
    // Checked once: nothing was hashed.
    if (reused != 2 * kDocuments)
        state.SkipWithError("a file was hashed");
    state.SetItemsProcessed(state.iterations() * kDocuments);
}
BENCHMARK(buildUnchangedLocalTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
