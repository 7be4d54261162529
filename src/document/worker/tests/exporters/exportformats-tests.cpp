#include "worker/exporterregistration.h"
#include "worker/registries.h"

#include "entry/exportformats.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// A format added to the list needs names of its own and a writer: the export task, the
// dialog and the worker's registry each find it by one of them.
TEST(ExportFormats, EachFormatHasNamesOfItsOwnAndAnExporter)
{
    registerDocumentExporters(false);
    QSet<QString> keys;
    QSet<QString> extensions;
    for (const ExportFormat &format : exportFormats()) {
        SCOPED_TRACE(static_cast<int>(format.type));
        SCOPED_TRACE(format.label);
        EXPECT_EQ(exportFormat(format.type), &format) << "another format has its type";
        EXPECT_FALSE(format.key.isEmpty());
        EXPECT_FALSE(keys.contains(format.key)) << "another format has its key";
        keys.insert(format.key);
        EXPECT_FALSE(format.extension.isEmpty());
        EXPECT_FALSE(extensions.contains(format.extension)) << "another format has its extension";
        extensions.insert(format.extension);
        EXPECT_STRNE(format.label, "");
        EXPECT_TRUE(QString::fromUtf8(format.failureText).contains(QLatin1String("%1")));
        if (format.nothingToExportText) {
            EXPECT_TRUE(
                QString::fromUtf8(format.nothingToExportText).contains(QLatin1String("%1")));
        }
        EXPECT_EQ(exporterKey(format.type), format.key);
        EXPECT_NE(exporterRegistry.create(format.key), nullptr) << "no exporter writes it";
    }
    exporterRegistry.clear();
}

} // namespace
