// Listing the template catalogue as the chooser does (all entries, then one category and
// orientation) with the 79 built-in entries and 500 custom templates of both orientations,
// 1,079 entries in all.

#include "library/customtemplate.h"
#include "library/templates.h"

#include "entry/locker.h"

#include "filesystem/file-system.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using pefm::libs::library::CustomTemplate;
using pefm::libs::library::Templates;

// Everything before the state loop is untimed setup: each custom template is written to disk,
// loaded and registered, so the measured time covers the two listing calls and the check on their
// results.
void BM_ListCatalogueWithCustomTemplates(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    FileSystem fileSystem;
    // Declared before the catalogue, so the folder and the files in it are removed only after the
    // catalogue is destroyed.
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    Templates templates(":/templates/", root + "custom", root + "import");
    // Shares ownership of each custom template until the benchmark returns.
    std::vector<std::shared_ptr<CustomTemplate>> held;
    for (int i = 0; i < count; ++i) {
        const entry::Id id(entry::createUuidString());
        QFile file(root + id.toString() + ".template");
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(QJsonDocument(QJsonObject {{"name", QStringLiteral("Custom %1").arg(i)},
                                              {"author", "Bench"},
                                              {"templateVersion", "1.0"},
                                              {"formatVersion", 1},
                                              {"orientation", "both"},
                                              {"categories", QJsonArray {"Lines"}}})
                       .toJson());
        // Flushes the buffered JSON to disk before the template is loaded below.
        file.close();
        auto customTemplate = std::make_shared<CustomTemplate>(id, root);
        // Held to the end of this iteration, so it spans both loading and adding.
        Locker<CustomTemplate> lock(customTemplate);
        customTemplate->loadTemplate();
        templates.addCustomTemplate(customTemplate);
        held.push_back(std::move(customTemplate));
    }
    // A template whose orientation is "both" counts twice, once per orientation: 500 files give 79
    // + 2 * 500 = 1079.
    const qsizetype expected = 79 + 2 * count;
    for (auto _ : state) {
        const auto all = templates.list();
        const auto lines = templates.listForCategory(QStringLiteral("Lines"), false);
        if (all.size() != expected || lines.isEmpty()) {
            state.SkipWithError("wrong catalogue");
            break;
        }
        // Keeps the compiler from discarding the listing as an unused result.
        benchmark::DoNotOptimize(std::as_const(lines));
    }
}
BENCHMARK(BM_ListCatalogueWithCustomTemplates)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
