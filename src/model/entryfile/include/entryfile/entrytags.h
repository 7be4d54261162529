#pragma once

// The tags of one library entry, newest first, each name once. The list keeps no record
// of removed tags: merging two lists (entrytag_merge.h) works from the moments of the tags
// present. Its JSON is an array of tag objects, under "tags" in the entry's content file.

#include "entryfile/tagmoment.h"

#include <QJsonArray>
#include <QStringList>

#include <functional>
#include <vector>

class EntryTags
{
public:
    bool contains(const QString &name) const;
    // Stamped now; false (with a warning) for a name the list holds.
    bool add(const QString &name);
    bool remove(const QString &name);
    // Sorted newest first; of tags sharing a name the newest stays.
    void replace(std::vector<TagMoment> tags);
    // Afterwards the list holds the wanted names (new ones stamped now, kept ones with
    // their moments); names in keep are left as they are; every other name goes.
    void setTags(const QStringList &wanted, const QStringList &keep);

    const std::vector<TagMoment> &tags() const { return m_tags; }
    QStringList names() const;

    QJsonArray toJson() const;
    // Bad elements and repeated names are skipped with a warning; always true.
    bool fromJson(const QJsonArray &array);

    // Called after every operation that may have changed the list.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

private:
    void sortNewestFirst();
    void changed();

    std::vector<TagMoment> m_tags;
    std::function<void()> m_onChanged;
};
