#include "serialization/tagged-test-support.h"

#include "scene/serialization/json-field-names.h"
#include "scene/serialization/json-sink.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace taggedtest;
using serialization::JsonWriter;

namespace {

std::string jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

TEST(JsonSink, FieldsAreKeyedByNameOrByDecimalIndex)
{
    JsonWriter writer;
    writer.setFieldNames(serialization::fieldnames::line);
    // A second table is ignored once the writer has one.
    writer.setFieldNames(serialization::fieldnames::groupItem);
    writer.putField(0, std::uint32_t(1)).putField(-1, std::uint32_t(2));
    writer.putField(1, std::uint32_t(4));
    writer.putField(9, std::uint32_t(5));
    writer.putField(2, std::uint32_t(6)).putField(2, std::uint32_t(7));
    EXPECT_EQ(jsonText(writer.object()), R"({"9":5,"color":7,"tool":4})");
}

TEST(JsonSink, ValuesTakeTheirJsonForms)
{
    JsonWriter writer;
    writer.setFieldNames(sampleFieldNames);
    writer.putField(1, std::uint8_t(200))
        .putField(2, std::uint32_t(0xFF000000u))
        .putField(3, 2.5f)
        .putField(4, 0.1)
        .putField(5, crdt::Id(3, 1044))
        .putField(6, QPointF(1.5, -2))
        .putField(9, QStringLiteral("t\u00e4xt"))
        .putField(11, std::uint32_t(4294967295u));
    EXPECT_EQ(jsonText(writer.object()),
              "{\"11\":-1,\"id\":\"3:1044\",\"number\":-16777216,\"point\":{\"x\":1.5,\"y\":-2},"
              "\"precise\":0.1,\"ratio\":2.5,\"small\":200,\"text\":\"t\xc3\xa4xt\"}");
}

TEST(JsonSink, NestedValuesListsAndMapsBecomeObjectsAndArrays)
{
    Sample sample;
    sample.elements = {Element {}, Element {3, QStringLiteral("n"), {}, {0x01}}};
    sample.registers = {{crdt::Id(1, 2), {1.5f, crdt::Id(2, 9)}}};
    sample.unknown = {0x7A};
    JsonWriter writer;
    writer.putField(4, sample);
    // The empty element is still an object; bytes the reader kept have no JSON form.
    EXPECT_EQ(jsonText(writer.object()),
              R"({"4":{"elements":[{},{"name":"n","value":3}],"id":"0:0","nested":{},"number":0,)"
              R"("point":{"x":0,"y":0},"precise":0,"ratio":0,)"
              R"("registers":[{"key":"1:2","value":{"timestamp":"2:9","value":1.5}}],)"
              R"("small":0,"text":""}})");

    JsonWriter empty;
    empty.putField(1, Element {});
    EXPECT_EQ(jsonText(empty.object()), R"({"1":{}})");
}

TEST(JsonSink, IdConversionAppliesToIdFieldsButNotToMapKeys)
{
    JsonWriter writer;
    writer.setFieldNames(sampleFieldNames);
    writer.putField(5, crdt::Id(1, 1));
    ASSERT_TRUE(writer.conversions()) << "the first id field makes the conversions";
    writer.conversions()->addConversion(
        serialization::Conversions::idKey(),
        std::function<serialization::IdConversion>([](crdt::Id id) {
            return crdt::Id(static_cast<std::uint16_t>(id.author() + 10), id.counter());
        }));

    Sample sample;
    sample.id = crdt::Id(2, 5);
    sample.registers = {{crdt::Id(1, 2), {1.0f, crdt::Id(3, 4)}}};
    writer.putField(5, crdt::Id(2, 7));
    const QJsonObject nested = writer.nestedObject(sample);
    EXPECT_EQ(writer.object().value(QStringLiteral("id")).toString(), QStringLiteral("12:7"));
    EXPECT_EQ(nested.value(QStringLiteral("id")).toString(), QStringLiteral("12:5"))
        << "a nested writer shares its parent's conversions";
    const QJsonObject entry = nested.value(QStringLiteral("registers")).toArray().at(0).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("key")).toString(), QStringLiteral("1:2"));
    EXPECT_EQ(entry.value(QStringLiteral("value")).toObject().value(QStringLiteral("timestamp")),
              QStringLiteral("13:4"));
}

} // namespace
