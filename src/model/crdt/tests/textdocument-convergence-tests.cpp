/*
 * Three replicas take random edits and merge in random order, and must end with the same text,
 * formatting and paragraph styles. A second test gives two separate documents the same edits,
 * makes one of them drop its cached position before each edit, and compares the two after every
 * step. Both tests draw their edits from convergenceEdit, which depends on the seeded generator
 * and on the current document. The helpers flatten a document into string lists that can be
 * compared and printed.
 */
#include "text-test-support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using crdt::Id;
using crdt::TextStyle;
using texttest::Replica;

// Every live element with its id, character and marker value, in order.
QStringList convergenceElements(const crdt::TextDocument &doc)
{
    QStringList elements;
    for (const crdt::TextItem &item : doc.items()) {
        if (item.isDeleted())
            continue;
        if (!item.value.isRun()) {
            elements << QString("%1 m%2 %3")
                            .arg(QString::fromUtf8(item.id.toString()))
                            .arg(item.value.format)
                            .arg(item.value.str);
            continue;
        }
        // Runs are broken into characters because replicas may hold the same text cut into
        // different items. A run "abc" with id 1:4 gives entries for 1:4, 1:5 and 1:6.
        for (int i = 0; i < item.value.str.size(); ++i)
            elements << QString("%1 %2")
                            .arg(QString::fromUtf8((item.id + i).toString()))
                            .arg(item.value.str.at(i));
    }
    return elements;
}

QStringList convergenceParagraphs(const crdt::TextDocument &doc)
{
    QStringList entries;
    for (const auto &[anchor, entry] : doc.paragraphs().entries())
        entries << QString("%1 %2 %3 %4")
                       .arg(QString::fromUtf8(anchor.toString()))
                       .arg(entry.style.baseStyle)
                       .arg(entry.style.styleProperties)
                       .arg(QString::fromUtf8(entry.version.toString()));
    // Sorting takes the iteration order of the entries out of the comparison. The version is part
    // of each entry, so replicas must agree on which write won and not only on the style.
    entries.sort();
    return entries;
}

// Makes one random edit from ten equally likely draws: three insert, two format, and one each
// removes, removes and undoes, unformats, styles a paragraph, or handles links and images.
// Positions are bounded by the length read before the edit, and some draws do nothing when the
// text is empty.
void convergenceEdit(Replica &r, std::mt19937 &random)
{
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const int length = r.doc.length();
    switch (pick(0, 9)) {
    case 0:
    case 1:
    case 2: {
        static const QString alphabet = "abcdefgh \n";
        QString text;
        for (int i = pick(1, 4); i > 0; --i)
            text += alphabet.at(pick(0, alphabet.size() - 1));
        r.doc.insertText(text, pick(0, length), r.nextIds(text.size()));
        break;
    }
    case 3:
        // The count may run past the end: with length 3, position 2 and count 4, only the last
        // character goes.
        if (length > 0)
            r.doc.removeText(pick(0, length - 1), pick(1, 4));
        break;
    case 4:
        if (length > 0) {
            // Delete and undo at once: the text comes back under fresh ids.
            const auto removed = r.doc.removeText(pick(0, length - 1), pick(1, 3));
            for (std::size_t i = 0; i < removed.ranges.size(); ++i) {
                const auto &range = removed.ranges[i];
                if (removed.imageRanges.count(static_cast<int>(i)) != 0)
                    r.doc.reinsertImage(range.first, r.nextId());
            }
            // The removed text holds an image as one character, so the offset has to move past
            // image ranges too. For the ranges b, image, c the last one is read at offset 2,
            // although the image itself is skipped in this loop.
            int offset = 0;
            for (std::size_t i = 0; i < removed.ranges.size(); ++i) {
                const auto &range = removed.ranges[i];
                const int count
                    = static_cast<int>(range.last.counter() - range.first.counter() + 1);
                if (removed.imageRanges.count(static_cast<int>(i)) == 0)
                    r.doc.reinsertText(removed.text.mid(offset, count), range.first,
                                       r.nextIds(count));
                offset += count;
            }
        }
        break;
    case 5:
    case 6:
        if (length > 0) {
            // The range stays inside the text: with length 5 and start 3 the count is 1 or 2.
            const int start = pick(0, length - 1);
            r.doc.formatRange(start, pick(1, length - start),
                              pick(0, 1) ? TextStyle::Bold : TextStyle::Italic, r.generator(), 1);
        }
        break;
    case 7:
        if (length > 0) {
            const int start = pick(0, length - 1);
            r.doc.removeFormat(start, pick(1, length - start),
                               pick(0, 1) ? TextStyle::Bold : TextStyle::Italic, r.generator());
        }
        break;
    case 8:
        // The end of the text is drawn as a position too, so this edit runs even on an empty
        // document.
        r.doc.setParagraphStyleAt(pick(0, length),
                                  crdt::styleFromCode(static_cast<std::uint8_t>(pick(0, 12))),
                                  r.nextId(), 1);
        break;
    case 9:
        if (length > 1) {
            const int start = pick(0, length - 2);
            if (pick(0, 1))
                r.doc.formatRangeWithPayload(start, pick(1, length - start), TextStyle::Link,
                                             "https://x.example", r.generator(), 1);
            else
                r.doc.removeFormatWithPayload(start, 1, TextStyle::Link);
        } else if (length == 1) {
            // An image is inserted only when the document holds exactly one element, before or
            // after it.
            r.doc.insertImage(QUuid::createUuid(), pick(0, 1), r.nextId());
        }
        break;
    }
}

