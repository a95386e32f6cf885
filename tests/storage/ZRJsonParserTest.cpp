// The forgiving JSON accessors: conversions, fallbacks and their log texts, replacement in place,
// arrays, and parse failures.

#include "engine/Log.h"
#include "storage/ZRJsonParser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// The accessors are reached through a const reference, so the tests also hold them to being
// callable without changing the parser.
const ZRJsonParser& Parser()
{
    return *ZRJsonParser::Instance();
}

// Shared by the accessor tests and const, so no test can disturb another. It holds one value for
// each kind of conversion; 3000000000 is there because it exceeds the 32-bit maximum of
// 2147483647.
const Json kDoc = Json::parse(R"({"n":12,"s":"7","f":12.5,"neg":"-3","big":3000000000,"t":true,"ts":"true",
                                  "one":1,"txt":"abc","arr":[1,2,3],"nul":null,"spaced":" 42 "})");

// Numbers and numeric text convert alike, with spaces around the digits allowed. Whatever is not a
// whole 32-bit number gives -1.
TEST(ZRJsonParser, IntegerValueConvertsTheTextFormOrWarns)
{
    // The warning is checked as well as the value, because -1 alone could also be a number read
    // from the document.
    struct Case {
        const char* key;
        std::int32_t expected;
        bool warns;
    };
    // 12.5 is refused rather than cut to 12, and the boolean is not taken as 1.
    const Case cases[] = {{"n", 12, false},   {"s", 7, false},      {"neg", -3, false}, {"spaced", 42, false},
                          {"f", -1, true},    {"big", -1, true},    {"t", -1, true},    {"txt", -1, true},
                          {"missing", -1, true}, {"nul", -1, true}};
    for (const Case& c : cases) {
        // A new capture for each key, so that a warning from one case cannot satisfy the next.
        engine::LogCapture log;
        EXPECT_EQ(Parser().GetIntegerValue(kDoc, c.key), c.expected) << c.key;
        EXPECT_EQ(log.ContainsError("JsonParser.GetIntegerValue():Warning!!!"), c.warns) << c.key;
    }
    engine::LogCapture log;
    // A document that is not an object behaves like one with the key missing.
    EXPECT_EQ(Parser().GetIntegerValue(Json::array(), "n"), -1);
    EXPECT_TRUE(log.ContainsError("JsonParser.GetIntegerValue():Warning!!!"));
}

TEST(ZRJsonParser, FloatAndDoubleValuesShareOneWarning)
{
    // 12.5 has an exact binary form, so comparing with EXPECT_EQ is sound for float too.
    EXPECT_EQ(Parser().GetfloatValue(kDoc, "f"), 12.5f);
    EXPECT_EQ(Parser().GetDoubleValue(kDoc, "s"), 7.0);
    for (const char* key : {"missing", "txt", "arr"}) {
        engine::LogCapture log;
        EXPECT_EQ(Parser().GetDoubleValue(kDoc, key), 0.0) << key;
        EXPECT_EQ(Parser().GetfloatValue(kDoc, key), 0.0f) << key;
        // One line for each of the two calls. The fallback here is 0, not the -1 of the integers.
        EXPECT_EQ(log.Lines().size(), 2u);
        EXPECT_TRUE(log.ContainsError("JsonParser.GetfloatValue():Warning!!!"));
    }
}

TEST(ZRJsonParser, BoolAndStringValues)
{
    // One capture spans all the calls below: unlike the numeric accessors, these fall back without
    // logging.
    engine::LogCapture log;
    EXPECT_TRUE(Parser().GetBoolValue(kDoc, "t"));
    EXPECT_FALSE(Parser().GetBoolValue(kDoc, "ts"));  // the text "true" is not a boolean
    EXPECT_FALSE(Parser().GetBoolValue(kDoc, "one"));
    EXPECT_FALSE(Parser().GetBoolValue(kDoc, "missing"));
    EXPECT_EQ(Parser().GetStringValue(kDoc, "txt"), "abc");
    EXPECT_EQ(Parser().GetStringValue(kDoc, "n"), "12");
    EXPECT_EQ(Parser().GetStringValue(kDoc, "f"), "12.5");
    EXPECT_EQ(Parser().GetStringValue(kDoc, "missing"), std::nullopt);
    EXPECT_EQ(Parser().GetStringValue(Json(), "txt"), std::nullopt);
    EXPECT_TRUE(log.Lines().empty());
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(Parser().GetJsonObject(kDoc, "arr"), nullptr);
    EXPECT_EQ(Parser().GetJsonObject(kDoc, "arr")->size(), 3u);
    EXPECT_EQ(Parser().GetJsonObject(Json::array({1}), "arr"), nullptr);
}

TEST(ZRJsonParser, SetObjectValueReplacesInPlaceAndNeverAdds)
{
    Json doc = Json::parse(R"({"type":"3","bgm":50,"SB":false,"v":1})");
    Parser().SetObjectValue(doc, "type", 4);
    Parser().SetObjectValue(doc, "SB", true);
    Parser().SetObjectValue(doc, "bgm", "loud");
    // Widened to double, 0.1f would print as 0.10000000149011612; the expected text below requires
    // the short form 0.1.
    Parser().SetObjectValue(doc, "v", 0.1f);
    // The document has no such key, so the call must leave it without one.
    Parser().SetObjectValue(doc, "bgmvolume", 40);
    // Comparing the dumped text also checks the key order, which a replacement must keep even when
    // the type of the value changes.
    EXPECT_EQ(doc.dump(), R"({"type":4,"bgm":"loud","SB":true,"v":0.1})");

    Json notObject = Json::array({1, 2});
    Parser().SetObjectValue(notObject, "type", 4);
    EXPECT_EQ(notObject, Json::array({1, 2}));
}

TEST(ZRJsonParser, ArrayElementsByIndex)
{
    Json arr = Json::array({"a", 2, true});
    EXPECT_EQ(Parser().GetArrayValue(arr, 0), "a");
    EXPECT_EQ(Parser().GetArrayValue(arr, 1), "2");
    // Index 3 is one past the last of three elements.
    EXPECT_EQ(Parser().GetArrayValue(arr, 3), std::nullopt);
    EXPECT_EQ(Parser().GetArrayValue(arr, -1), std::nullopt);
    EXPECT_EQ(Parser().GetArrayValue(Json::object(), 0), std::nullopt);
    // Must not lengthen the array, whereas operator[] of nlohmann::json would grow it to fit.
    Parser().SetArrayValue(arr, 3, 9);
    Parser().SetArrayValue(arr, -1, 9);
    Parser().SetArrayValue(arr, 0, false);
    Parser().SetArrayValue(arr, 2, "c");
    EXPECT_EQ(arr.dump(), R"([false,2,"c"])");
}

TEST(ZRJsonParser, ParseGivesNoneForAnythingButJson)
{
    // Nothing at all, plain words, a trailing comma, text after a complete document, and a
    // document cut short.
    for (const char* text : {"", "not json", "{\"a\":1,}", "{} trailing", "{\"a\":"}) {
        EXPECT_TRUE(Parser().parse(text).is_null()) << text;
    }
    // An absent text is treated like an unparsable one, so an optional can be passed on without a
    // check.
    EXPECT_TRUE(Parser().parse(std::optional<std::string>()).is_null());
    // The keys stay in the order written; sorting would put "a" first.
    EXPECT_EQ(Parser().parse(R"({"b":1,"a":2})").dump(), R"({"b":1,"a":2})");
}

}  // namespace
