#include "scene/serialization/json-source.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>

using serialization::JsonReader;

namespace {

constexpr const char *jsonSourceNames[] = {"skip", "a", "b"};

QJsonObject parseJson(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(JsonSource, MissingFieldsAreLookedUpByIndexAndNoted)
{
    JsonReader reader(parseJson(R"({"a": 1, "2": 7})"));
    reader.setFieldNames(jsonSourceNames);
    std::int32_t a = 0, b = 0, c = -5;
    reader.getField(1, a).getField(2, b).getField(3, c, 123);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, -5);
    EXPECT_EQ(reader.errorText(), "Missing tag b\nMissing tag 3\nMissing tag 3\n");
}

TEST(JsonSource, NumbersReadAsTheirKind)
{
    struct Row
    {
        const char *json;
        std::function<std::string(JsonReader &)> read;
        std::string expected;
    };
    const auto asU8 = [](JsonReader &r) {
        std::uint8_t v = 9;
        r.getField(1, v);
        return std::to_string(v);
    };
    const auto asU32 = [](JsonReader &r) {
        std::uint32_t v = 9;
        r.getField(1, v);
        return std::to_string(v);
    };
    const auto asFloat = [](JsonReader &r) {
        float v = 9;
        r.getField(1, v);
        return std::to_string(v);
    };
    const auto asDouble = [](JsonReader &r) {
        double v = 9;
        r.getField(1, v);
        return std::to_string(v);
    };
    const auto asString = [](JsonReader &r) {
        QString v = QStringLiteral("before");
        r.getField(1, v);
        return v.toStdString();
    };
    const std::vector<Row> rows = {
        {R"({"a": 257})", asU8, "1"},
        {R"({"a": -1})", asU32, "4294967295"},
        {R"({"a": -16777216})", asU32, "4278190080"},
        {R"({"a": 4294967295})", asU32, "0"},
        {R"({"a": 2.5})", asU32, "0"},
        {R"({"a": "7"})", asU32, "0"},
        {R"({"a": 2.5})", asFloat, "2.500000"},
        {R"({"a": true})", asFloat, "0.000000"},
        {R"({"a": 1e300})", asDouble, std::to_string(1e300)},
        {R"({"a": null})", asDouble, "0.000000"},
        {R"({"a": "text"})", asString, "text"},
        {R"({"a": 5})", asString, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        JsonReader reader(parseJson(row.json));
        reader.setFieldNames(jsonSourceNames);
        EXPECT_EQ(row.read(reader), row.expected);
        EXPECT_EQ(reader.errorText(), "");
    }
}

TEST(JsonSource, IdsReadFromTheirTextForm)
{
    struct Row
    {
        const char *json;
        crdt::Id expected;
    };
    const std::vector<Row> rows = {
        {R"({"a": "3:1044"})", crdt::Id(3, 1044)},
        {R"({"a": " 3 : 1044"})", crdt::Id(3, 1044)},
        {R"({"a": "3"})", crdt::Id(3, 0)},
        {R"({"a": "3:x"})", crdt::Id(3, 0)},
        {R"({"a": "x:5"})", crdt::Id()},
        {R"({"a": "3:281474976710655"})", crdt::Id(3, (std::uint64_t(1) << 48) - 1)},
        {R"({"a": "3:281474976710656"})", crdt::Id()},
        {R"({"a": 5})", crdt::Id()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        JsonReader reader(parseJson(row.json));
        reader.setFieldNames(jsonSourceNames);
        crdt::Id id(9, 9);
        reader.getField(1, id);
        EXPECT_EQ(id, row.expected);
    }
}

TEST(JsonSource, IdConversionAppliesToEveryIdRead)
{
    JsonReader reader(parseJson(R"({"a": "3:1044", "b": "0:0"})"));
    reader.setFieldNames(jsonSourceNames);
    auto conversions = std::make_shared<serialization::Conversions>();
    conversions->addConversion(serialization::Conversions::idKey(),
                               std::function<serialization::IdConversion>([](crdt::Id id) {
                                   return crdt::Id(static_cast<std::uint16_t>(id.author() * 2),
                                                   id.counter());
                               }));
    reader.setConversions(conversions);
    crdt::Id a, b(1, 1);
    reader.getField(1, a).getField(2, b);
    EXPECT_EQ(a, crdt::Id(6, 1044));
    EXPECT_EQ(b, crdt::Id()) << "the null id stays the null id";
}

} // namespace
