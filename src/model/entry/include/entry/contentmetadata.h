#pragma once

// The keys of a document's ".content" file, read and written one by one. The file is synced
// and read by other installations, so keys these functions do not name stay as they were.
// The readers never fail: a missing key or a value of the wrong type reads as its default.
// The conflict resolution of sync uses them on content objects that are not loaded into a
// document.

#include "entry/epublayout.h"

#include "entryfile/pagemap.h"
#include "entryfile/pagetag.h"
#include "entryfile/tagmoment.h"

#include "crdt/uuid.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <vector>

class Document;

// Writes the keys the document knows.
void fillContentFromDocument(QJsonObject &content, const Document &document);
// "formatVersion" (below 1 reads as 1), or the fallback without it.
int readFormatVersion(const QJsonObject &content, int fallback);
bool hasEntryTags(const QJsonObject &content);
bool hasPageTags(const QJsonObject &content);
// Bad and repeated tags are skipped with a warning.
std::vector<TagMoment> entryTags(const QJsonObject &content);
std::vector<PageTag> pageTags(const QJsonObject &content);
// Empty unless both redirection keys are there and every page lies within the imported file.
QList<int> redirectionMap(const QJsonObject &content);
void writeEntryTags(QJsonObject &content, const std::vector<TagMoment> &tags);
void writePageTags(QJsonObject &content, const std::vector<PageTag> &tags);
// Merges "cPages" into the page map; an empty report without it.
PageMap::MergeResult readPageMap(const QJsonObject &content, PageMap &pageMap);
// Takes the layout keys that are there; true when anything changed.
bool updateEpubLayout(const QJsonObject &content, entry::file::EpubLayout &layout);
// A stored version-1 object turned into version 2: its page lists become "cPages".
bool convertToVersion2(QJsonObject &content, const QStringList &templates,
                       const crdt::Uuid &authorId);
