// The catalog's preview pictures: tavelo-cloud started with the shipped seed
// configuration paints each placeholder once on diffusion-preview, and the
// configuration then holds download links that serve the pictures.

#include "GenerationEnvironment.h"
#include "mureva/common/Log.h"
#include "mureva/common/PercentEncoding.h"
#include "mureva/testing/HttpTestClient.h"

#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <random>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace tavelo::generation::testing {
namespace {

mureva::testing::HttpReply get(unsigned short port, const std::string& target) {
    return mureva::testing::HttpTestClient(port).request("GET", target);
}

// Every "imageUrl" of the catalog lists, read as the app reads them.
std::vector<std::string> catalogAddresses(const ordered_json& values) {
    std::vector<std::string> addresses;
    for (const auto& [key, value] : values.items()) {
        auto list = ordered_json::parse(value.get<std::string>(), nullptr, false);
        if (list.is_array())
            for (const auto& entry : list)
                if (entry.contains("imageUrl"))
                    addresses.push_back(entry["imageUrl"]);
    }
    return addresses;
}

std::string fileNameOf(const std::string& address) {
    std::string decoded = mureva::common::percentDecode(address).value_or("");
    return decoded.substr(decoded.rfind('/') + 1);
}

std::vector<std::string> addressesIn(const std::filesystem::path& configFile) {
    std::ifstream in(configFile);
    return catalogAddresses(ordered_json::parse(in));
}

std::set<std::string> seedFileNames() {
    std::set<std::string> names;
    for (const auto& address : addressesIn(SEED_CONFIG))
        names.insert(fileNameOf(address));
    return names;
}

void replaceInFile(const std::filesystem::path& file, const std::string& from,
                   const std::string& to) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    std::ofstream(file, std::ios::trunc) << text.replace(at, from.size(), to);
}

unsigned short freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

class CatalogPaintingTest : public ::testing::Test {
protected:
    std::filesystem::path dataDir =
        std::filesystem::temp_directory_path() /
        ("tavelo-catalog-test-" + std::to_string(std::random_device()()));
    std::unique_ptr<ServerProcess> cloud;

    CatalogPaintingTest() { mureva::common::setLogLevel(mureva::common::LogLevel::Warning); }
    ~CatalogPaintingTest() override {
        cloud.reset();
        std::filesystem::remove_all(dataDir);
    }

    void startCloud(const std::string& diffusionServer, unsigned short port = 0) {
        std::filesystem::create_directories(dataDir);
        std::ofstream(dataDir / "generation.json")
            << ordered_json{{"default_server", diffusionServer}}.dump();
        cloud = std::make_unique<ServerProcess>(
            CLOUD_BINARY,
            std::vector<std::string>{"serve", "--data", dataDir.string(), "--listen",
                                     "127.0.0.1:" + std::to_string(port), "--seed-config",
                                     SEED_CONFIG, "--log-level", "warning"});
        cloud->start();
    }

    mureva::testing::HttpReply config() const { return get(cloud->port(), "/v1/config"); }
    std::vector<std::string> addresses() const {
        return catalogAddresses(ordered_json::parse(config().body)["values"]);
    }
    std::size_t placeholders() const {
        auto all = addresses();
        return std::count_if(all.begin(), all.end(),
                             [](const std::string& a) { return a.starts_with("storage://"); });
    }
    // The bytes behind a link, which must be on this server's address.
    std::string download(const std::string& link) const {
        std::string base = cloud->url() + "/";
        EXPECT_TRUE(link.starts_with(base)) << link;
        auto reply = get(cloud->port(), link.substr(base.size() - 1));
        EXPECT_EQ(reply.status, 200) << link;
        EXPECT_EQ(reply.header("content-type"), "image/png") << link;
        return reply.body;
    }
};

unsigned bigEndian(const std::string& bytes, std::size_t at) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
        value = value << 8 | (unsigned char)bytes.at(i);
    return value;
}