// Replica 0 is the yardstick for the other two. A failed ASSERT leaves the test at once, and the
// trace names the seed to replay.
TEST(TextDocumentConvergenceTest, ReplicasAgreeAfterMergingInAnyOrder)
{
    // QZ_SEED replays one seed.
    const unsigned only = qEnvironmentVariableIntValue("QZ_SEED");
    // An unset or unreadable variable gives 0, which runs seeds 1 to 300; a value of 17 runs seed
    // 17 alone.
    for (unsigned seed = only ? only : 1; seed <= (only ? only : 300u); ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        std::vector<std::unique_ptr<Replica>> replicas;
        for (std::uint16_t author = 1; author <= 3; ++author)
            replicas.push_back(std::make_unique<Replica>(author));
        // Owners listen as the scene text would, so the notification paths run too.
        std::vector<texttest::Recorder> recorders(3);
        // The callbacks keep a pointer to their recorder, so the vector has its full size before
        // this loop. Growing it afterwards could move the recorders and leave those pointers
        // dangling.
        for (int i = 0; i < 3; ++i)
            recorders[i].attach(replicas[i]->doc);
        for (int round = 0; round < 6; ++round) {
            for (auto &replica : replicas) {
                for (int k = std::uniform_int_distribution<int>(0, 4)(random); k > 0; --k)
                    convergenceEdit(*replica, random);
            }
            // A few merges in a random order, so replicas see each other's edits in
            // different orders and only in part.
            for (int k = 0; k < 3; ++k) {
                const int to = std::uniform_int_distribution<int>(0, 2)(random);
                // Adding 1 or 2 modulo 3 never yields the target itself: for target 2, a draw of 1
                // gives 0.
                const int from = (to + std::uniform_int_distribution<int>(1, 2)(random)) % 3;
                replicas[to]->doc.merge(replicas[from]->doc);
            }
        }
        // In the first pass replica 0 takes in the other two and then passes on what it has
        // gathered. The second pass merges content that is already known, and the replicas must
        // still agree after it.
        for (int pass = 0; pass < 2; ++pass) {
            for (int to = 0; to < 3; ++to) {
                for (int from = 0; from < 3; ++from) {
                    if (to != from)
                        replicas[to]->doc.merge(replicas[from]->doc);
                }
            }
        }
        const QStringList elements = convergenceElements(replicas[0]->doc);
        const QStringList paragraphs = convergenceParagraphs(replicas[0]->doc);
        const QString runs = texttest::markup(replicas[0]->doc);
        for (int i = 1; i < 3; ++i) {
            ASSERT_EQ(convergenceElements(replicas[i]->doc), elements) << "replica " << i;
            ASSERT_EQ(convergenceParagraphs(replicas[i]->doc), paragraphs) << "replica " << i;
            ASSERT_EQ(texttest::markup(replicas[i]->doc), runs);
        }
    }
}

// Every item as it stands, images without their random UUIDs.
QStringList structureOf(const crdt::TextDocument &doc)
{
    QStringList items;
    // Deleted items and the cuts between items count here, unlike in convergenceElements. Image
    // UUIDs come from createUuid, outside the seeded generator, so they would differ between the
    // twins.
    for (const crdt::TextItem &item : doc.items())
        items << QString::fromStdString(item.toString()) + QString(" f%1 ").arg(item.value.format)
                + (item.isDeleted() || item.value.isImage() ? QString() : item.value.str);
    return items;
}

// Both documents use author 1 and the same seed, so ids and draws match while the documents do. A
// difference in length would change the ranges drawn later, which is why they are compared after
// each edit.
TEST(TextDocumentConvergenceTest, EditsLandWhereALookupFromTheStartPutsThem)
{
    // The document keeps the place of the last edit for the next lookup, tombstone, marker
    // or end as it may be. A twin that forgets it before every edit must end up with the
    // same items and find the same ids everywhere.
    const unsigned only = qEnvironmentVariableIntValue("QZ_SEED");
    for (unsigned seed = only ? only : 1; seed <= (only ? only : 200u); ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        std::mt19937 twinRandom(seed);
        Replica cached;
        Replica twin;
        for (int edit = 0; edit < 60; ++edit) {
            convergenceEdit(cached, random);
            twin.doc.invalidatePositionCache();
            convergenceEdit(twin, twinRandom);
            ASSERT_EQ(structureOf(cached.doc), structureOf(twin.doc)) << "edit " << edit;
            for (int p = 0; p <= cached.doc.length(); ++p) {
                // The twin forgets its place before every single lookup, while the other document
                // goes on from whatever place it holds. The loop includes the end position.
                twin.doc.invalidatePositionCache();
                ASSERT_EQ(cached.doc.idAt(p), twin.doc.idAt(p)) << "edit " << edit << " at " << p;
            }
        }
    }
}

} // namespace
