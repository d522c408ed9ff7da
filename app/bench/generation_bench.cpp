// Figures of the generation core: a prompt configuration's JSON round trip, a
// full-size catalog load from its remote texts, and an image-to-image job
// record around a 1024 x 1024 JPEG, base64 and body text included.

#include "BenchmarkMain.h"
#include "generation/AiData.h"
#include "generation/PromptConfig.h"

#include <QImage>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Tavelo;

namespace {

// Builds a synthetic catalog and times the generation code on it. Entry functions turn an index
// into one JSON object, catalogArray gathers those objects into an array's text, and the three
// texts are made once and shared by the benchmarks. One benchmark loads them into the AiData
// singleton and another only parses them, so that the two figures can be set side by side. The
// image-to-image benchmark loads the same catalog as untimed preparation, while the prompt
// configuration's round trip does not touch it.
std::string catalogArray(int count, const std::function<Json(int)>& entry) {
    auto array = Json::array();
    for (int i = 0; i < count; ++i)
        array.push_back(entry(i));
    return dumpJson(array);
}

// Entry 0 takes the default checkpoint's id, so the catalog holds that one too; the others count
// up from 10001, to 10999 for 1000 entries. The ids 10001 and 10002 that networkEntry lists as
// compatible are therefore entries 1 and 2.
Json checkpointEntry(int i) {
    return Json{{"id", i == 0 ? AiData::DEFAULT_CHECKPOINT_ID : 10000 + i},
                {"model_name", "model"},
                {"display_name", "Checkpoint " + std::to_string(i)},
                {"filename", "checkpoint_" + std::to_string(i) + ".v2.safetensors"},
                {"imageUrl", "https://pictures.example/checkpoints/" + std::to_string(i) + ".jpg"},
                {"styles_str", "REALISTIC|ANIME"},
                {"content_rating_str", "SFW"},
                {"model_capabilities_str", "PORTRAIT|LANDSCAPE|FANTASY"},
                {"vae_name", "vae-ft-mse-840000-ema-pruned.safetensors"},
                {"positive_prompt", "sharp focus, detailed skin, "},
                {"negative_prompt", "cartoon, painting, "},
                {"default_clip_skip", 2},
                {"default_sampler", "DPM++ 2M Karras"},
                {"default_steps", 28},
                {"default_cfg", 6.5},
                {"default_eta", 0.31},
                {"default_ensd", 31337},
                {"likes", i * 7},
                {"release_date_str", "2023-06-15T10:20:30Z"},
                {"runpod_endpoint", "endpoint-" + std::to_string(i)}};
}

// The type follows from the remainder of the index by three: network 4 has remainder 1 and gets
// the second name. Over 5000 entries the types come out nearly even, at 1667, 1667 and 1666.
Json networkEntry(int i) {
    static const char* types[] = {"LORA", "TEXTUAL_INVASTION", "HYPERNETWORK"};
    return Json{{"id", i},
                {"model_type_str", types[i % 3]},
                {"display_name", "Network " + std::to_string(i)},
                {"filename", "network_" + std::to_string(i) + ".safetensors"},
                {"imageUrl", "https://pictures.example/networks/" + std::to_string(i) + ".jpg"},
                {"styles_str", "DIGIT_ART"},
                {"content_rating_str", "SFW"},
                {"content_type_str", "STYLE"},
                {"trigger_word", "trigger " + std::to_string(i)},
                {"default_weight", 0.8},
                {"max_weight", 1.5},
                {"min_weight", 0.1},
                {"compatible_checkpoint_ids_str", "4823|10001|10002"},
                {"likes", i},
                {"release_date_str", "2023-05-01"}};
}

// Spreads the tags over twelve type ids: tag 25 gets type 1, and 2000 tags give each type 166 or
// 167. The type's name is the same throughout, so only type_id tells the types apart.
Json tagEntry(int i) {
    return Json{{"tag_id", i},
                {"type_id", i % 12},
                {"name", "Tag " + std::to_string(i)},
                {"tag_type_name", "Type"},
                {"name_zh", "标签"},
                {"tag_type_name_zh", "类型"},
                {"alias", "tag alias " + std::to_string(i)}};
}

struct CatalogTexts {
    std::string checkpoints = catalogArray(1000, checkpointEntry);
    std::string networks = catalogArray(5000, networkEntry);
    std::string tags = catalogArray(2000, tagEntry);
};

// The texts are built on the first call and live until the process ends; later calls return the
// same object, so references to its strings stay valid.
const CatalogTexts& largeCatalog() {
    static const CatalogTexts texts;
    return texts;
}

// Loads into the one AiData instance of the process, so its state outlasts the benchmark that
// called this.
void loadLargeCatalog() {
    const auto& texts = largeCatalog();
    AiData::Instance().loadFromTexts(texts.checkpoints, texts.networks, texts.tags,
                                     R"([{"prompt":"a fox"}])");
}

void BM_PromptConfigSerializeAndParse(benchmark::State& state) {
    PromptConfig config(RequestType::TXT2IMG);
    config.positive_prompt = "a lighthouse in a storm, dramatic sky, ";
    // Two networks and three tags, so that the round trip covers filled lists and not just the
    // prompt.
    config.selectedAiNetworks = {{101, 0.8f}, {103, 0.6f}};
    config.selectedTags = {12, 7, 44};
    for (auto _ : state) {
        const auto text = config.Serialize().toStdString();
        auto back = PromptConfig::fromJsonText(text);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_PromptConfigSerializeAndParse);

void BM_LoadCatalog1000Checkpoints5000Networks2000Tags(benchmark::State& state) {
    for (auto _ : state)
        loadLargeCatalog();
    // Read from the singleton after the loop, so these show what the catalog holds rather than
    // what was passed in: 1000 checkpoints and 5000 networks went in, and lower figures would mean
    // that entries were left out.
    state.counters["checkpoints"] = double(AiData::Instance().checkpoints.size());
    state.counters["networks"] = double(AiData::Instance().additionalNetworks.size());
}
BENCHMARK(BM_LoadCatalog1000Checkpoints5000Networks2000Tags)->Unit(benchmark::kMillisecond);

// The JSON library's own share of the catalog load: parsing the three texts.
void BM_CatalogTextsJsonParseOnly(benchmark::State& state) {
    // Fetched before the loop, so that building the texts is not part of the parsing time.
    const auto& texts = largeCatalog();
    for (auto _ : state) {
        // Goes over pointers because a braced list of the strings themselves would copy every text
        // in each iteration.
        for (const auto* text : {&texts.checkpoints, &texts.networks, &texts.tags}) {
            auto json = parseJson(*text);
            benchmark::DoNotOptimize(json);
        }
    }
    // The size of one pass over the three texts, not multiplied by the iterations.
    state.counters["text_bytes"] =
        double(texts.checkpoints.size() + texts.networks.size() + texts.tags.size());
}
BENCHMARK(BM_CatalogTextsJsonParseOnly)->Unit(benchmark::kMillisecond);

// The job record and its body text around a photo-like 1024 x 1024 JPEG:
// reading the file and encoding it happen once per job.
void BM_Img2ImgRecordAround1024Jpeg(benchmark::State& state) {
    loadLargeCatalog();
    QTemporaryDir folder;
    QImage picture(1024, 1024, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < picture.height(); ++y) {
        // Red and green are smooth ramps from 0 to 255. Blue adds noise of 0 to 63 to a ramp,
        // which keeps the JPEG from shrinking as a plain gradient would; the remainder wraps the
        // sum, so 255 + 63 = 318 becomes 62.
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x + y) / 8, x / 4, (random->bounded(64) + y / 4) % 256));
    }
    const auto path = folder.filePath("tmpImageInput.jpg");
    picture.save(path, "JPG", 90);

    PromptConfig config(RequestType::IMG2IMG);
    config.imageInputPath = path;
    std::size_t bodySize = 0;
    for (auto _ : state) {
        const auto job = config.GenerateImg2ImgParameters();
        const auto body = job->toJsonText();
        // Kept outside the loop's scope because the body is gone by the time the counters are set.
        bodySize = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["jpeg_bytes"] = double(QFileInfo(path).size());
    state.counters["body_bytes"] = double(bodySize);
    // Counts the JPEG's bytes, not the longer body's, so the rate reads as input picture handled
    // per second.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFileInfo(path).size());
}
BENCHMARK(BM_Img2ImgRecordAround1024Jpeg)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The catalog writes its whole checkpoint list to the log; the figures are
    // of the work, not of a terminal printing it.
    QLoggingCategory::setFilterRules(QStringLiteral("mureva.*=false"));
    return Bench::runBenchmarks(argc, argv);
}