// Painted once, served as PNGs named like the placeholders; a restart on the
// same address changes nothing, one on another address moves the links
// there, and neither paints again.
TEST_F(CatalogPaintingTest, PaintsEachPlaceholderOnceAndKeepsTheLinksOnTheServersAddress) {
    ServerProcess diffusion(DIFFUSION_PREVIEW_BINARY,
                            {"--listen", "127.0.0.1:0", "--step-ms", "1"});
    diffusion.start();
    RecordingProxy proxy(diffusion.url());
    startCloud(proxy.url());
    waitUntil([&] { return placeholders() == 0; }, "every catalog picture to be painted");

    std::set<std::string> names;
    std::map<std::string, std::string> pictures; // by file name
    for (const auto& link : addresses()) {
        std::string png = download(link);
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(bigEndian(png, 16), 256u) << link;
        EXPECT_EQ(bigEndian(png, 20), 384u) << link;
        names.insert(fileNameOf(link));
        pictures[fileNameOf(link)] = png;
    }
    EXPECT_EQ(names, seedFileNames()) << "the app caches the pictures by these names";
    const std::size_t painted = proxy.received().size();
    EXPECT_EQ(painted, names.size());

    // As after a stop between storing a picture and writing its link: the
    // stored picture is linked again, not painted again.
    std::string etag = config().header("etag");
    unsigned short firstPort = cloud->port();
    cloud->stop();
    std::string relinked = addressesIn(dataDir / "config.json").front();
    std::string decoded =
        mureva::common::percentDecode(relinked.substr(relinked.rfind('/') + 1)).value();
    replaceInFile(dataDir / "config.json", relinked, "storage://" + decoded);
    startCloud(proxy.url(), firstPort);
    EXPECT_EQ(config().header("etag"), etag);

    cloud->stop();
    startCloud(proxy.url());
    ASSERT_NE(cloud->port(), firstPort);
    for (const auto& link : addresses())
        EXPECT_EQ(download(link), pictures[fileNameOf(link)]);
    EXPECT_EQ(proxy.received().size(), painted);
}

// A diffusion server that comes up after tavelo-cloud still gets the work;
// a user who took a catalog path meanwhile keeps their object, and that one
// placeholder stays.
TEST_F(CatalogPaintingTest, WaitsForALateDiffusionServerAndLeavesUsersObjectsAlone) {
    unsigned short diffusionPort = freePort();
    startCloud("http://127.0.0.1:" + std::to_string(diffusionPort));

    auto guest = mureva::testing::HttpTestClient(cloud->port())
                     .request("POST", "/v1/auth/signInAnonymously", "{}");
    std::string token = ordered_json::parse(guest.body)["idToken"];
    const std::string usersBytes = "not the catalog's picture";
    // The first placeholder the server paints, so it has decided on it
    // before the others are linked.
    const std::string taken = "storage://catalog/networks/filmGrain_v2.png";
    auto upload = mureva::testing::HttpTestClient(cloud->port())
                      .request("PUT", "/v1/storage/objects/" + taken.substr(10), usersBytes,
                               "Authorization: Bearer " + token);
    ASSERT_EQ(upload.status, 200) << upload.body;
    EXPECT_EQ(placeholders(), seedFileNames().size()) << "nothing painted while the server is down";

    ServerProcess diffusion(
        DIFFUSION_PREVIEW_BINARY,
        {"--listen", "127.0.0.1:" + std::to_string(diffusionPort), "--step-ms", "1"});
    diffusion.start();
    waitUntil([&] { return placeholders() == 1; }, "the other catalog pictures to be painted");
    auto all = addresses();
    EXPECT_NE(std::find(all.begin(), all.end(), taken), all.end());
    std::string usersLink = ordered_json::parse(upload.body)["downloadUrl"];
    EXPECT_EQ(get(cloud->port(), usersLink.substr(cloud->url().size())).body, usersBytes);
}

} // namespace
} // namespace tavelo::generation::testing
