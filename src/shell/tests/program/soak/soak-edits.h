#pragma once

// The edits of the sync soak, each made in a home's window with the X server's mouse and
// keyboard as a person makes it, and what each leaves on disk once the program has stored
// it.
//
// An edit is acknowledged once the library folder of the home that made it holds it: the
// entry's metadata for a new notebook, a document page file (readable) with one stroke more
// or with the typed word, the metadata with the new name or the new parent (a folder, or
// "trash"), the content file with the tag, and for an import the new entry's metadata and
// its PDF, byte for byte the file imported. An edit whose program was killed before that
// had been seen is looked for once more after the kill: what is on disk then is all that
// was stored.

#include "soak-home.h"

#include <QHash>
#include <QStringList>

#include <random>

namespace soak {

enum class Kind { Notebook, Stroke, Text, Rename, Move, Tag, Trash, Import };
inline constexpr Kind kKinds[] = {Kind::Notebook, Kind::Stroke, Kind::Text,  Kind::Rename,
                                  Kind::Move,     Kind::Tag,    Kind::Trash, Kind::Import};
const char *kindName(Kind kind);

struct Edit
{
    enum class Outcome { Acknowledged, Unacknowledged, NotMade };

    int number = 0;
    Kind kind = Kind::Notebook;
    QString home;
    // The entry's id once known.
    QString entry;
    // The new name, the typed word, the tag, the new parent ("trash" for the trash), the
    // imported file's path.
    QString value;
    // For a stroke, the document's strokes on disk before it.
    int strokesBefore = 0;
    Outcome outcome = Outcome::NotMade;
    // The cloud was stopped while it was made.
    bool offline = false;
    // The home's program was killed this long after the edit's input; -1 when it was not.
    int killedAfterMs = -1;
    // Why it was not made.
    QString note;

    std::string describe() const;
};

// Makes edits in the homes' windows with names, words and places drawn from the soak's
// random numbers, so that a seed repeats the same choices.
class Editor
{
public:
    Editor(XInput &x, std::mt19937_64 &random, QStringList pdfs, QString shotsFolder);

    void setFolder(const QString &id) { m_folder = id; }
    const QString &folder() const { return m_folder; }
    // The edit kinds that the home's library allows now.
    QList<Kind> possible(Home &home) const;

    // The edit, its input given and then, with `killAfterMs` >= 0, the program killed that
    // long after the input; otherwise it waits until the edit is acknowledged.
    Edit make(Home &home, Kind kind, int killAfterMs);

    // Brings the home's window back to its library ("My files") after a step that went
    // wrong; false when it cannot.
    bool backToLibrary(Home &home);

    // Where a picture of the window is kept for a step that did not go as expected.
    QString keepShot(Home &home, const QString &what);

private:
    QString randomLetters(int count);
    // The document of the library's first cell, opened; the ids with its name (an imported
    // PDF's name may come twice), empty when none opened.
    QStringList openFirst(Home &home, QString &name);
    QImage clickForChange(Home &home, QPoint at, double least = 0.0005);
    bool selectFirst(Home &home);
    bool input(Home &home, Edit &edit);
    bool acknowledged(Home &home, Edit &edit);
    void finish(Home &home, Edit &edit);

    XInput &m_x;
    std::mt19937_64 &m_random;
    QStringList m_pdfs;
    QString m_shots;
    QString m_folder;
    int m_count = 0;
    int m_shotCount = 0;
    // What the edit under way needs from before its input.
    QStringList m_candidates;
    QHash<QString, QString> m_parentsBefore;
    QHash<QString, int> m_strokesBefore;
    QStringList m_idsBefore;
};

} // namespace soak
