// The design system's icon provider drawing recoloured icons at 48 px, and the thumbnail
// provider fitting a full-screen thumbnail into a library slot.

#include "ark/controls/arkimagedataprovider.h"
#include "ark/controls/arkimageprovider.h"
#include "ui/thumbnailimageprovider.h"
#include "ui/thumbnailprovider.h"

#include "filesystem/file-system.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

// Turns each line of the icon list into the id that requestImage takes, with both colours already
// resolved into it. A list that cannot be opened gives no ids, which the caller's count check
// reports.
QStringList iconIds()
{
    QFile list(QStringLiteral(QZ_ARK_ICON_LIST));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    const QStringList names = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    ark::controls::ArkImageDataProvider data;
    QStringList ids;
    const QString prefix = QStringLiteral("image://ArkImageProvider/");
    for (const QString &name : names) {
        const QString url = data.resolveImageInfo("qrc:/ark/icons/" + name, false,
                                                  QColor("#2c2826"), QColor("#e24a37"))
                                .source();
        // The provider is called directly here, so the scheme and provider name that Qt's image
        // loading would strip from the URL are cut off first.
        ids.append(url.mid(prefix.size()));
    }
    return ids;
}

void BM_IconProvider1000RecolouredAt48(benchmark::State &state)
{
    const QStringList ids = iconIds();
    // Besides proving that the list is complete, this keeps ids.front() and the modulo by
    // ids.size() below from meeting an empty list.
    if (ids.size() != 275) {
        state.SkipWithError("icon list not found");
        return;
    }
    ark::controls::ArkImageProvider provider;
    const QImage check = provider.requestImage(ids.front(), nullptr, QSize(48, 48));
    if (check.size() != QSize(48, 48)) {
        state.SkipWithError("icon did not draw");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // With 275 ids, 1000 requests ask for each icon three times and for the first 175 a
            // fourth time.
            QImage image = provider.requestImage(ids[i % ids.size()], nullptr, QSize(48, 48));
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_IconProvider1000RecolouredAt48)->Unit(benchmark::kMillisecond);

void BM_ThumbnailProviderScalesFullScreenThumbnail(benchmark::State &state)
{
    FileSystem fileSystem;
    QTemporaryDir dir;
    const QString path = dir.filePath("page.png");
    QImage page(1404, 1872, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Draws 31 slightly sloping lines, from y = 40 to y = 1840; the last ends at 1860, still
    // inside the page.
    for (int y = 40; y < 1872; y += 60)
        painter.drawLine(60, y, 1344, y + 20);
    painter.end();
    page.save(path);
    // The provider answers asynchronously; this is the read and fit each of its answers does.
    const QString id = QString::fromLatin1(
        QUrl::toPercentEncoding(ThumbnailProvider::thumbnailId(path, 0, 0, 0, false)));
    // Page and slot are both 3:4 (1404 / 360 and 1872 / 480 are both 3.9), so a fit that keeps
    // proportions can fill the slot exactly, as the check below demands.
    const QSize slot(360, 480);
    if (ThumbnailImageProvider::imageForFileId(id, slot).size() != slot) {
        state.SkipWithError("thumbnail did not fit the slot");
        return;
    }
    for (auto _ : state) {
        QImage image = ThumbnailImageProvider::imageForFileId(id, slot);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ThumbnailProviderScalesFullScreenThumbnail)->Unit(benchmark::kMillisecond);

// Scales an image already in memory, so no file is read and no id is parsed inside the loop.
void BM_ThumbnailFitOnly(benchmark::State &state)
{
    QImage page(1404, 1872, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (auto _ : state) {
        QImage image = ThumbnailImageProvider::fitThumbnail(page, QSize(360, 480), false);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ThumbnailFitOnly)->Unit(benchmark::kMillisecond);

} // namespace
