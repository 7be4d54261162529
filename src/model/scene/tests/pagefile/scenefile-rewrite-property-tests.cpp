// Whatever page the reader accepts, the writer gives back a page the reader accepts too, and
// that page is a fixed point: writing what was read from it gives the same bytes. The pages
// are the writer's own with one block damaged at random, its lengths kept right, by seeded
// mutations; a failure names its seed.

#include "pagefile/scenefile-seed-page.h"
#include "pagefile/scenefile-test-support.h"

#include "scene/model/scene.h"
#include "scene/pagefile/scenefile.h"
#include "scene/text/scenetextitem.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace scenefiletest {
namespace {

// A payload as a tree of tagged fields, to damage it where a reader looks while keeping every
// length right. What does not parse as fields (a list's count, an untagged string) is kept
// as it stands; every byte is written back where it was, so an unchanged tree gives the
// payload again.
struct FieldTree
{
    struct Field
    {
        QByteArray tag; // the tag's varint bytes as found
        QByteArray fixed; // the contents of a field that is not a sub-block
        std::unique_ptr<FieldTree> contents; // a sub-block's
        Field copy() const
        {
            return {tag, fixed, contents ? std::make_unique<FieldTree>(contents->copy()) : nullptr};
        }
    };
    std::vector<Field> fields;
    QByteArray rest;

    FieldTree copy() const
    {
        FieldTree tree;
        for (const Field &field : fields)
            tree.fields.push_back(field.copy());
        tree.rest = rest;
        return tree;
    }

    static FieldTree parse(const QByteArray &bytes)
    {
        FieldTree tree;
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qsizetype start = at;
            std::uint32_t tag = 0;
            int shift = 0;
            while (at < bytes.size() && shift < 21) {
                const auto byte = static_cast<std::uint8_t>(bytes[at++]);
                tag |= std::uint32_t(byte & 0x7f) << shift;
                shift += 7;
                if (!(byte & 0x80))
                    break;
            }
            Field field {bytes.mid(start, at - start), {}, nullptr};
            qsizetype size = -1;
            switch (tag & 0x0f) {
            case 1:
            case 4:
            case 8:
                size = tag & 0x0f;
                break;
            case 15: {
                qsizetype end = at;
                for (int varints = 0; varints < 2 && end < bytes.size(); ++end)
                    varints += (bytes[end] & 0x80) ? 0 : 1;
                size = end - at;
                break;
            }
            case 12:
                if (at + 4 <= bytes.size()) {
                    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
                    const std::uint32_t length
                        = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
                    if (at + 4 + qsizetype(length) <= bytes.size()) {
                        field.contents
                            = std::make_unique<FieldTree>(parse(bytes.mid(at + 4, length)));
                        size = 4 + qsizetype(length);
                    }
                }
                break;
            }
            if (size < 0 || at + size > bytes.size()) {
                tree.rest = bytes.mid(start);
                break;
            }
            if (!field.contents)
                field.fixed = bytes.mid(at, size);
            at += size;
            tree.fields.push_back(std::move(field));
        }
        return tree;
    }

    QByteArray bytes() const
    {
        QByteArray out;
        for (const Field &field : fields) {
            out += field.tag;
            if (field.contents) {
                const QByteArray inner = field.contents->bytes();
                const auto length = static_cast<std::uint32_t>(inner.size());
                for (int i = 0; i < 4; ++i)
                    out += static_cast<char>((length >> (8 * i)) & 0xff);
                out += inner;
            } else {
                out += field.fixed;
            }
        }
        return out + rest;
    }

    void collect(std::vector<FieldTree *> &trees)
    {
        trees.push_back(this);
        for (Field &field : fields)
            if (field.contents)
                field.contents->collect(trees);
    }
};

class PageMutator
{
public:
    explicit PageMutator(std::uint32_t seed) : m_random(seed) { }

    // One to three fields of one block added, removed, copied or renumbered, or a value
    // byte changed; the head blocks stay as they are.
    QByteArray mutate(const QByteArray &page)
    {
        std::vector<QByteArray> blocks;
        qsizetype at = 0;
        while (at + 8 <= page.size()) {
            const auto *p = reinterpret_cast<const unsigned char *>(page.constData() + at);
            const std::uint32_t length
                = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
            const qsizetype size = 8 + p[4] + qsizetype(length);
            blocks.push_back(page.mid(at, size));
            at += size;
        }
        if (blocks.size() <= 2)
            return page;
        QByteArray &chosen = blocks[2 + below(blocks.size() - 2)];
        const auto *head = reinterpret_cast<const unsigned char *>(chosen.constData());
        const QByteArray extra = chosen.mid(8, head[4]);
        FieldTree tree = FieldTree::parse(chosen.mid(8 + head[4]));
        const int edits = 1 + static_cast<int>(below(3));
        for (int i = 0; i < edits; ++i)
            editOnce(tree);
        chosen = block(head[7], head[6], head[5], tree.bytes(), extra);
        QByteArray out;
        for (const QByteArray &b : blocks)
            out += b;
        return out;
    }

private:
    qsizetype below(std::size_t n) { return n == 0 ? 0 : static_cast<qsizetype>(m_random() % n); }

