/*
 * Judges library folders by what is on disk, without asking the running programs. The comparison
 * lists both folders, drops what a device keeps for itself, matches the rest by relative path and
 * hands each pair with unequal bytes to helpers that word the difference by file type. The search
 * for lost edits reads the entries' metadata once, checks the kinds that stand alone as it meets
 * them, and gathers strokes, names and parents by entry to judge them together afterwards. Nothing
 * is kept between calls, so each result is a fresh reading of the folders.
 */
#include "soak-library.h"

#include "testsupport/library-files.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <map>

// Last: they bring Xlib's macros.
#include "road-steps.h"

namespace soak {

namespace {

// A file that cannot be opened, broken JSON and a top-level array all give an empty object, so
// callers see missing keys, never an error.
QJsonObject jsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The library's files, by their paths relative to its folder, links neither followed nor
// listed.
QStringList libraryFiles(const QString &root)
{
    QStringList files;
    const QDir top(root);
    QDirIterator walk(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(top.relativeFilePath(walk.next()));
    // The iterator promises no order; sorted, the same files are reported in the same order each
    // time.
    files.sort();
    return files;
}

QString shortJson(const QJsonValue &value)
{
    // Checked before the array below is built, since an array turns an undefined value into null,
    // and a missing key would then read like a key set to null.
    if (value.isUndefined())
        return QStringLiteral("(none)");
    // A JSON document holds only an array or an object at its top, so the value is wrapped in an
    // array and the brackets are cut off again: ["abc"] becomes "abc" with its quotes.
    QString text = QString::fromUtf8(
        QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
    // 87 characters and three dots make 90, so a shortened value is never longer than the longest
    // one shown whole.
    if (text.size() > 90)
        text = text.left(87) + QStringLiteral("...");
    return text;
}

QString howJsonDiffers(const QJsonObject &first, const QJsonObject &second, const QString &a,
                       const QString &b)
{
    // The keys of both objects, each once, so that a key on one side only is also compared; its
    // other side then shows as (none).
    QStringList keys = first.keys();
    for (const QString &key : second.keys()) {
        if (!keys.contains(key))
            keys.append(key);
    }
    keys.sort();
    QStringList parts;
    for (const QString &key : keys) {
        // The values go in through one arg call, so a value that itself holds text such as %2 is
        // not filled in a second time.
        if (first.value(key) != second.value(key))
            parts.append(
                QStringLiteral("%1: %2 %3, %4 %5")
                    .arg(key, a, shortJson(first.value(key)), b, shortJson(second.value(key))));
    }
    // No key differs when only spacing or the order of keys does: {"a":1,"b":2} against
    // {"b":2,"a":1} ends here.
    return parts.isEmpty() ? QStringLiteral("the same JSON in other bytes")
                           : parts.join(QStringLiteral("; "));
}

// Of a page file: its strokes and the length of its text (the text itself stays out of the
// report, as out of any log).
QString describePage(const QString &path)
{
    // A negative count is taken as a page that could not be read; zero strokes is a valid page.
    const int strokes = windowtest::strokesOnDisk(path);
    if (strokes < 0)
        return QStringLiteral("unreadable");
    return QStringLiteral("%1 strokes, %2 characters of text")
        .arg(strokes)
        .arg(windowtest::textOnDisk(path).size());
}

// The offset counts from 0. When one file is the beginning of the other it is the shorter one's
// size: "abc" and "abcd" first differ at byte 3.
QString howBytesDiffer(const QByteArray &first, const QByteArray &second)
{
    qsizetype at = 0;
    while (at < first.size() && at < second.size() && first.at(at) == second.at(at))
        ++at;
    return QStringLiteral("%1 and %2 bytes, first difference at byte %3")
        .arg(first.size())
        .arg(second.size())
        .arg(at);
}

QString howFilesDiffer(const QString &relative, const QString &firstPath, const QString &a,
                       const QString &secondPath, const QString &b)
{
    const QByteArray first = qztest::readFile(firstPath);
    const QByteArray second = qztest::readFile(secondPath);
    // Worked out first because it is the answer for file types without a description of their own,
    // for JSON that does not parse to two objects, and the tail of the answer for page files.
    const QString bytes = howBytesDiffer(first, second);
    if (relative.endsWith(QStringLiteral(".metadata"))
        || relative.endsWith(QStringLiteral(".content"))
        || relative.endsWith(QStringLiteral(".json"))) {
        QJsonParseError firstError;
        QJsonParseError secondError;
        const QJsonDocument firstJson = QJsonDocument::fromJson(first, &firstError);
        const QJsonDocument secondJson = QJsonDocument::fromJson(second, &secondError);
        if (firstError.error == QJsonParseError::NoError
            && secondError.error == QJsonParseError::NoError && firstJson.isObject()
            && secondJson.isObject())
            return howJsonDiffers(firstJson.object(), secondJson.object(), a, b);
    }
    if (relative.endsWith(QStringLiteral(".pagedata"))) {
        // A line a page: the page's template.
        const QList<QByteArray> firstLines = first.split('\n');
        const QList<QByteArray> secondLines = second.split('\n');
        qsizetype line = 0;
        while (line < firstLines.size() && line < secondLines.size()
               && firstLines.at(line) == secondLines.at(line))
            ++line;
        // Lines count from 1 here. Past the end of the shorter file value() gives an empty text
        // instead of failing, and a final newline counts as one more, empty line.
        return QStringLiteral("%1 %2 lines, %3 %4 lines; line %5: %1 \"%6\", %3 \"%7\"")
            .arg(a)
            .arg(firstLines.size())
            .arg(b)
            .arg(secondLines.size())
            .arg(line + 1)
            .arg(QString::fromUtf8(firstLines.value(line).left(40)),
                 QString::fromUtf8(secondLines.value(line).left(40)));
    }
    if (relative.endsWith(QStringLiteral(".qz")))
        return QStringLiteral("%1: %2; %3: %4; %5")
            .arg(a, describePage(firstPath), b, describePage(secondPath), bytes);
    return bytes;
}

} // namespace

QHash<QString, StoredEntry> storedEntries(const QString &root)
{
    QHash<QString, StoredEntry> entries;
    const QDir folder(root);
    for (const QString &file : folder.entryList({QStringLiteral("*.metadata")}, QDir::Files)) {
        // Metadata that cannot be parsed still makes an entry, with empty fields and not deleted.
        // Being in the result therefore means only that the metadata file exists.
        const QJsonObject metadata = jsonFile(folder.filePath(file));
        StoredEntry entry;
        // sizeof counts the closing zero byte too, hence the minus 1: nine characters come off,
        // and "x.metadata" leaves "x".
        entry.id = file.chopped(int(sizeof(".metadata") - 1));
        entry.name = metadata.value("visibleName").toString();
        entry.parent = metadata.value("parent").toString();
        entry.type = metadata.value("type").toString();
        entry.deleted = metadata.value("deleted").toBool();
        entries.insert(entry.id, entry);
    }
    return entries;
}

int documentsInMyFiles(const QString &root)
{
    const auto entries = storedEntries(root);
    return int(std::count_if(entries.begin(), entries.end(), [](const StoredEntry &entry) {
        return entry.type == QStringLiteral("DocumentType") && entry.parent.isEmpty()
            && !entry.deleted;
    }));
}

// Names need not be unique, so several ids may come back, in no meaningful order. Entries in the
// trash are among them: only those marked deleted are left out.
QStringList storedEntryIds(const QString &root, const QString &name)
{
    QStringList ids;
    for (const StoredEntry &entry : storedEntries(root)) {
        if (entry.name == name && !entry.deleted)
            ids.append(entry.id);
    }
    return ids;
}

// The pages are joined with nothing between them, in the order in which pageFiles() gives them.
QString documentTextOnDisk(const QString &root, const QString &id)
{
    QString text;
    for (const QString &page : windowtest::pageFiles(root, id))
        text += windowtest::textOnDisk(page);
    return text;
}

QString fileTypeOnDisk(const QString &root, const QString &id)
{
    return jsonFile(root + QLatin1Char('/') + id + QStringLiteral(".content"))
        .value("fileType")
        .toString();
}

bool isDeviceLocal(const QString &relative)
{
    // The one list of what each device keeps for itself, which the road tests use too.
    return qztest::isDeviceLocalLibraryFile(relative);
}

QList<Difference> compareLibraries(const QString &firstRoot, const QString &firstName,
                                   const QString &secondRoot, const QString &secondName)
{
    QStringList first = libraryFiles(firstRoot);
    QStringList second = libraryFiles(secondRoot);
    // Both lists are filtered before the sets are made from them; otherwise a file that one device
    // keeps for itself would be reported as being in one library only.
    first.removeIf(isDeviceLocal);
    second.removeIf(isDeviceLocal);
    const QSet<QString> inSecond(second.begin(), second.end());
    const QSet<QString> inFirst(first.begin(), first.end());
    QList<Difference> differences;
    for (const QString &file : first) {
        const QString firstPath = firstRoot + QLatin1Char('/') + file;
        if (!inSecond.contains(file)) {
            differences.append({file,
                                QStringLiteral("only in %1 (%2 bytes)")
                                    .arg(firstName)
                                    .arg(QFileInfo(firstPath).size())});
            continue;
        }
        const QString secondPath = secondRoot + QLatin1Char('/') + file;
        // Bytes decide, not meaning: JSON with the same values written differently is a difference
        // too.
        if (qztest::readFile(firstPath) != qztest::readFile(secondPath))
            differences.append(
                {file, howFilesDiffer(file, firstPath, firstName, secondPath, secondName)});
    }
    // Files in both libraries were dealt with above, so only those missing from the first are left
    // to report.
    for (const QString &file : second) {
        if (!inFirst.contains(file))
            differences.append({file,
                                QStringLiteral("only in %1 (%2 bytes)")
                                    .arg(secondName)
                                    .arg(QFileInfo(secondRoot + QLatin1Char('/') + file).size())});
    }
    return differences;
}

// The edits must come in the order they were made, as the last one decides for names and parents.
// The maps below hold pointers into this list, which stays unchanged during the call.
QList<LostEdit> lostEdits(const QList<Edit> &edits, const QString &root, const QString &home)
{
    const QHash<QString, StoredEntry> entries = storedEntries(root);
    QList<LostEdit> lost;
    const auto lose = [&](const Edit &edit, const QString &how) {
        lost.append({edit.number, home, how});
    };
    const auto acknowledged = [](const Edit &edit) {
        return edit.outcome == Edit::Outcome::Acknowledged && !edit.entry.isEmpty();
    };
    // Strokes are only ever added: a document holds at least those acknowledged.
    std::map<QString, QList<const Edit *>> strokes;
    // Names and parents are replaced: the edits of each entry in the order they were made.
    std::map<QString, QList<const Edit *>> names;
    std::map<QString, QList<const Edit *>> parents;
    for (const Edit &edit : edits) {
        // Unacknowledged edits stay in: they can never be lost, but they may have reached the disk
        // and replaced an acknowledged name or parent.
        if (edit.entry.isEmpty() || edit.outcome == Edit::Outcome::NotMade)
            continue;
        if (acknowledged(edit) && !entries.contains(edit.entry)) {
            lose(edit, QStringLiteral("its entry %1 is not in the library").arg(edit.entry));
            continue;
        }
        // An unacknowledged edit may have no entry here and then gets an empty one, which does no
        // harm because the checks below ask for an acknowledgement first.
        const StoredEntry entry = entries.value(edit.entry);
        switch (edit.kind) {
        // An entry moved to the trash still counts as held, since only the deleted mark is looked
        // at.
        case Kind::Notebook:
        case Kind::Import:
            if (acknowledged(edit) && entry.deleted)
                lose(edit, QStringLiteral("its entry is marked deleted"));
            else if (acknowledged(edit) && edit.kind == Kind::Import
                     && qztest::readFile(root + QLatin1Char('/') + edit.entry
                                         + QStringLiteral(".pdf"))
                         != qztest::readFile(edit.value))
                lose(edit, QStringLiteral("its PDF is missing or other bytes"));
            break;
        case Kind::Stroke:
            strokes[edit.entry].append(&edit);
            break;
        case Kind::Text:
            if (acknowledged(edit) && !documentTextOnDisk(root, edit.entry).contains(edit.value))
                lose(edit, QStringLiteral("the typed word is not in the document's text"));
            break;
        case Kind::Tag:
            if (acknowledged(edit)
                && !windowtest::tagsOnDisk(root, edit.entry).contains(edit.value))
                lose(edit,
                     QStringLiteral("tags are [%1]")
                         .arg(windowtest::tagsOnDisk(root, edit.entry).join(QStringLiteral(", "))));
            break;
        case Kind::Rename:
            names[edit.entry].append(&edit);
            break;
        case Kind::Move:
        case Kind::Trash:
            parents[edit.entry].append(&edit);
            break;
        }
    }
    // Strokes cannot be told apart on disk, so only their number is checked. With 5 acknowledged
    // and 4 held, all 5 are reported, as it is unknown which one is gone; a stroke more than
    // acknowledged is fine.
    for (const auto &[id, made] : strokes) {
        const int count = int(std::count_if(made.begin(), made.end(),
                                            [&](const Edit *edit) { return acknowledged(*edit); }));
        const int held = windowtest::documentStrokesOnDisk(root, id);
        if (held < count) {
            for (const Edit *edit : made) {
                if (acknowledged(*edit))
                    lose(*edit,
                         QStringLiteral("the document holds %1 strokes, %2 acknowledged")
                             .arg(held)
                             .arg(count));
            }
        }
    }
    // Takes the last acknowledged edit of each entry and allows its value or that of any tried
    // later. After renames to "ab" and "cd", both acknowledged, and "ef", not acknowledged, "cd"
    // and "ef" are held, while "ab" means that the rename to "cd" was lost.
    const auto lastHeld = [&](const std::map<QString, QList<const Edit *>> &byEntry,
                              const auto &valueOf, const char *what) {
        for (const auto &[id, made] : byEntry) {
            qsizetype last = -1;
            for (qsizetype i = 0; i < made.size(); ++i) {
                if (acknowledged(*made.at(i)))
                    last = i;
            }
            // Nothing was acknowledged for this entry, so any value is right.
            if (last < 0)
                continue;
            QStringList allowed;
            for (qsizetype i = last; i < made.size(); ++i)
                allowed.append(made.at(i)->value);
            const QString held = valueOf(entries.value(id));
            if (!allowed.contains(held))
                lose(*made.at(last), QStringLiteral("%1 is \"%2\"").arg(QLatin1String(what), held));
        }
    };
    lastHeld(
        names, [](const StoredEntry &entry) { return entry.name; }, "the name");
    // Moves and trashing share one list because both set the parent: a later trashing replaces an
    // earlier move.
    lastHeld(
        parents, [](const StoredEntry &entry) { return entry.parent; }, "the parent");
    return lost;
}

} // namespace soak
