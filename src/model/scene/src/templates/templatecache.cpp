/*
 * Turns a template description and page measurements into a parsed tree and keeps a limited number
 * of results. root() takes the bytes from a file or a provider, returns the stored tree if name,
 * path, measurements and bytes all match, and otherwise has parseTemplate() parse and store a new
 * one. The entries are shared by all callers of instance() and guarded by one mutex. No bytes or a
 * failed parse give a null pointer.
 */
#include "templates/templateparser-limits.h"
#include "templates/templates-log.h"

#include "serialization/scenefile-log.h"

#include "scene/templates/pagetemplate.h"

#include "shared/log.h"

#include <QFile>

Q_LOGGING_CATEGORY(lcSceneTemplateRenderer, "qz.scenetemplaterenderer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSceneFileReader, "qz.scenefilereader", QtWarningMsg)

namespace scene::templates {

// Every failure gives an empty array, the same as an empty file, which root() takes as no
// template.
QByteArray readTemplateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_WARNING(lcSceneFileReader, "Could not open: {:?}", path);
        return {};
    }
    // These report no size: read until a read gives nothing.
    if (path.startsWith(u"/proc/") || path.startsWith(u"/sys/")) {
        constexpr qint64 chunk = 1048576;
        QByteArray bytes;
        for (;;) {
            const qsizetype used = bytes.size();
            if (used > kMaxTemplateFileSize) {
                LOG_WARNING(lcSceneFileReader, "template file too large: {:?}", path);
                return {};
            }
            bytes.resize(used + chunk);
            const qint64 read = file.read(bytes.data() + used, chunk);
            if (read < 0) {
                LOG_WARNING(lcSceneFileReader, "error reading content from {:?}", path);
                return {};
            }
            // Cuts off the part of the chunk the read did not fill: 300 bytes read leave 300, and
            // the next read starts there.
            bytes.resize(used + read);
            if (read == 0)
                return bytes;
        }
    }
    const qint64 size = file.size();
    if (size > kMaxTemplateFileSize) {
        LOG_WARNING(lcSceneFileReader, "template file too large: {:?}", path);
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size) {
        LOG_WARNING(lcSceneFileReader, "failed to read all content from {:?}", path);
        return {};
    }
    return bytes;
}

TemplateCache &TemplateCache::instance()
{
    static TemplateCache cache;
    return cache;
}

std::shared_ptr<const Root> TemplateCache::root(const SceneTemplateInfo &info,
                                                const PageMetrics &metrics)
{
    // The lock stays held while the bytes are read and parsed, and parseTemplate() relies on it
    // when it changes m_entries.
    const std::lock_guard lock(m_mutex);
    // Read every time: a user template edited or imported again under the same name, or a
    // file changed on disk, must not keep its old tree.
    QByteArray bytes;
    if (!info.templatePath.isEmpty())
        bytes = readTemplateFile(info.templatePath);
    else if (info.contentProvider)
        bytes = info.contentProvider();
    if (bytes.isEmpty())
        return nullptr;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        if (entry.name != info.name || entry.templatePath != info.templatePath
            || !(entry.metrics == metrics))
            continue;
        if (entry.bytes == bytes)
            return entry.root;
        // The stale entry leaves before the new one is added, so a key has one entry at most. The
        // loop must end here, as the reference no longer points to that entry.
        m_entries.removeAt(i);
        break;
    }
    return parseTemplate(*this, info, metrics, bytes);
}

std::shared_ptr<const Root> parseTemplate(TemplateCache &cache, const SceneTemplateInfo &info,
                                          const PageMetrics &metrics, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    Parser parser(metrics);
    if (!parser.parse(bytes)) {
        LOG_WARNING(lcSceneFileDefault, "failed to parse template file: {:?} . Error: {:?}",
                    info.templatePath, parser.errorText());
        return nullptr;
    }
    // The oldest added entry goes, however often it was used; a tree already handed out lives on
    // through its shared pointer.
    if (cache.m_entries.size() >= TemplateCache::capacity)
        cache.m_entries.removeFirst();
    cache.m_entries.append({info.name, info.templatePath, metrics, bytes, parser.root()});
    return parser.root();
}

} // namespace scene::templates
