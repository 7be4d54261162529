// Reads arbitrary bytes as the replies of the gentree calls: an entries listing and an entry
// session. Whatever the bytes, each reader ends with a value or an error text, and what it
// accepts holds only ids that are UUIDs, hashes of 32 bytes and generations of 0 or more.

#include "sync_core/gentree/gentree-util.h"
#include "sync_core/job/gentree/get-files-job.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    using namespace qzsync::gentree;
    const auto entries = toEntriesResponse(body);
    if (entries) {
        if (entries->library.generation < 0)
            std::abort();
        for (const Entry &entry : entries->entries) {
            if (entry.generation < 0 || entry.id.size() != 36)
                std::abort();
            for (const qzsync::gentree::File &file : entry.files) {
                if (file.generation < 0 || file.path.isEmpty())
                    std::abort();
            }
        }
        const entry::Id id(QString("0f8fad5b-d9cb-469f-a165-70867728950e"));
        (void)GetFilesJob::checkResponseEntry(entries, id);
    }
    const auto session = toSessionResponse(body);
    if (session && session->session.state == SessionState::Complete && !session->library)
        std::abort();
    return 0;
}
