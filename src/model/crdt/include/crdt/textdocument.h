#pragma once

// The replicated rich text of one page: text runs, inline images and zero-width format
// markers in one sequence, plus the paragraph styles. The owner mirrors it through the
// notifications below and drives it with visual positions; every id it stores comes from
// the caller's generators, and nothing is ever undeleted: undo re-creates items under fresh
// ids behind their deleted predecessors.

#include "crdt/format-lookup.h"
#include "crdt/format-ranges.h"
#include "crdt/formatinfo.h"
#include "crdt/paragraphformatting.h"
#include "crdt/textitem.h"
#include "crdt/uuidindexmap.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace crdt {

class TextDocument
{
public:
    using StyleObject = ParagraphFormatting::StyleObject;
    using IdRange = crdt::IdRange;
    using IdGenerator = std::function<Id()>;
    using iterator = TextItems::iterator;
    using const_iterator = TextItems::const_iterator;

    struct VisualPosRes
    {
        int position = -1;
        FormatState state;
    };

    // Start markers an operation created and deleted; each end marker is its start + 1.
    struct FormatChange
    {
        std::vector<Id> added;
        std::vector<Id> removed;
    };

    struct ParagraphAnchor
    {
        Id anchor;
        int distance = 0;
    };

    struct PayloadMarker
    {
        Id start;
        QString payload;
    };

    struct PayloadRemoval
    {
        std::vector<PayloadMarker> removed;
        VisualRange changed {-1, -1};
    };

    struct RemovedText
    {
        struct Paragraph
        {
            Id anchor;
            StyleObject style;
        };
        std::vector<Paragraph> paragraphs;
        std::vector<IdRange> ranges;
        QString text;
        std::unordered_set<int> imageRanges;
    };

    // Owner notifications; an empty one is not wanted.
    std::function<void(int position, int length)> textRemoved;
    std::function<void(int position, const QString &text, const FormatState &state)> textInserted;
    std::function<void(int position, const QUuid &image)> imageInserted;
    std::function<void(const QUuid &image)> imageRemoved;
    std::function<void(int position, const StyleObject &style)> paragraphFormatted;
    std::function<void(const std::vector<VisualRange> &ranges)> rangesFormatted;

    // The stored form's bytes after its known fields, kept for the writer.
    std::vector<std::uint8_t> trailingBytes;

    explicit TextDocument(UuidIndexMap &authors);
    TextDocument(const TextDocument &) = delete;
    TextDocument &operator=(const TextDocument &) = delete;

    TextSequence &sequence() { return m_sequence; }
    const TextSequence &sequence() const { return m_sequence; }
    const TextItems &items() const { return m_sequence.items(); }
    ParagraphFormatting &paragraphs() { return m_paragraphs; }
    const ParagraphFormatting &paragraphs() const { return m_paragraphs; }
    const UuidIndexMap &authors() const { return *m_authors; }

    // Lookups.
    Id idAt(int position) const;
    std::unordered_map<Id, VisualPosRes> findVisualPositions(const std::vector<Id> &ids) const;
    VisualPosRes lookupItem(Id id) const;
    int paragraphStart(Id anchor) const;
    int length() const;
    Id idBefore(Id id) const;
    Id idAfter(Id id) const;
    FormatInfo formatInfo(int position) const;
    bool containsStyleState(int position, const FormatState &wanted) const;
    ParagraphAnchor paragraphAt(int position) const;
    void notifyImages(int position, int length,
                      const std::function<void(const QUuid &, int)> &visitor) const;
    QString plainText() const;

    // Insertion.
    void insertText(const QString &text, int position, IdRange ids,
                    std::optional<FormatState> wanted = std::nullopt);
    void insertImage(const QUuid &image, int position, Id id);

    // Paragraph styles.
    std::pair<Id, StyleObject> setParagraphStyleAt(int position, const StyleObject &style,
                                                   Id version, int notify);
    StyleObject setParagraphStyle(Id anchor, const StyleObject &style, Id version, int notify);
    StyleObject styleOf(Id anchor) const { return m_paragraphs.styleOf(anchor); }
    void currentParagraphNotify();

