// The simdjson readers of the catalog lists, the prompt configuration and the
// job replies against the general readers: wherever a fast reader takes a
// text, it must read what the general reader reads from it.

#include "generation/AiDataRecordsJson.h"
#include "generation/GenerationFixture.h"
#include "generation/PromptConfigWrittenForm.h"
#include "generation/ReplyReading.h"
#include "platform/Json.h"

#include <cstring>

namespace Tavelo::Testing {
namespace {

using Wire = AiData;

// `text` with its first `from` replaced by `to`.
std::string altered(std::string text, std::string_view from, std::string_view to) {
    // Only the first occurrence is replaced, so a fragment has to be spelt exactly as in the text,
    // and its first match has to be the one meant.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A fragment that is not found has just been recorded as a failure. The check keeps replace()
    // from throwing std::out_of_range at npos, and the text goes back unaltered so that the
    // remaining cases still run.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Alterations that either reader might judge differently from the other.
struct Alteration {
    // Both are measured up to their terminating zero when they become string views, so an
    // alteration can hold raw bytes such as \x01 or \xff but no zero byte.
    const char *from, *to;
};

// Two checkpoints describe alike when the catalog's own writer gives the same JSON for both.
std::string describe(const AiDataRecords::AiModelCheckpoint& checkpoint) {
    return dumpJson(CatalogJson::toJson(checkpoint));
}

// Gathers the fields into one JSON text, so that two readings compare as strings and a mismatch
// prints the values themselves.
std::string describe(const AiDataRecords::AiModelAdditionalNetwork& network) {
    auto json = Json::object();
    json["id"] = network.id;
    // toStdString() makes a null and an empty QString the same, which is why the null state of the
    // display name is recorded separately below.
    json["names"] = {network.display_name.toStdString(), network.filename.toStdString(),
                     network.imageUrl.toStdString(), network.trigger_word.toStdString()};
    json["null display name"] = network.display_name.isNull();
    // The styles enter by their number, the enums as plain integers, whatever text they were read
    // from.
    json["enums"] = {network.styles.size(), int(network.content_rating), int(network.model_type),
                     int(network.content_type)};
    json["likes"] = network.likes;
    // An invalid date turns into an empty text.
    json["date"] = network.release_date.toString(Qt::ISODateWithMs).toStdString();
    json["weights"] = {network.default_weight, network.max_weight, network.min_weight};
    json["checkpoints"] = network.compatible_checkpoint_ids;
    return dumpJson(json);
}

std::string describe(const AiDataRecords::Tag& tag) {
    // A null and an empty text look the same in this description.
    return dumpJson(Json{tag.tag_id, tag.type_id, tag.name.toStdString(),
                         tag.tag_type_name.toStdString(), tag.name_zh.toStdString(),
                         tag.tag_type_name_zh.toStdString(), tag.alias.toStdString()});
}

std::string describe(const AiDataRecords::SupriseMe& entry) {
    return entry.prompt.toStdString();
}

// The list as the general reader makes it, or "unreadable".
template <typename Record>
std::string readGenerally(std::string_view text, Record (*fromJson)(const Json&)) {
    // Text that does not parse and JSON that is no array end in the same word, since neither holds
    // a list.
    const auto json = parseJson(text);
    if (!json || !json->is_array())
        return "unreadable";
    std::string records;
    // One entry with a bad field makes the whole list unreadable, and the descriptions gathered
    // before it are dropped. An exception of another type leaves the function and fails the test.
    try {
        for (const auto& entry : *json)
            records += describe(fromJson(entry)) + "\n";
    } catch (const JsonFields::FieldError&) {
        return "unreadable";
    }
    // An empty array gives an empty text, which stays distinct from "unreadable".
    return records;
}

// What the fast reader makes of the list, where it takes it.
template <typename Record>
std::optional<std::string> readFast(std::string_view text) {
    const auto list = CatalogJson::readListFast<Record>(text);
    // Declining differs from reading an empty list: nullopt says that the fast reader did not take
    // the text, an empty string that it took a list without records.
    if (!list)
        return std::nullopt;
    std::string records;
    // The lines have the same form and order as in readGenerally, because the two results are
    // compared as whole strings.
    for (const auto& record : *list)
        records += describe(record) + "\n";
    return records;
}

TEST(FastCatalogReader, TakesTheBackEndsListsAsTheGeneralReaderDoes) {
    const auto seed = seedConfiguration();
    // seedConfiguration() gives null when its file cannot be opened or parsed, and value() below
    // would throw on anything but an object.
    ASSERT_TRUE(seed.is_object());
    // The configuration keeps each list as JSON text inside a string, so what comes back here
    // still has to be parsed by the readers under test.
    const auto value = [&](const char* key) { return seed.value(key, std::string()); };
    // The record type is deduced from what the given fromJson returns. A failing ASSERT leaves
    // just this lambda, so the other lists are still compared.
    const auto compare = [](const std::string& text, auto fromJson) {
        using Record = decltype(fromJson(Json()));
        const auto fast = readFast<Record>(text);
        // Declining is a failure here, unlike for the altered lists below: the general reader
        // would still give the right records and so hide that the fast one had dropped out.
        ASSERT_TRUE(fast) << "the back end's list takes the fast road: " << text.substr(0, 80);
        EXPECT_EQ(*fast, readGenerally(text, fromJson));
    };
    compare(value(AiData::KEY_CHECKPOINTS), CatalogJson::checkpointFromJson);
    compare(value(AiData::KEY_ADDITIONAL_NETWORKS), CatalogJson::networkFromJson);
    compare(value(AiData::KEY_TAGS), CatalogJson::tagFromJson);
    compare(value(AiData::KEY_SUPRISE_ME), CatalogJson::supriseMeFromJson);
}

TEST(FastCatalogReader, WhereItTakesAnAlteredListItReadsWhatTheGeneralReaderReads) {
    // The adjacent literals join into one text without spaces between its tokens, which is the
    // spelling the alterations search for.
    const std::string list =
        R"([{"id":7,"model_type_str":"LORA","display_name":"Ink","filename":"ink.safetensors",)"
        R"("imageUrl":"https://pictures.example/ink.jpg","styles_str":"ANIME|DIGIT_ART",)"
        R"("content_rating_str":"SFW","content_type_str":"STYLE","trigger_word":"ink style",)"
        R"("default_weight":0.8,"max_weight":1.5,"min_weight":0.1,)"
        R"("compatible_checkpoint_ids_str":"4823|5120","likes":3,"release_date_str":"2023-05-01"}])";
    const Alteration cases[] = {
        {"{\"id\":7,\"model_type_str\":\"LORA\",", "{\"model_type_str\":\"LORA\",\"id\":7,"},
        {"\"trigger_word\":\"ink style\",", ""},                     // a key missing
        {"\"likes\":3,", "\"likes\":3,\"extra\":[1,{\"a\":null}],"}, // a key more
        {"\"likes\":3,", "\"likes\":3,\"likes\":4,"},                // the last one counts
        {"\"likes\":3,", "\"likes\":3.0,"},                          // a whole float
        {"\"likes\":3,", "\"likes\":3.5,"},
        {"\"likes\":3,", "\"likes\":\"3\","},
        {"\"likes\":3,", "\"likes\":4294967296,"},
        {"\"likes\":3,", "\"likes\":18446744073709551616,"}, // beyond 64 bits
        {"\"likes\":3,", "\"likes\":-0,"},
        {"\"likes\":3,", "\"likes\":null,"},
        {"\"default_weight\":0.8,", "\"default_weight\":1,"},
        {"\"default_weight\":0.8,", "\"default_weight\":1e39,"}, // beyond float
        {"\"default_weight\":0.8,", "\"default_weight\":true,"},
        {"\"display_name\":\"Ink\",", "\"display_name\":null,"},
        {"\"display_name\":\"Ink\",", "\"display_name\":\"\","},
        {"\"display_name\":\"Ink\",", "\"display_name\":\"\\ud83c\\udfa8 \\u00e9\\n\","},
        {"\"display_name\":\"Ink\",", "\"display_name\":\"\\ud83c\","}, // half a pair
        {"\"display_name\":\"Ink\",", "\"display_name\":\"\\udfa8\","},
        {"\"display_name\":\"Ink\",", "\"display_name\":\"I\x01k\","}, // a raw control
        {"\"display_name\":\"Ink\",", "\"display_name\":\"I\xffk\","}, // not UTF-8
        {"\"display_name\":\"Ink\",", "\"dis\\u0070lay_name\":\"Ink\","},
        {"\"styles_str\":\"ANIME|DIGIT_ART\",", ""}, // a required text missing
        {"\"content_type_str\":\"STYLE\"", "\"content_type_str\":\"NONE\""},
        {"\"compatible_checkpoint_ids_str\":\"4823|5120\"", "\"compatible_checkpoint_ids_str\":7"},
        {"[{", "\xEF\xBB\xBF[{"}, // a byte order mark
        {"[{", " \r\n\t[{"},
        {"[{", "[null,{"},
        {"[{", "[{\"x\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]"
               "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]},{"},
        {"[{", "[{\"x\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]"
               "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]},{"},
        {"}]", "}] x"},
        {"}]", "},]"},
    };
    // Without this check a fast reader that declined everything would pass the loop below, since
    // nothing would be compared.
    ASSERT_TRUE(readFast<AiDataRecords::AiModelAdditionalNetwork>(list));
    for (const auto& [from, to] : cases) {
        const auto text = altered(list, from, to);
        const auto general = readGenerally(text, CatalogJson::networkFromJson);
        // Declining an altered text is allowed and compares nothing. Taking one that the general
        // reader refuses is a failure, because no description of a list equals "unreadable".
        if (const auto fast = readFast<AiDataRecords::AiModelAdditionalNetwork>(text)) {
            EXPECT_EQ(*fast, general) << text;
        }
    }
    // The rules that turn a text into nothing still hold on the fast road.
    EXPECT_EQ(readFast<AiDataRecords::AiModelAdditionalNetwork>("null"), std::nullopt);
    // The network's text is read as a checkpoint here, with null in place of its filename, and
    // must give no list at all rather than a record with a gap.
    EXPECT_EQ(readFast<AiDataRecords::AiModelCheckpoint>(
                  altered(list, "\"filename\":\"ink.safetensors\",", "\"filename\":null,")),
              std::nullopt);
}

std::string describe(const Outcome<PromptConfig>& config) {
    // A refusal is described by its message, so two readers agree on a refused text only when they
    // give the same reason.
    return config ? config->Serialize().toStdString()
                  : "failure: " + config.message().toStdString();
}

TEST(FastPromptConfigReader, WhereItTakesAnAlteredFormItReadsWhatTheGeneralReaderReads) {
    // The quotes and the line break in the prompt need escapes in the written form, and the
    // networks and tags give the alterations entries to change.
    PromptConfig config(RequestType::INPAINT);
    config.positive_prompt = QStringLiteral("a lighthouse, \"storm\"\n");
    config.selectedAiNetworks = {{101, 0.8f}, {103, 0.35f}};
    config.selectedTags = {12, 7, 44};
    config.imageInputPath = QStringLiteral("/data/tmpImageInput.jpg");
    const std::string written = config.Serialize().toStdString();
    // The text names INPAINT while the caller expects TXT2IMG, so the equality below also shows
    // that the type in the text wins over the expected one.
    const auto straight = PromptConfigWrittenForm::readText(written, RequestType::TXT2IMG);
    ASSERT_TRUE(straight) << "the written form takes the fast road";
    EXPECT_EQ(straight->Serialize().toStdString(), written);

    // The fragments quote the output of Serialize() literally, values not set above included, so
    // altered() reports each one that the written form no longer contains. Those that end in
    // "1.0}" rely on controlnet_endStep being the last key. Keeping only the low 32 bits of
    // -4294967296 would give a seed of 0.
    const Alteration cases[] = {
        {"{\"requestType\":2,", "{\"positive_prompt\":\"x\",\"requestType\":2,"},
        {"\"requestType\":2,", ""}, // the type the caller expects
        {"\"requestType\":2,", "\"requestType\":null,"},
        {"\"requestType\":2,", "\"requestType\":9,"},
        {"\"seed\":-1,", ""},
        {"\"seed\":-1,", "\"seed\":null,"},
        {"\"seed\":-1,", "\"seed\":-1.0,"},
        {"\"seed\":-1,", "\"seed\":-4294967296,"},
        {"\"seed\":-1,", "\"seed\":-1,\"seed\":5,"},
        {"\"cfg\":7.0,", "\"cfg\":7,"},
        {"\"cfg\":7.0,", "\"cfg\":1e39,"},
        {"\"cfg\":7.0,", "\"cfg\":\"7\","},
        {"\"restore_faces\":true,", "\"restore_faces\":1,"},
        {"{\"id\":101,\"weight\":0.8}", "{\"weight\":0.8,\"id\":101}"},
        {"{\"id\":101,\"weight\":0.8}", "{\"id\":101}"},
        {"{\"id\":101,\"weight\":0.8}", "{\"id\":101,\"weight\":null}"},
        {"\"selectedAiNetworks\":[", "\"selectedAiNetworks\":null,\"x\":["},
        {"\"selectedTags\":[12,7,44]", "\"selectedTags\":[12,null,44]"},
        {"\"selectedTags\":[12,7,44]", "\"selectedTags\":null"},
        {"\"imageMaskPath\":null", "\"imageMaskPath\":\"\""},
        {"\"imageMaskPath\":null", "\"imageMaskPath\":\"\\ud83c\""}, // half a pair
        {"\"controlnet_pose_module\":\"openpose\"", "\"controlnet_pose_module\":\"o\x01\""},
        {"\"controlnet_endStep\":1.0}", "\"controlnet_endStep\":1.0,\"x\":1}"},
        {"\"controlnet_endStep\":1.0}", "\"controlnet_endStep\":1.0} x"},
        {"\"controlnet_endStep\":1.0}", "\"controlnet_endStep\":1.0}\n"},
    };
    // The expected type is now IMG2IMG, which differs from the INPAINT in the text, so a result
    // shows whether its type came from the text or from the caller.
    for (const auto& [from, to] : cases) {
        const auto text = altered(written, from, to);
        const auto json = parseJson(text);
        // "not JSON" equals no serialized configuration, so a fast reader that took a broken text
        // would fail the comparison.
        const auto general =
            json ? describe(PromptConfig::fromJson(*json, RequestType::IMG2IMG)) : "not JSON";
        if (const auto fast = PromptConfigWrittenForm::readText(text, RequestType::IMG2IMG)) {
            EXPECT_EQ(fast->Serialize().toStdString(), general) << text;
        }
        // fromJsonText has to agree with the general reader whether or not the fast one takes the
        // text, messages of refusals included. Text that is not JSON is left out because `general`
        // then holds a marker of this test and no message to compare.
        if (json) {
            EXPECT_EQ(describe(PromptConfig::fromJsonText(text, RequestType::IMG2IMG)), general)
                << text;
        }
    }
}

// A reply described whole: its pictures, echoed parameters and info.
std::string describe(const Wire::StableDiffusionImageData& data) {
    // Absent images give "none", an empty list gives nothing after the colon, and the list "QQ==",
    // "QUJD" gives "QQ==,QUJD,", so the three stay apart.
    std::string text = "images:";
    if (data.images)
        for (const auto& image : *data.images)
            text += image + ",";
    else
        text += "none";
    text += " parameters:" + (data.parameters ? data.parameters->toJsonText() : "none");
    return text + " info:" + data.info.value_or("none");
}

// A success is unwrapped and goes to the overload above; a failure stands by its message.
std::string describe(const Outcome<Wire::StableDiffusionImageData>& data) {
    return data ? describe(data.value()) : "failure: " + data.message().toStdString();
}

std::string describe(const Outcome<Wire::RunpodResponseData>& reply) {
    if (!reply)
        return "failure: " + reply.message().toStdString();
    // A missing output is spelt out, which keeps it apart from an output that is present but has
    // no images.
    return reply->id + " " + reply->status + " " + reply->error + " " +
           std::to_string(reply->delayTime) + " " +
           (reply->output ? describe(*reply->output) : "no output");
}

// Passing the size copies the whole text whatever bytes it holds, without a search for a
// terminating zero.
QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The reply and each of its alterations, read by the reply reader and by the
// record's reader.
template <typename ReadReply, typename ReadRecord, std::size_t count>
void expectReadsAsWhole(const std::string& reply, const Alteration (&cases)[count],
                        ReadReply readReply, ReadRecord readRecord) {
    // The unaltered reply is compared first, to show that the two readers agree on the plain form.
    EXPECT_EQ(describe(readReply(bytes(reply))), describe(readRecord(reply)));
    for (const auto& [from, to] : cases) {
        const auto text = altered(reply, from, to);
        // The reply reader may not decline as the fast readers above may: each altered text must
        // give the same description, down to the message where the record's reader refuses it.
        EXPECT_EQ(describe(readReply(bytes(text))), describe(readRecord(text))) << text;
    }
}

// Taking the pictures out of the parsed reply is a matter of copies only: the
// reply reads as the record's own reader reads the whole text.
TEST(ReplyReading, RepliesReadAsTheirRecordsReadTheWholeText) {
    const std::string images =
        R"({"images":["iVBORw0KGgo=","QUJD"],"parameters":{"seed":1234,"width":512},"info":"{}"})";
    // Many cases touch what lifting the pictures out could disturb: an escape within a picture, an
    // entry that is no text, an images key that is missing, repeated or itself escaped. The seed
    // 5000000000 lies beyond the 32-bit maximum of 2147483647, and 18446744073709551616 is 2^64,
    // one more than 64 unsigned bits hold.
    const Alteration imageCases[] = {
        {"\"QUJD\"", "\"QU\\/JD\""}, // an escaped slash
        {"\"QUJD\"", "7"},
        {"[\"iVBORw0KGgo=\",\"QUJD\"]", "[]"},
        {"[\"iVBORw0KGgo=\",\"QUJD\"]", "null"},
        {"[\"iVBORw0KGgo=\",\"QUJD\"]", "\"QUJD\""},
        {"{\"images\":", "{\"images\":[\"QQ==\"],\"images\":"},
        {"{\"images\":[\"iVBORw0KGgo=\",\"QUJD\"],", "{"},
        {"{\"images\":", "{\"imag\\u0065s\":"},
        {"\"seed\":1234", "\"seed\":1234.0"},
        {"\"seed\":1234", "\"seed\":5000000000"},
        {"\"seed\":1234", "\"seed\":-0"},
        {"\"seed\":1234", "\"seed\":1e2,\"seed\":3"},
        {"\"seed\":1234", "\"seed\":18446744073709551616"},
        {"\"info\":\"{}\"", "\"info\":5"},
        {"\"info\":\"{}\"", "\"info\":\"\\ud83c\""},
        {"\"info\":\"{}\"", "\"info\":\"\x01\""},
        {"\"info\":\"{}\"", "\"info\":\"\xff\""},
        {"\"info\":\"{}\"", "\"info\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                            "[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"},
        {"\"info\":\"{}\"", "\"info\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                            "[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"},
        {"\"parameters\":{", "\"parameters\":null,\"x\":{"},
        {"\"parameters\":{", "\"parameters\":7,\"x\":{"},
        {"{\"images\":", "\xEF\xBB\xBF{\"images\":"},
        {"{\"images\":", "[{\"images\":"},
        {"\"{}\"}", "\"{}\"}]"},
        {"\"{}\"}", "\"{}\"} x"},
    };
    expectReadsAsWhole(images, imageCases, ReplyReading::readImageData,
                       Wire::StableDiffusionImageData::fromJsonText);

    const std::string job =
        R"({"delayTime":1,"id":"j-1","output":{"images":["QUJD"],"info":"{}"},"status":"COMPLETED"})";
    // The pictures sit one level down here, inside output. The cases put an images key beside it
    // or repeat output as null, object or text, so pictures taken from the wrong place would show
    // in the description.
    const Alteration jobCases[] = {
        {"\"output\":{", "\"images\":[\"QQ==\"],\"output\":{"},
        {"\"output\":{", "\"output\":null,\"output\":{"},
        {"\"output\":{", "\"output\":{\"images\":[\"QQ==\"]},\"output\":{"},
        {"\"status\":\"COMPLETED\"", "\"status\":\"COMPLETED\",\"output\":\"done\""},
        {"\"status\":\"COMPLETED\"", "\"status\":3"},
        {"[\"QUJD\"]", "[\"QUJD\",null]"},
        {"{\"delayTime\":1,", "[{\"delayTime\":1,"},
    };
    expectReadsAsWhole(job, jobCases, ReplyReading::readRunpodResponse,
                       Wire::RunpodResponseData::fromJsonText);
}

} // namespace
} // namespace Tavelo::Testing
