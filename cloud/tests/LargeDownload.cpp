#include "LargeDownload.h"

#include "storage/StorageModule.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <thread>

namespace tavelo::cloud::testing {

namespace {

std::string randomBytes(std::size_t size) {
    std::mt19937_64 random(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

long long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stoll(line.substr(6));
    return 0;
}

double openConnections(const CloudProcess& cloud) {
    const std::string text = cloud.call("GET", "/metrics").body;
    const std::string name = "\ntavelo_http_open_connections ";
    const std::size_t at = text.find(name);
    return at == std::string::npos ? -1 : std::stod(text.substr(at + name.size()));
}

struct Watched {
    std::string body;
    long long beforeKiB = 0;
    long long peakKiB = 0;
};

Watched downloadWatchingMemory(const CloudProcess& cloud, const std::string& target) {
    Watched watched;
    watched.beforeKiB = watched.peakKiB = residentKiB(cloud.pid());
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done) {
            watched.peakKiB = std::max(watched.peakKiB, residentKiB(cloud.pid()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    watched.body = cloud.call("GET", target).body;
    done = true;
    sampler.join();
    return watched;
}

} // namespace

void expectLargeDownloadStreamed(const CloudProcess& cloud, const Session& user,
                                 const std::string& label) {
    const std::string bytes = randomBytes(StorageModule::maxObjectBytes);
    auto uploaded = cloud.call("PUT", "/v1/storage/objects/images/large.bin", bytes, user.idToken);
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    const std::string target = targetOf(uploaded.json.value("downloadUrl", ""));

    Watched watched = downloadWatchingMemory(cloud, target);
    EXPECT_TRUE(watched.body == bytes) << "the downloaded bytes differ";
    const long long grewKiB = watched.peakKiB - watched.beforeKiB;
    std::cout << "[ figure ] " << label << ": " << (bytes.size() >> 10)
              << " KiB downloaded, server resident " << watched.beforeKiB << " KiB before, peak "
              << watched.peakKiB << " KiB (+" << grewKiB << ")\n";
    // Holding the object whole would add at least its size; the margin is
    // for the sanitizers' allocator, which reuses freed memory late.
    EXPECT_LT(grewKiB, (long long)(bytes.size() >> 10) / 2);

    {
        mureva::testing::HttpTestClient client(cloud.port(), std::chrono::seconds(10),
                                               cloud.address());
        client.sendRaw("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_FALSE(client.closedByServer()); // the first bytes came, and no more are read
    }
    // Only the connection asking for the count is left. The answer is kept
    // rather than asked again: the previous asker's connection may not have
    // been closed on the server's side yet, so a second count can read 2.
    double open = openConnections(cloud);
    for (int i = 0; i < 500 && open != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        open = openConnections(cloud);
    }
    EXPECT_EQ(open, 1.0);
    EXPECT_TRUE(cloud.call("GET", target).body == bytes);
}

} // namespace tavelo::cloud::testing
