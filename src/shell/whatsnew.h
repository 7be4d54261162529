#pragma once

// The note on what is new after an update, compiled into the resources, and whether the user
// has read the note of a version.

#include <QJsonObject>
#include <QString>

class FileSystem;

namespace shell {

inline constexpr char kWhatsNewResource[] = ":/misc/whatsnew_desktop.json";

// The note's object, or an empty one (with a warning) when it can't be read or isn't one.
QJsonObject readWhatsNewJson(FileSystem &fileSystem, const QString &path);
// The note's texts (its title, items and subtext) in the language installed now: the note
// of each release has its texts in the catalogues; a text they lack stays as written.
QJsonObject translatedWhatsNew(QJsonObject note);

// True while the note of `version` is newer than the last one read. Versions compare part by
// part as numbers ("3.9" comes before "3.10"); a stored text that is not two numbers counts
// as nothing read.
bool isWhatsNewUnread(const QString &lastRead, const QString &version);

} // namespace shell