    static QByteArray varint(std::uint32_t value)
    {
        QByteArray out;
        do {
            const auto low = static_cast<char>(value & 0x7f);
            value >>= 7;
            out += value ? static_cast<char>(low | 0x80) : low;
        } while (value);
        return out;
    }

    FieldTree::Field someField()
    {
        static constexpr std::uint8_t types[] = {1, 4, 8, 15, 12};
        const std::uint8_t type = types[below(std::size(types))];
        // Indices past 255 read as their low byte.
        const std::uint32_t index = 1 + below(8) + (below(8) == 0 ? 256 : 0);
        FieldTree::Field field {varint(index * 16 + type), {}, nullptr};
        switch (type) {
        case 15:
            field.fixed = varint(below(3)) + varint(below(40));
            break;
        case 12:
            field.contents = std::make_unique<FieldTree>();
            if (below(2))
                field.contents->fields.push_back(someField());
            break;
        default:
            for (int i = 0; i < type; ++i)
                field.fixed += static_cast<char>(i == 0 ? below(10) : 0);
        }
        return field;
    }

    void editOnce(FieldTree &root)
    {
        std::vector<FieldTree *> trees;
        root.collect(trees);
        FieldTree &tree = *trees[below(trees.size())];
        auto &fields = tree.fields;
        const qsizetype count = static_cast<qsizetype>(fields.size());
        const auto where = [&] { return fields.begin() + below(fields.size()); };
        switch (count == 0 ? 0 : below(6)) {
        case 0:
            fields.push_back(someField());
            break;
        case 1:
            fields.insert(fields.begin() + below(fields.size() + 1), someField());
            break;
        case 2:
            fields.erase(where());
            break;
        case 3: {
            const auto at = where();
            FieldTree::Field twin = at->copy();
            fields.insert(at + 1, std::move(twin));
            break;
        }
        case 4: {
            // Another field's index, or a neighbouring one, with the type kept.
            FieldTree::Field &field = *where();
            const auto type = static_cast<std::uint8_t>(field.tag[0] & 0x0f);
            field.tag = varint((1 + below(8)) * 16 + type);
            break;
        }
        default: {
            FieldTree::Field &field = *where();
            if (!field.fixed.isEmpty())
                field.fixed[below(field.fixed.size())] = static_cast<char>(m_random());
            break;
        }
        }
    }

    std::mt19937 m_random;
};

class SceneFileRewriteProperty : public qztest::SceneTest
{ };

TEST_F(SceneFileRewriteProperty, WhatTheReaderAcceptsIsWrittenBackReadable)
{
    fillScene(*scene);
    const QByteArray original = writeBody(*scene);
    ASSERT_FALSE(original.isEmpty());

    int accepted = 0;
    for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
        const QByteArray mutant = PageMutator(seed).mutate(original);
        Scene first {scene::makeSceneHelpers};
        if (readBody(mutant, first).value() != 1)
            continue;
        ++accepted;
        const QByteArray written = writeBody(first);
        ASSERT_FALSE(written.isEmpty()) << "seed " << seed << ": the accepted page is not written";
        Scene second {scene::makeSceneHelpers};
        ASSERT_EQ(readBody(written, second).value(), 1)
            << "seed " << seed << ": the written page does not read\n"
            << mutant.toHex().toStdString();
        // The statistics count the reads and stores a page went through, not its content.
        second.stats() = first.stats();
        EXPECT_EQ(writeBody(second).toHex().toStdString(), written.toHex().toStdString())
            << "seed " << seed;
    }
    // Most mutations must leave a readable page, or the property says nothing.
    EXPECT_GT(accepted, 1000);
}

// Pages found damaged: each reads, with data errors, and held a kept tail that, written
// behind a field the writer leaves out, stood where the reader looks for that field, so
// that the stored page no longer read.
TEST_F(SceneFileRewriteProperty, FoundPagesAreWrittenReadable)
{
    const char *const files[] = {
        // A deleted run of the root text that still carries its value, then a second field 6
        // of another type.
        "deleted-text-with-a-second-value.qz",
        // A fuzz finding: a deleted run whose tail begins with a field of the value's index.
        "fuzz-finding-node-tail.qz",
    };
    for (const char *name : files) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(QZ_PAGEFILE_TEST_DATA "/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray body = file.readAll().mid(kBodyStart);
        Scene first {scene::makeSceneHelpers};
        ASSERT_EQ(readBody(body, first).value(), 1);

        const QByteArray written = writeBody(first);
        ASSERT_FALSE(written.isEmpty());
        Scene second {scene::makeSceneHelpers};
        ASSERT_EQ(readBody(written, second).value(), 1);
        ASSERT_EQ(second.rootText() != nullptr, first.rootText() != nullptr);
        if (first.rootText()) {
            EXPECT_EQ(second.rootText()->crdtDocument().plainText(),
                      first.rootText()->crdtDocument().plainText());
        }
    }
}

} // namespace
} // namespace scenefiletest
