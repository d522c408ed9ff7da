// Fills a running tavelo-cloud with artwork documents through its document
// routes, many connections at once, as the app writes them: every field, the
// owner's own picture links, three in four published. Writes what the load
// scripts read: published ids (ids.txt) and feed queries after a cursor that
// carry the cursor document as the app does (cursors.txt), one per line.
//
//   tavelo_cloud_bench_seed PORT COUNT OUT_DIR SEEDERS_FILE
//
// SEEDERS_FILE: one line per owner, "uid idToken imageUrl thumbnailUrl";
// owners must be admins, because only admins may publish.

#include "mureva/testing/HttpTestClient.h"

#include <atomic>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr int connections = 16;
constexpr int cursorQueries = 1000;

struct Owner {
    std::string uid;
    std::string token;
    std::string imageUrl;
    std::string thumbnailUrl;
};

std::string artworkId(int i) {
    return "art" + std::to_string(1'000'000 + i);
}

bool published(int i) {
    return i % 4 != 0;
}

// A prompt configuration the size of what the text screen stores.
std::string promptConfig(int i) {
    Json config = {{"prompt", "a lighthouse on a cliff at dusk, oil painting, dramatic sky, "
                              "warm light, detailed brush strokes, " +
                                  std::to_string(i)},
                   {"negative_prompt", "blurry, low quality, watermark, text, deformed"},
                   {"sd_model_checkpoint", "photorealVision_v51.safetensors"},
                   {"sampler_name", "DPM++ 2M Karras"},
                   {"steps", 25},
                   {"cfg_scale", 7.0},
                   {"width", 512},
                   {"height", 828},
                   {"batch_size", 1},
                   {"seed", -1},
                   {"styles", Json::array({"cinematic", "painterly"})},
                   {"loras", Json::array({{{"name", "detail_tweaker"}, {"weight", 0.6}}})}};
    return config.dump();
}

Json artwork(int i, const Owner& owner) {
    const std::string id = artworkId(i);
    return {{"id", id},
            {"uid", owner.uid},
            {"username", "painter" + owner.uid.substr(0, 4)},
            {"create_date", std::int64_t{1700000000} + i / 3},
            {"width", 512},
            {"height", 828},
            {"bucketPath", "20240101"},
            {"imageUrl", owner.imageUrl},
            {"thumbnailUrl", owner.thumbnailUrl},
            {"seed", 1000 + i},
            {"promptConfig", promptConfig(i)},
            {"publish", published(i)}};
}

Json feedAfter(const std::string& id, const Json& fields) {
    return {{"collection", "artworks"},
            {"where", Json::array({{{"field", "publish"}, {"value", true}}})},
            {"orderBy", {{"field", "create_date"}, {"descending", true}}},
            {"limit", 20},
            {"startAfter", {{"id", id}, {"fields", fields}}}};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: tavelo_cloud_bench_seed PORT COUNT OUT_DIR SEEDERS_FILE\n";
        return 2;
    }
    const auto port = static_cast<unsigned short>(std::stoi(argv[1]));
    const int count = std::stoi(argv[2]);
    const std::string outDir = argv[3];
    std::vector<Owner> owners;
    std::ifstream seeders(argv[4]);
    for (Owner owner; seeders >> owner.uid >> owner.token >> owner.imageUrl >> owner.thumbnailUrl;)
        owners.push_back(owner);
    if (owners.empty()) {
        std::cerr << "no owners in " << argv[4] << "\n";
        return 2;
    }

    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < connections; ++t) {
        writers.emplace_back([&, t] {
            mureva::testing::HttpTestClient client(port, std::chrono::seconds(60));
            for (int i = t; i < count && failures == 0; i += connections) {
                const Owner& owner = owners[std::size_t(i) % owners.size()];
                auto reply = client.request("PUT", "/v1/documents/artworks/" + artworkId(i),
                                            Json{{"fields", artwork(i, owner)}}.dump(),
                                            "Authorization: Bearer " + owner.token);
                if (reply.status != 200 && failures++ == 0)
                    std::cerr << "PUT " << artworkId(i) << ": " << reply.status << " " << reply.body
                              << "\n";
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    if (failures)
        return 1;

    std::ofstream ids(outDir + "/ids.txt");
    for (int i = 0; i < count; ++i)
        if (published(i))
            ids << artworkId(i) << "\n";
    std::ofstream cursors(outDir + "/cursors.txt");
    for (int n = 0; n < cursorQueries; ++n) {
        int i = int((std::int64_t(n) * 7919) % count);
        if (!published(i))
            i = i > 0 ? i - 1 : 1;
        const Owner& owner = owners[std::size_t(i) % owners.size()];
        cursors << feedAfter(artworkId(i), artwork(i, owner)).dump() << "\n";
    }
    return 0;
}