    // After items were placed straight into the sequence (a stored text being read), the
    // cached place of the last lookup no longer holds.
    void invalidatePositionCache() { invalidateCache(); }

    // Building and replay.
    bool initializeFrom(const TextDocument &other, const std::function<Id(int)> &newIds);
    void notifyAll();
    void clearCallbacks();

    // Character formats.
    FormatChange formatRange(int start, int length, TextStyle style, const IdGenerator &newId,
                             int notify);
    Id formatRangeWithPayload(int start, int length, TextStyle style, const QString &payload,
                              const IdGenerator &newId, int notify);
    bool validateMarkers();

    FormatChange removeFormat(int start, int length, TextStyle style, const IdGenerator &newId);
    PayloadRemoval removeFormatWithPayload(int start, int length, TextStyle style);
    bool removeFormatMarker(Id start);
    bool reinsertFormatRangeWithPayload(Id oldStart, TextStyle style, const QString &payload,
                                        IdRange newIds);
    void applyFormatChange(std::vector<Id> remove, std::vector<Id> restore, TextStyle style,
                           const IdGenerator &newId,
                           const std::function<void(Id oldStart, Id newStart)> &restored);
    void markFormatRemoved(const TextItem &item);
    void flushFormatChanges();

    // Text removal, reinsertion and merging.
    RemovedText removeText(int position, int length);
    void reinsertText(const QString &text, Id origin, IdRange newIds);
    void reinsertImage(Id origin, Id newId);
    void removeIdRange(IdRange range);
    void dropParagraphStyle(Id newline);
    void dropParagraphStyles(const TextItem &item, std::uint32_t index, std::uint32_t count);
    void merge(TextDocument &other);

private:
    using Position = TextPosition<iterator>;
    using ConstPosition = TextPosition<const_iterator>;

    Position lookup(int position, int *visualEnd = nullptr);
    ConstPosition lookup(int position, int *visualEnd = nullptr) const;
    VisualPosRes findVisualPosition(const_iterator item) const;
    void updateCache(iterator item, int position, FormatState state);
    void invalidateCache() { m_cache.invalidate(); }
    // The item holding id, looked for from the cached item first, then from the beginning.
    iterator itemHolding(Id id);
    const_iterator itemHolding(Id id) const;
    // The paragraph anchor of the characters in front of offset of item.
    ParagraphAnchor scanAnchor(const_iterator item, int offset) const;
    // Inserts value under id directly behind the element with id `behind` of item.
    iterator insertBehind(iterator item, Id behind, Text value, Id id);
    bool isIgnoredMarker(Id id) const { return m_ignoredMarkers.count(id) != 0; }

    // What a removal of a style has changed so far: the markers it removed, the ranges outside
    // that lost the style and are styled again, those inside that lost it, and the starts whose
    // ends still wait to be deleted.
    struct Unformat
    {
        FormatChange result;
        std::vector<VisualRange> reformat;
        std::vector<VisualRange> changed;
        std::unordered_set<Id> deletedStarts;
    };
    void removeEnclosingStarts(const Position &found, int start, TextStyle style, Unformat &u);
    void removeStylesInRange(const Position &found, int start, int length, TextStyle style,
                             int nested, Unformat &u);
    void reformatOutside(const std::vector<VisualRange> &reformat, TextStyle style,
                         const IdGenerator &newId, FormatChange &result);

    void setupCallbacks();
    void onItemInserted(iterator item, std::uint32_t offset, std::uint32_t length);
    void onItemRemoving(iterator item, std::uint32_t offset, std::uint32_t count);
    void onItemsRemoved(iterator item, std::uint32_t length);

    UuidIndexMap *m_authors;
    TextSequence m_sequence;
    ParagraphFormatting m_paragraphs;
    std::unordered_set<Id> m_ignoredMarkers;
    std::unordered_set<Id> m_changedFormatStarts;
    PositionCache m_cache;
    bool m_paragraphPending = false;
    Id m_pendingParagraph;
    bool m_formatChanged = false;
    QUuid m_pendingImage;
};

} // namespace crdt
