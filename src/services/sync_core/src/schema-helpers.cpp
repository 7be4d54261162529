/*
 * Writes the children of a document or of the root as a line-based schema text, and reads such a
 * text back into the Server slots of a node. Both directions are templates over the kind of
 * parent; small overloads such as childrenOf and preambleMatches hold what differs. Reading takes
 * the version from the first line in buildFromSchema, goes on in buildV3 or buildV4, and these
 * parse each line and hand it to createNode. Nodes are changed as the lines are read and nothing
 * is rolled back, so after an error the children of the lines before it are there.
 */
#include "schema-helpers.h"

#include "sync-helpers.h"
#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"
#include "sync_core/root-node.h"

#include <QUuid>

#include <iterator>
#include <type_traits>
#include <vector>

namespace qzsync {
namespace {

// Two hex digits for each byte, so a hash field of this length stands for 32 bytes.
constexpr qsizetype kHashDigits = 64;

// Keeps empty fields, so positions stay fixed: "a::b" gives "a", "" and "b", and an empty line
// gives one empty field. The views point into the line, whose bytes must outlive them.
std::vector<QByteArrayView> splitFields(QByteArrayView line)
{
    std::vector<QByteArrayView> fields;
    qsizetype start = 0;
    // Runs one step past the last character, so that the end of the line closes the last field as
    // a colon would.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ':') {
            fields.push_back(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

std::string plain(QByteArrayView text)
{
    return std::string(text.data(), static_cast<size_t>(text.size()));
}

// Lets one log line show which of several numbers failed: a parsed 12 reads value(12), a failed
// one error(...) with its reason.
template<typename T>
std::string expectedText(const pestd::expected<T, std::string> &value)
{
    return value ? fmt::format("value({})", value.unwrap_as())
                 : fmt::format("error({})", value.unwrap_error_as());
}

// QUuid::fromString gives the nil UUID for text it cannot parse, so the one isNull test refuses
// both malformed text and an id of zeros.
bool isNonNilUuid(QByteArrayView text)
{
    const QUuid uuid = QUuid::fromString(QAnyStringView(QUtf8StringView(text.data(), text.size())));
    return !uuid.isNull();
}

// Line views of the text, the line feeds left out; an unterminated last line counts.
std::vector<QByteArrayView> splitLines(QByteArrayView text)
{
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    // Blank lines are kept and a final line feed adds none: "a\n\nb\n" gives "a", "" and "b". An
    // empty text gives no line, so a caller may use front() only when it knows there is text.
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        lines.push_back(text.sliced(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Goes over every child the node has, also one that no line of the schema just read named, and
// adds whatever size its Server slot holds.
template<typename Parent>
qint64 sumOfServerSizes(const Parent &parent)
{
    qint64 sum = 0;
    for (const auto &child : parent) {
        sum += child->hash(Location::Server).size();
    }
    return sum;
}

const EntryNode::Children &childrenOf(const EntryNode &node)
{
    return node.children();
}

// The settled documents held beside the tree are put back first; the writer of the root's
// schema takes them where they are.
const RootNode::Entries &childrenOf(const RootNode &node)
{
    return node.entries();
}

const RootNode::Entries &childrenBesideSettled(const RootNode &node)
{
    return node.entriesBesideSettled();
}

// A document holds nothing beside its list of files, so this is the same list as childrenOf gives;
// the overload only lets writeSchema use one name for both kinds of parent.
const EntryNode::Children &childrenBesideSettled(const EntryNode &node)
{
    return node.children();
}

// The downcast is unchecked and right only for children of the root. It takes a Node because the
// same line of writeSchema is also compiled for a document's files, where the call is not reached.
quint32 countOf(const Node &child, Location location)
{
    return static_cast<quint32>(static_cast<const EntryNode &>(child).childCount(location));
}

void appendBytes(fmt::memory_buffer &out, QByteArrayView bytes)
{
    out.append(bytes.data(), bytes.data() + bytes.size());
}

// Only what the line reads of the documents a few lines ahead: the document's slot and list
// of files, each file's slot. A fetch of the nodes whole costs more than it saves once the
// tree is out of the cache.
template<typename Children>
void prefetchDocumentsAhead(const Children &children, Location location, std::size_t at)
{
    // Each stage reads what the one before it asked for, four steps earlier. Document 12 has its
    // slot and list header fetched at step 0, its array of files at step 4 and the files' slots at
    // step 8, and is written at step 12. Prefetches change no result, so the first documents
    // simply go without some of the stages.
    constexpr std::size_t kStage = 4;
    const std::size_t count = children.size();
    if (at + 3 * kStage < count) {
        const EntryNode &entry = *children[at + 3 * kStage];
        __builtin_prefetch(&entry.hash(location));
        __builtin_prefetch(&entry.children());
    }
    if (at + 2 * kStage < count)
        __builtin_prefetch(children[at + 2 * kStage]->children().data());
    if (at + kStage < count) {
        for (const auto &child : children[at + kStage]->children())
            __builtin_prefetch(&child->hash(location));
    }
}

// The schema's version line, and in version 4 the line of the node itself.
template<typename Parent, typename Children>
void writeSchemaHead(fmt::memory_buffer &out, const Parent &node, const Children &children,
                     Location location, bool ofSchemaV4)
{
    if (ofSchemaV4) {
        // The sum stands in the head, before the lines, so it takes a pass of its own. It covers
        // only the list passed in. A root with hints 0 and two documents of 100 and 50 bytes gets
        // "4", then "0:.:2:150".
        qint64 size = 0;
        for (const auto &child : children)
            size += child->hash(location).size();
        fmt::format_to(std::back_inserter(out),
                       "4\n{:x}:", static_cast<std::uint32_t>(node.hints()));
        appendBytes(out, node.path());
        fmt::format_to(std::back_inserter(out), ":{}:{}\n",
                       static_cast<std::int32_t>(node.childCount(location)), size);
    } else {
        appendBytes(out, "3\n");
    }
}

// The root's schema has a line for every document of the library, written again for each
// batch that sends any: each line is made where it ends up, without a text of its own, and
// the documents' files (whose count the line gives) are asked for a few documents ahead.
template<typename Parent>
QByteArray writeSchema(const Parent &node, Location location, SchemaVersion requested,
                       bool childrenAreDocuments)
{
    fmt::memory_buffer out;
    // Must stay a reference: the documents put back for version 4 further down go into this same
    // list, and a copy taken here would lack them.
    const auto &children = childrenBesideSettled(node);
    // A line is the hash's 64 digits, the path and some twenty more characters: grown by
    // halves from a small buffer, a large library's text would be copied some twenty times.
    std::size_t lines = children.size();
    if constexpr (std::is_same_v<Parent, RootNode>)
        lines += node.settled().size();
    // With a UUID of 36 characters as its path a line comes to about 120, so 128 leaves a little
    // room; the 64 more are for the head. A longer text is still right, it only makes the buffer
    // grow.
    out.reserve(lines * 128 + 64);
    constexpr bool ofRoot = std::is_same_v<Parent, RootNode>;
    const auto ahead = [&children, location](std::size_t at) {
        if constexpr (ofRoot) {
            prefetchDocumentsAhead(children, location, at);
        } else {
            // A document's own schema lists a few files: nothing to ask ahead for.
            (void)children;
            (void)location;
            (void)at;
        }
    };
    // What follows goes by the version the node settles on, which need not be the one requested.
    const bool ofSchemaV4 = node.effectiveSchemaVersion(requested) == SchemaVersion::hashOfSchemaV4;
    // The settled documents held beside the tree have their lines in their places: each
    // with its Previous hash, which is its hash in every slot the batch's steps filled, and
    // the count of its files, all of which have it.
    const SettledEntries::Item *nextSettled = nullptr;
    const SettledEntries::Item *endSettled = nullptr;
    // The lines of settled documents carry the fixed flags of version 3, while version 4 needs
    // each one's own hints and a sum over all of them. So for version 4 they go back into the tree
    // first, and before the pointers into their list are taken, which putting them back would
    // leave dangling.
    if constexpr (ofRoot) {
        if (ofSchemaV4)
            node.restoreSettled();
        const SettledEntries &settled = node.settled();
        // In a slot not filled for the settled documents they get no lines, just as
        // RootNode::childCount leaves them out of its count there.
        if (settled.holds(location) && !settled.empty()) {
            nextSettled = settled.items().data();
            endSettled = nextSettled + settled.size();
        }
    }
    const auto settledLine = [&out, flags = QByteArrayView(":80000000:")](const EntryNode &entry) {
        const NodeHash &slot = entry.hash(Location::Previous);
        appendBytes(out, slot.toHex());
        appendBytes(out, flags);
        appendBytes(out, entry.path());
        // Held only with a Previous hash in every file: its count is its list's, without a
        // look at each file's node, which late in a large sync is a miss in memory for each
        // file of most of the library in every batch.
        Q_ASSERT(entry.childCount(Location::Previous) == entry.children().size());
        fmt::format_to(std::back_inserter(out), ":{}:{}\n", entry.children().size(), slot.size());
    };
    // One half of a merge of two lists sorted by path: writes the settled documents that come
    // before the given path, or all that are left when it is null. With b and d settled and a, c
    // and e in the tree, b goes out before c and d before e, as if all stood in one list.
    const auto settledBefore = [&](const QByteArrayView *path) {
        for (; nextSettled != endSettled
             && (!path || QByteArrayView(nextSettled->entry->path()).compare(*path) < 0);
             ++nextSettled)
            settledLine(*nextSettled->entry);
    };
    writeSchemaHead(out, node, children, location, ofSchemaV4);
    // Version 3 gives every line the same hints.
    const QByteArrayView flags = childrenAreDocuments ? ":80000000:" : ":0:";
    for (std::size_t at = 0; at < children.size(); ++at) {
        ahead(at);
        const auto &child = children[at];
        if (nextSettled != endSettled) {
            const QByteArrayView path(child->path());
            settledBefore(&path);
        }
        const NodeHash &slot = child->hash(location);
        // A child without a hash at this location does not exist there. It gets no line, and
        // childCount does not count it either, so the count in a version 4 head agrees with the
        // lines.
        if (slot.isEmpty())
            continue;
        // In version 3 a file's line reads hash:0:path:0:size and a document's
        // hash:80000000:id:files:size. Version 4 puts the child's own hints, in hex, in the second
        // field.
        appendBytes(out, slot.toHex());
        if (ofSchemaV4)
            fmt::format_to(std::back_inserter(out),
                           ":{:x}:", static_cast<std::uint32_t>(child->hints()));
        else
            appendBytes(out, flags);
        appendBytes(out, child->path());
        fmt::format_to(std::back_inserter(out), ":{}:{}\n",
                       childrenAreDocuments ? countOf(*child, location) : 0, slot.size());
    }
    // The settled documents that sort after the last one in the tree, or all of them when the
    // tree's list is empty.
    settledBefore(nullptr);
    return QByteArray(out.data(), qsizetype(out.size()));
}

// Sets only the size and the version; the hash itself is not derived from the text here.
void replaceServerSlot(Node &node, qint64 size, SchemaVersion version)
{
    NodeHash &server = node.hash(Location::Server);
    server.setSize(size);
    server.setVersion(version);
}

template<typename Parent>
pestd::expected<void, SchemaError> buildV3(Parent &node, const QByteArray &schema)
{
    const std::vector<QByteArrayView> lines = splitLines(schema);
    const QByteArrayView first = lines.empty() ? QByteArrayView() : lines.front();
    const auto version = versionFromSchema(schema);
    if (!version) {
        LOG_WARNING(lcSynchronizer, " - {}: {}", version.unwrap_error_as(), plain(first));
        return pestd::make_unexpected(SchemaError::Version);
    }
    PESTD_ASSERT(version.unwrap_as() <= 3, "*parsedVersion <= SchemaVersion::hashOfHashesV3");
    const auto parsedVersion = static_cast<SchemaVersion>(version.unwrap_as());
    // Set before the lines are read, so the node has the version even when a later line is
    // refused. The size has to wait until the children are known.
    node.hash(Location::Server).setVersion(parsedVersion);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const auto line = parseSchemaLineV3(lines[i]);
        if (!line)
            return pestd::make_unexpected(line.unwrap_error_as());
        // A text of version 1 or 2 is read by the same rules, and its files get hashes marked as
        // version 3; only the parent's slot keeps the number that was read.
        if (auto created = createNode(line.unwrap_as(), node, SchemaVersion::hashOfHashesV3);
            !created)
            return created;
    }
    // childrenOf puts the settled documents back first, so that their sizes are in the root's sum.
    replaceServerSlot(node, sumOfServerSizes(childrenOf(node)), parsedVersion);
    // Tested after the slot is set: a caller that gets NoChildren finds the version in place and a
    // Server size of 0.
    if (childrenOf(node).empty()) {
        LOG_WARNING(lcSynchronizer, "Empty entity schemas (v3) are not allowed (line: {:?})",
                    plain(schema));
        return pestd::make_unexpected(SchemaError::NoChildren);
    }
    return {};
}

bool preambleMatches(const EntryNode &node, const SchemaDescription &description,
                     QByteArrayView line)
{
    if (description.id == node.path())
        return true;
    LOG_WARNING(lcSynchronizer, "Schema preamble does not match node path={}, (line: {})",
                plain(node.path()), plain(line));
    return false;
}

// The root takes whichever id parseDescriptionV4 let through, "." or a UUID.
bool preambleMatches(const RootNode &, const SchemaDescription &, QByteArrayView)
{
    return true;
}

template<typename Parent>
pestd::expected<void, SchemaError> buildV4(Parent &node, const QByteArray &schema)
{
    const auto version = versionFromSchema(schema);
    if (!version) {
        LOG_WARNING(lcSynchronizer, " - {} for {}", version.unwrap_error_as(), plain(node.path()));
        return pestd::make_unexpected(SchemaError::Version);
    }
    const qsizetype firstFeed = schema.indexOf('\n');
    // Both "4" and "4" with a line feed end here. Past this point at least one byte follows the
    // first line feed, so splitLines gives at least one line and lines.front() is valid.
    if (firstFeed < 0 || firstFeed + 1 >= schema.size()) {
        LOG_WARNING(lcSynchronizer, "No schema data past schema version");
        return pestd::make_unexpected(SchemaError::NoContent);
    }
    const std::vector<QByteArrayView> lines
        = splitLines(QByteArrayView(schema).sliced(firstFeed + 1));
    std::uint32_t expectedCount = 0;
    std::uint64_t expectedSize = 0;
    bool emptyPreamble = false;
    const auto description = parseDescriptionV4(lines.front());
    if (!description) {
        // A count of 0 is the one error that does not end the reading. The expected count and size
        // stay 0, so a line that follows after all is reported as Inconsistent, and NoChildren is
        // returned only when the rest of the text agrees with it.
        if (description.unwrap_error_as() != SchemaError::NoChildren)
            return pestd::make_unexpected(description.unwrap_error_as());
        emptyPreamble = true;
    } else {
        if (!preambleMatches(node, description.unwrap_as(), lines.front()))
            return pestd::make_unexpected(SchemaError::ValueMismatch);
        node.setHints(static_cast<qint32>(description->hints));
        expectedCount = description->childCount;
        expectedSize = description->childrenSize;
    }
    std::uint32_t handled = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const auto line = parseSchemaLineV4(lines[i]);
        if (!line)
            return pestd::make_unexpected(line.unwrap_error_as());
        if (auto created = createNode(line.unwrap_as(), node, SchemaVersion::hashOfSchemaV4);
            !created)
            return created;
        // Counts lines, not nodes. Two lines of 10 bytes for one path, under a head of 2 children
        // and 20 bytes, pass the count but make a single child, and the sum of 10 then fails
        // against 20.
        ++handled;
    }
    if (handled != expectedCount) {
        LOG_WARNING(lcSynchronizer, "Number of schema lines does not match child count ({} != {})",
                    handled, expectedCount);
        return pestd::make_unexpected(SchemaError::Inconsistent);
    }
    const qint64 sum = sumOfServerSizes(childrenOf(node));
    // The sign is tested before the cast, which would turn -1 into 18446744073709551615.
    if (sum < 0 || static_cast<std::uint64_t>(sum) != expectedSize) {
        LOG_WARNING(lcSynchronizer,
                    "Children size mismatch for node {}: preamble={}, summing children={}",
                    plain(node.path()), expectedSize, sum);
        return pestd::make_unexpected(SchemaError::Inconsistent);
    }
    // Only reached when count and sum agree, so a refused text leaves the node's own Server size
    // and version as they were, unlike in buildV3.
    replaceServerSlot(node, sum, SchemaVersion::hashOfSchemaV4);
    // Comes last so that an empty but consistent schema still sets the slot. The separate error
    // lets the caller tell it from a broken text.
    if (emptyPreamble)
        return pestd::make_unexpected(SchemaError::NoChildren);
    return {};
}

template<typename Parent>
pestd::expected<void, SchemaError> buildFromSchema(Parent &node, const QByteArray &schema)
{
    if (schema.isEmpty()) {
        LOG_WARNING(lcSynchronizer, "Empty schema for {}", plain(node.path()));
        return pestd::make_unexpected(SchemaError::NoContent);
    }
    const auto version = versionFromSchema(schema);
    if (!version) {
        // QByteArrayView::first needs a length within the view, hence the smaller of 100 and the
        // text's size.
        LOG_WARNING(lcSynchronizer, " - {} ({} byte(s), first {}): {}", version.unwrap_error_as(),
                    schema.size(), 100,
                    plain(QByteArrayView(schema).first(std::min<qsizetype>(100, schema.size()))));
        return pestd::make_unexpected(SchemaError::Version);
    }
    // versionFromSchema lets through 1 to 4 only, so what is not 4 meets the assertion in buildV3.
    if (version.unwrap_as() == 4)
        return buildV4(node, schema);
    return buildV3(node, schema);
}

} // namespace

QByteArray createSchema(const EntryNode &node, Location location, SchemaVersion requested)
{
    return writeSchema(node, location, requested, false);
}

// The last argument has to match the kind of parent: true makes writeSchema treat each child as an
// EntryNode to count its files.
QByteArray createSchema(const RootNode &node, Location location, SchemaVersion requested)
{
    return writeSchema(node, location, requested, true);
}

pestd::expected<int, std::string> versionFromSchema(QByteArrayView text)
{
    // A leading minus is let through to the number parser, so that "-1" is reported as an illegal
    // version and not as a text without a number. The text may be the whole schema; only its
    // leading number matters.
    const qsizetype digitsAt = !text.isEmpty() && text[0] == '-' ? 1 : 0;
    // The cast to unsigned char is needed because std::isdigit is undefined for negative values,
    // which a byte above 127 is where char is signed.
    if (digitsAt >= text.size() || !std::isdigit(static_cast<unsigned char>(text[digitsAt])))
        return pestd::make_unexpected(
            std::string("Illegal schema version: schema does not start with a number"));
    const auto version = parseSchemaNumber<std::int32_t>(text, 10);
    // A digit is known to be there, so this is a number such as 99999999999 that does not fit in
    // 32 bits. The message gets its digits alone, not the schema behind them.
    if (!version) {
        qsizetype end = digitsAt;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        return pestd::make_unexpected(
            fmt::format("Illegal schema version: {}", plain(text.first(end))));
    }
    const int value = version.unwrap_as();
    if (value < 1 || value > 4)
        return pestd::make_unexpected(fmt::format("Illegal schema version: {}", value));
    return value;
}

pestd::expected<QByteArray, SchemaError> parseHash(QByteArrayView field, QByteArrayView line)
{
    // Strict: QByteArray::fromHex would skip a stray character and decode 63 digits.
    const auto hash = field.size() == kHashDigits
        ? Hash::fromHex(QLatin1StringView(field.data(), field.size()))
        : pestd::expected<Hash, std::string>(pestd::make_unexpected(std::string()));
    // A field of the wrong length was given an empty error above, so wrong length and wrong digits
    // are both handled here.
    if (!hash) {
        // Only for the message, where the lenient decoding does no harm: a field of 62 digits is
        // reported as 62 digits and 31 bytes.
        const qsizetype decoded = QByteArray::fromHex(field.toByteArray()).size();
        LOG_WARNING(lcSynchronizer,
                    "Schema line has wrong hash field, expected {}/{}, got {}/{}: {:?}",
                    kHashDigits, Hash::size, field.size(), decoded, plain(line));
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    return hash->toByteArray();
}

pestd::expected<SchemaLine, SchemaError> parseSchemaLineV3(QByteArrayView line)
{
    const auto fields = splitFields(line);
    // Hash, mode and path are required. The fourth field, the count, is not read, and fields past
    // the fifth are ignored.
    if (fields.size() < 3) {
        LOG_WARNING(lcSynchronizer,
                    "Improper number of fields ({} < {} (required)) in schema line: {:?}",
                    fields.size(), 3, plain(line));
        return pestd::make_unexpected(SchemaError::FieldsMismatch);
    }
    auto hash = parseHash(fields[0], line);
    if (!hash)
        return pestd::make_unexpected(hash.unwrap_error_as());
    const auto mode = parseSchemaNumber<std::uint32_t>(fields[1], 16);
    if (!mode) {
        LOG_WARNING(lcSynchronizer, " - wrong mode at line {:?}", plain(line));
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    if (fields[2].isEmpty()) {
        LOG_WARNING(lcSynchronizer, "Empty path in schema line: {:?}", plain(line));
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    SchemaLine result;
    result.hash = std::move(hash).unwrap_as();
    result.path = fields[2].toByteArray();
    if (fields.size() >= 5) {
        // A size that cannot be read counts as 0 and the line still stands; parseSchemaLineV4
        // refuses such a line.
        const auto size = parseSchemaNumber<qint64>(fields[4], 10);
        result.size = size ? size.unwrap_as() : 0;
    }
    // Only the top bit of the mode counts: 80000000 marks a document, 0 a file. createNode for the
    // root depends on it in version 3.
    result.isDirectory = (mode.unwrap_as() & 0x80000000u) != 0;
    return result;
}

pestd::expected<SchemaLine, SchemaError> parseSchemaLineV4(QByteArrayView line)
{
    const auto fields = splitFields(line);
    // Exactly five, so a path with a colon in it, which would split into six, is refused and not
    // cut short.
    if (fields.size() != 5) {
        LOG_WARNING(lcSynchronizer,
                    "Improper number of fields ({} != {} (required)) in schema line: {:?}",
                    fields.size(), 5, plain(line));
        return pestd::make_unexpected(SchemaError::FieldsMismatch);
    }
    auto hash = parseHash(fields[0], line);
    if (!hash)
        return pestd::make_unexpected(hash.unwrap_error_as());
    if (fields[2].isEmpty()) {
        LOG_WARNING(lcSynchronizer, "Empty schema path in schema line {:?}", plain(line));
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    const auto hints = parseSchemaNumber<std::uint32_t>(fields[1], 16);
    const auto count = parseSchemaNumber<std::uint32_t>(fields[3], 10);
    const auto size = parseSchemaNumber<qint64>(fields[4], 10);
    // All three are parsed before any is judged, so the warning shows the state of each. The size
    // is read as signed so that a negative one can be recognised and refused.
    if (!hints || !count || !size || size.unwrap_as() < 0) {
        LOG_WARNING(lcSynchronizer, "Cannot parse hints/count/size ({}/{}/{}) in schema line {:?}",
                    expectedText(hints), expectedText(count), expectedText(size), plain(line));
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    // isDirectory is not set, as version 4 has hints in that field; createNode for the root asks
    // for it only in version 3.
    SchemaLine result;
    result.hash = std::move(hash).unwrap_as();
    result.path = fields[2].toByteArray();
    result.size = size.unwrap_as();
    result.hints = hints.unwrap_as();
    result.childCount = count.unwrap_as();
    return result;
}

pestd::expected<SchemaDescription, SchemaError> parseDescriptionV4(QByteArrayView line)
{
    const auto fields = splitFields(line);
    if (fields.size() != 4) {
        LOG_WARNING(lcSynchronizer,
                    "Improper number of fields ({} != {} (required) in schema line: {:?}",
                    fields.size(), 4, plain(line));
        return pestd::make_unexpected(SchemaError::FieldsMismatch);
    }
    const auto hints = parseSchemaNumber<std::uint32_t>(fields[0], 16);
    if (!hints) {
        LOG_WARNING(lcSynchronizer, "Wrong schema hints {:?} in schema (line: {})",
                    plain(fields[0]), plain(line));
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    const auto count = parseSchemaNumber<std::uint32_t>(fields[2], 10);
    if (!count) {
        LOG_WARNING(lcSynchronizer, "Wrong schema child count {} in schema (line: {})",
                    plain(fields[2]), plain(line));
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    const auto size = parseSchemaNumber<std::uint64_t>(fields[3], 10);
    if (!size) {
        LOG_WARNING(lcSynchronizer, "Wrong collective child byte size {} in schema (line: {})",
                    plain(fields[3]), plain(line));
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    const QByteArrayView id = fields[1];
    // "." is the root's own path. Documents under other names, which createNode may accept from a
    // version 3 root, cannot have a version 4 preamble.
    if (id != "." && !isNonNilUuid(id)) {
        LOG_WARNING(lcSynchronizer, "Invalid preamble UUID {:?} in schema (line: {:?})", plain(id),
                    plain(line));
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    // Tested after every field, so NoChildren means a preamble that is otherwise well formed,
    // which buildV4 relies on when it reads on. "0:.:0:0" ends here, "0:.:2:150" gives a
    // description.
    if (count.unwrap_as() == 0) {
        LOG_INFO(lcSynchronizer, "Empty schema (v4) for {}. (line: {:?})", plain(id), plain(line));
        return pestd::make_unexpected(SchemaError::NoChildren);
    }
    return SchemaDescription {hints.unwrap_as(), id.toByteArray(), count.unwrap_as(),
                              size.unwrap_as()};
}

pestd::expected<void, SchemaError> buildServerChildrenFromSchema(EntryNode &node,
                                                                 const QByteArray &schema)
{
    return buildFromSchema(node, schema);
}

pestd::expected<void, SchemaError> buildServerChildrenFromSchema(RootNode &node,
                                                                 const QByteArray &schema)
{
    return buildFromSchema(node, schema);
}

pestd::expected<void, SchemaError> createNode(const SchemaLine &line, EntryNode &parent,
                                              SchemaVersion version)
{
    const entry::file::Path path(line.path);
    const entry::Id parentId = entry::file::Path(parent.path()).entryId();
    // A file that carries another document's id means the text does not belong to this node, so it
    // is refused before a child is made.
    if (path.entryId() != parentId) {
        LOG_WARNING(lcSynchronizer, "document id mismatch for entry:{} in schema:{}",
                    plain(parent.path()), path.entryId());
        return pestd::make_unexpected(SchemaError::Inconsistent);
    }
    // The path names the file that a download is stored under and that a removal deletes.
    if (!isSafeEntryFilePath(line.path, parent.id())) {
        LOG_WARNING(lcSynchronizer, "Refusing schema path {:?} of entry {}", plain(line.path),
                    plain(parent.path()));
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    Node &child = parent.getOrCreateChild(line.path);
    if (line.isDirectory)
        LOG_WARNING(lcSynchronizer,
                    "File {} of entry {} is marked as a dir in the schema, this is ignored.",
                    plain(line.path), parentId);
    // Replaces the whole slot, so when a path comes twice the later line holds.
    child.hash(Location::Server)
        = NodeHash(line.hash, line.size, 0,
                   version == SchemaVersion::hashOfSchemaV4 ? SchemaVersion::hashOfSchemaV4
                                                            : SchemaVersion::hashOfHashesV3);
    child.setHints(static_cast<qint32>(line.hints));
    return {};
}

pestd::expected<void, SchemaError> createNode(const SchemaLine &line, RootNode &parent,
                                              SchemaVersion version)
{
    const bool v4 = version == SchemaVersion::hashOfSchemaV4;
    // Version 4 lines carry no such flag, so only version 3 can be held to it.
    if (!v4 && !line.isDirectory) {
        LOG_WARNING(lcSynchronizer, "Root schema has a non-entry child");
        return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    // In version 3 this is only a warning as long as isSafeEntryId accepts the name; in version 4
    // the line is refused.
    if (!isNonNilUuid(line.path)) {
        LOG_WARNING(lcSynchronizer, "Root schema has a child with non-UUID path: {:?}",
                    plain(line.path));
        // Older libraries hold documents with other names; any id still becomes a file name.
        if (v4 || !isSafeEntryId(line.path))
            return pestd::make_unexpected(SchemaError::ValueMismatch);
    }
    // The lookup also reaches documents held outside the tree: naming a settled one puts all the
    // settled ones back, and one that waits is moved in, so the Server hash is set on the existing
    // node and not on a second one.
    EntryNode &entry = parent.getOrCreateEntry(entry::Id(QByteArrayView(line.path)));
    // A count of 0 leaves a count noted earlier as it is; parseSchemaLineV3 sets none.
    if (line.childCount != 0)
        entry.setSchemaChildCount(line.childCount);
    entry.hash(Location::Server) = NodeHash(line.hash, line.size, 0);
    entry.setHints(static_cast<qint32>(line.hints));
    return {};
}

} // namespace qzsync
