#include "run-content.h"

#include "sync-log.h"
#include "sync_core/entry-node.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMetaObject>

#include <array>
#include <cstring>
#include <memory>
#include <span>

namespace qzsync {

namespace {

// Copies the file and tells whether the copy carries the name, both in one pass. The copy is
// not flushed here: like a download's file it reaches the disk with the other files of its
// document, before it is moved into the library.
bool copyHoldingBlob(const QString &source, const QString &destination, const QByteArray &hexName)
{
    FileSystem &fileSystem = FileSystem::instance();
    const std::unique_ptr<File> from = fileSystem.openFile(source);
    if (!from->open(File::Read))
        return false;
    const std::unique_ptr<File> to = fileSystem.openFile(destination);
    if (!to->open(File::Write)) {
        from->close();
        return false;
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    std::array<char, 65536> buffer;
    bool copied = true;
    for (;;) {
        const qint64 count = from->read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (count <= 0) {
            copied = count == 0;
            break;
        }
        digest.addData(QByteArrayView(buffer.data(), count));
        if (to->write(std::span<const char>(buffer.data(), static_cast<std::size_t>(count)))
            != count) {
            copied = false;
            break;
        }
    }
    from->close();
    copied = to->flush() && copied;
    copied = to->close() && copied;
    return copied && digest.result().toHex() == hexName;
}

} // namespace

void RunContent::beginBatch(qint64 generation)
{
    if (m_generation && *m_generation != generation) {
        LOG_INFO(lcSynchronizer,
                 "Root moved from generation {} to {} during the sync, reading "
                 "its schemas anew",
                 *m_generation, generation);
        m_schemas.clear();
        m_serverSides.clear();
        ++m_sidesKept;
    }
    m_generation = generation;
    // Claims are a batch's: the jobs of the batch before are gone, ended or not, but for
    // the downloads that go on after it.
    for (int kind = 0; kind < 2; ++kind) {
        m_claimed[kind].clear();
        m_waiters[kind].clear();
    }
    m_claimed[0] = m_carriedClaims;
}

void RunContent::endBatch(qint64 generation)
{
    m_generation = generation;
}

std::optional<QByteArray> RunContent::schema(const QByteArray &hexName) const
{
    const auto found = m_schemas.constFind(hexName);
    if (found == m_schemas.cend())
        return std::nullopt;
    return found.value();
}

void RunContent::keepSchema(const QByteArray &hexName, const QByteArray &text)
{
    // A reply's text comes in a buffer many times its size; a sync keeps every schema it read
    // until it ends, so what it keeps is the text alone.
    m_schemas.insert(
        hexName, text.capacity() > text.size() ? QByteArray(text.constData(), text.size()) : text);
}

void RunContent::forgetSchema(const QByteArray &hexName)
{
    m_schemas.remove(hexName);
    if (m_serverSides.remove(hexName))
        ++m_sidesKept;
}

const RunContent::ServerSide *RunContent::serverSide(const QByteArray &hexName) const
{
    const auto found = m_serverSides.constFind(hexName);
    return found == m_serverSides.cend() ? nullptr : found.value().get();
}

std::shared_ptr<const RunContent::ServerSide>
RunContent::sharedServerSide(const QByteArray &hexName) const
{
    return m_serverSides.value(hexName);
}

void RunContent::keepServerSide(const QByteArray &hexName, ServerSide side)
{
    // The text is not read again once what it gave is kept.
    m_schemas.remove(hexName);
    if (m_serverSides.contains(hexName))
        ++m_sidesKept;
    m_serverSides.insert(hexName, std::make_shared<const ServerSide>(std::move(side)));
}

namespace {

bool hashOfHashes(const NodeHash &hash)
{
    return hash.version() == SchemaVersion::hashOfHashesV3;
}

} // namespace

void RunContent::noteServerHashChecked(const EntryNode &entry)
{
    const NodeHash &server = entry.hash(Location::Server);
    if (!hashOfHashes(server))
        return;
    CheckedServerHash checked {server, {}};
    checked.files.reserve(entry.children().size());
    for (const auto &child : entry.children()) {
        if (const NodeHash &file = child->hash(Location::Server); !file.isEmpty())
            checked.files.push_back(file);
    }
    m_checkedServerHashes.insert(entry.path(), std::move(checked));
}

bool RunContent::serverHashCheckedBefore(const EntryNode &entry) const
{
    const NodeHash &server = entry.hash(Location::Server);
    const CheckedServerHash *found = m_checkedServerHashes.find(entry.path());
    if (!found || !hashOfHashes(server) || found->hash != server)
        return false;
    auto file = found->files.cbegin();
    for (const auto &child : entry.children()) {
        const NodeHash &slot = child->hash(Location::Server);
        if (slot.isEmpty())
            continue;
        if (file == found->files.cend() || *file != slot)
            return false;
        ++file;
    }
    return file == found->files.cend();
}

QByteArray RunContent::heldPath(const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    // The folder of the file's folder: the library's for a document's own files, the same for
    // all of them.
    const qsizetype last = bytes.lastIndexOf('/');
    const qsizetype cut = last > 0 ? bytes.lastIndexOf('/', last - 1) + 1 : 0;
    const QByteArrayView folder = QByteArrayView(bytes).first(cut);
    auto index = m_folderIndex.constFind(folder.toByteArray());
    if (index == m_folderIndex.cend()) {
        index = m_folderIndex.insert(folder.toByteArray(), quint32(m_folders.size()));
        m_folders.push_back(folder.toByteArray());
    }
    const quint32 number = index.value();
    QByteArray held(qsizetype(sizeof(number)) + bytes.size() - cut, Qt::Uninitialized);
    std::memcpy(held.data(), &number, sizeof(number));
    std::memcpy(held.data() + sizeof(number), bytes.constData() + cut, bytes.size() - cut);
    return held;
}

QString RunContent::pathOf(const QByteArray &held) const
{
    quint32 number = 0;
    std::memcpy(&number, held.constData(), sizeof(number));
    return QString::fromUtf8(m_folders[number] + held.sliced(sizeof(number)));
}

void RunContent::noteFile(const QByteArray &hexName, const QString &file)
{
    const QByteArray path = heldPath(file);
    const auto noted = m_nameOfFile.find(path);
    if (noted != m_nameOfFile.end()) {
        if (noted.value() == hexName)
            return;
        // The file holds another blob now.
        dropHolder(noted.value(), path);
        noted.value() = hexName;
    } else {
        m_nameOfFile.insert(path, hexName);
    }
    m_files[hexName].push_back(path);
}

void RunContent::dropHolder(const QByteArray &hexName, const QByteArray &path)
{
    const auto found = m_files.find(hexName);
    if (found == m_files.end())
        return;
    std::vector<QByteArray> &paths = found.value();
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    if (paths.empty())
        m_files.erase(found);
}

bool RunContent::noteDocumentContent(const QByteArray &id, QByteArrayView hash)
{
    if (hash.isEmpty())
        return true;
    if (const NodeHash *noted = m_contentNotedAt.find(id);
        noted && NodeHash::sameBytes(noted->bytes(), hash))
        return false;
    m_contentNotedAt.insert(id, NodeHash(hash, 0, 0));
    return true;
}

void RunContent::noteMoving(const QString &from, const QString &to)
{
    const QByteArray path = heldPath(from);
    if (m_nameOfFile.contains(path))
        m_moving.insert(path, to);
}

void RunContent::noteMoved(const QString &from, const QString &to)
{
    const QByteArray path = heldPath(from);
    m_moving.remove(path);
    const auto found = m_nameOfFile.constFind(path);
    if (found == m_nameOfFile.cend())
        return;
    const QByteArray name = found.value();
    m_nameOfFile.remove(path);
    dropHolder(name, path);
    noteFile(name, to);
}

bool RunContent::copyTo(const QByteArray &hexName, const QString &destination)
{
    const auto found = m_files.find(hexName);
    if (found == m_files.end())
        return false;
    FileSystem &fileSystem = FileSystem::instance();
    std::vector<QByteArray> &paths = found.value();
    fileSystem.mkpath(QFileInfo(destination).absolutePath());
    const auto copiedFrom = [&](const QString &source) {
        // Another program may have changed or replaced the file since it was hashed: only a
        // copy whose bytes still carry the name counts. A link is nobody's copy of ours.
        return !fileSystem.isSymLink(source) && fileSystem.isFile(source)
            && fileSystem.remove(destination) && copyHoldingBlob(source, destination, hexName);
    };
    while (!paths.empty()) {
        const QByteArray source = paths.front();
        // A rename is one step: a file gone from its old name is under its new one.
        const auto moving = m_moving.constFind(source);
        if (copiedFrom(pathOf(source)) || (moving != m_moving.cend() && copiedFrom(moving.value())))
            return true;
        LOG_INFO(lcSynchronizer, "Local copy of {} no longer holds it", hexName);
        (void)fileSystem.remove(destination);
        m_nameOfFile.remove(source);
        m_moving.remove(source);
        paths.erase(paths.begin());
    }
    m_files.erase(found);
    return false;
}

bool RunContent::claim(const QByteArray &hexName, bool upload)
{
    QSet<QByteArray> &claimed = m_claimed[upload ? 1 : 0];
    if (claimed.contains(hexName))
        return false;
    claimed.insert(hexName);
    return true;
}

void RunContent::claimForCarried(const QByteArray &hexName)
{
    m_claimed[0].insert(hexName);
    m_carriedClaims.insert(hexName);
}

void RunContent::release(const QByteArray &hexName, bool upload)
{
    const int kind = upload ? 1 : 0;
    m_claimed[kind].remove(hexName);
    if (!upload)
        m_carriedClaims.remove(hexName);
    const auto found = m_waiters[kind].find(hexName);
    if (found == m_waiters[kind].end())
        return;
    const std::vector<Waiter> waiters = std::move(found.value());
    m_waiters[kind].erase(found);
    // Not from inside the claimant's end: the first waiter claims anew, or copies, when the
    // claimant's own end has run through.
    for (const Waiter &waiter : waiters) {
        if (!waiter.context)
            continue;
        QMetaObject::invokeMethod(waiter.context.data(), waiter.resume, Qt::QueuedConnection);
    }
}

void RunContent::whenReleased(const QByteArray &hexName, bool upload, QObject *context,
                              std::function<void()> resume)
{
    m_waiters[upload ? 1 : 0][hexName].push_back({context, std::move(resume)});
}

} // namespace qzsync
