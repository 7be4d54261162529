#pragma once

// What the parts of the local tree's build share: the names the library's folder holds for a
// document, and the timing of the build's sections.

#include "entryfile/entry-files.h"
#include "entryfile/filekinds.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QStringView>
#include <QUuid>

#include <array>
#include <string_view>

namespace qzsync::localtree {

// The lists hold suffixes that sync leaves out; they stay in the lists, filtered, so that
// their order matches the entry file layout: every kind's source files stand between the
// metadata and the replicated state.
inline constexpr std::u16string_view kFilesBeforeSources[]
    = {u".content", u".pagedata", u".metadata"};
inline constexpr std::u16string_view kFilesAfterSources[] = {u".crdt", u".local", u".template"};
inline constexpr auto kTopLevelSuffixes = [] {
    std::array<QStringView,
               std::size(kFilesBeforeSources) + entry::kinds::kSourceFileSuffixes.size()
                   + std::size(kFilesAfterSources)>
        suffixes {};
    std::size_t count = 0;
    const auto append = [&](std::u16string_view suffix) {
        suffixes[count++] = QStringView(suffix.data(), static_cast<qsizetype>(suffix.size()));
    };
    for (std::u16string_view suffix : kFilesBeforeSources)
        append(suffix);
    for (std::u16string_view suffix : entry::kinds::kSourceFileSuffixes)
        append(suffix);
    for (std::u16string_view suffix : kFilesAfterSources)
        append(suffix);
    return suffixes;
}();
inline constexpr std::array<QStringView, 4> kDirectorySuffixes
    = {u"", u".thumbnails", u".textconversion", u".highlights"};

inline bool isSyncedSuffix(QStringView suffix)
{
    return !entry::Files::isDeviceLocalSuffix(suffix);
}

// As entry::file::isUuidString of the id's text, without making the text: asked of every new
// document of the library in every batch. An id of other than 36 bytes, or with a byte that is
// not ASCII, has no text of 36 hex digits and dashes.
inline bool isUuidText(QByteArrayView id)
{
    return id.size() == 36 && !QUuid::fromString(QLatin1StringView(id)).isNull();
}

// Times a section into an accumulator of nanoseconds.
class SectionTimer
{
public:
    explicit SectionTimer(qint64 &accumulator) : m_accumulator(accumulator) { m_timer.start(); }
    ~SectionTimer() { m_accumulator += m_timer.nsecsElapsed(); }

private:
    qint64 &m_accumulator;
    QElapsedTimer m_timer;
};

} // namespace qzsync::localtree
