// Reads arbitrary bytes as a document bundle the way the importer does: the archive opened
// with limits, the safety check, every member read within its bound, and the tree unpacked
// into a fresh folder inside another one. Whatever the bytes, nothing lands outside the
// unpack folder, nothing unpacked is a symbolic link, and no read exceeds the limits.

#include "archive/zip.h"
#include "archive/zipcheck.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr archive::Limits kFuzzLimits {2000, qint64(16) << 20, qint64(8) << 20};

qint64 readAll(const archive::Directory &directory, int depth)
{
    // The tree of a bounded archive is bounded too; the depth only keeps the stack small.
    check(depth < 10000);
    qint64 total = 0;
    for (const QString &name : directory.entries()) {
        const archive::Entry *entry = directory.entry(name);
        check(entry != nullptr);
        if (const archive::Directory *sub = entry->asDirectory()) {
            total += readAll(*sub, depth + 1);
        } else if (const archive::FileEntry *file = entry->asFile()) {
            const auto data = file->data(kFuzzLimits.maxMemberBytes);
            if (data) {
                check(data.unwrap_as().size() <= kFuzzLimits.maxMemberBytes);
                total += data.unwrap_as().size();
            }
        }
    }
    return total;
}

// Everything below outer lies below target, and none of it is a link.
void checkUnpacked(const QString &outer, const QString &target)
{
    QDirIterator it(outer, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        check(!info.isSymLink());
        check(path == target || path.startsWith(target + QLatin1Char('/')));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;

    auto device = std::make_shared<QBuffer>();
    device->setData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    check(device->open(QIODevice::ReadOnly));
    archive::ZipArchive zip(device, kFuzzLimits);
    if (!zip.open(QIODevice::ReadOnly))
        return 0;
    const archive::Directory *root = zip.directory();
    check(root != nullptr);
    readAll(*root, 0);
    const bool valid = archive::validateZipArchive(zip).has_value();

    QTemporaryDir outer;
    check(outer.isValid());
    const QString target = outer.filePath(QStringLiteral("target"));
    check(QDir().mkpath(target));
    // Unpacked whether or not the check passed: the unpacking keeps its own promises.
    const bool unpacked = root->copyTo(target).has_value();
    checkUnpacked(outer.path(), target);
    (void)valid;
    (void)unpacked;
    return 0;
}
