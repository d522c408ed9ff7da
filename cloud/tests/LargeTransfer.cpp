#include "LargeTransfer.h"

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

// Waits until only the connection asking for the count is left, and returns
// the last count. The answer is kept rather than asked again: the previous
// asker's connection may not have been closed on the server's side yet, so
// a second count can read 2.
double connectionsLeft(const CloudProcess& cloud) {
    double open = openConnections(cloud);
    for (int i = 0; i < 500 && open != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        open = openConnections(cloud);
    }
    return open;
}

// AddressSanitizer keeps freed blocks resident in its quarantine, so there
// the resident size counts what a transfer allocated, not what it holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool residentMeansHeld = false;
#else
constexpr bool residentMeansHeld = true;
#endif

// The server's resident memory before `transfer` and at its peak during it,
// printed as a figure and checked: holding the object whole would add at
// least its size.
void expectMemoryFarBelow(const CloudProcess& cloud, std::size_t objectBytes,
                          const std::string& what, const std::function<void()>& transfer) {
    const long long beforeKiB = residentKiB(cloud.pid());
    long long peakKiB = beforeKiB;
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done) {
            peakKiB = std::max(peakKiB, residentKiB(cloud.pid()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    transfer();
    done = true;
    sampler.join();
    const long long grewKiB = peakKiB - beforeKiB;
    std::cout << "[ figure ] " << what << ": " << (objectBytes >> 10) << " KiB, server resident "
              << beforeKiB << " KiB before, peak " << peakKiB << " KiB (+" << grewKiB << ")\n";
    if (residentMeansHeld) {
        EXPECT_LT(grewKiB, (long long)(objectBytes >> 10) / 2) << what;
    }
}

std::string uploadHead(const std::string& path, const Session& user, const std::string& framing) {
    return "PUT /v1/storage/objects/" + path + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
           user.idToken + "\r\n" + framing + "\r\n";
}

} // namespace

const std::string& largestObject() {
    static const std::string bytes = randomBytes(StorageModule::maxObjectBytes);
    return bytes;
}

void expectLargeTransfersStreamed(const CloudProcess& cloud, const Session& user,
                                  const std::string& label) {
    const std::string& bytes = largestObject();
    ApiReply uploaded;
    expectMemoryFarBelow(cloud, bytes.size(), label + ", upload", [&] {
        uploaded = cloud.call("PUT", "/v1/storage/objects/images/large.bin", bytes, user.idToken);
    });
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    EXPECT_EQ(uploaded.json.value("size", 0LL), (long long)bytes.size());
    const std::string target = targetOf(uploaded.json.value("downloadUrl", ""));

    std::string downloaded;
    expectMemoryFarBelow(cloud, bytes.size(), label + ", download",
                         [&] { downloaded = cloud.call("GET", target).body; });
    EXPECT_TRUE(downloaded == bytes) << "the downloaded bytes differ";

    {
        // A body without a length: the backend learns its size only at the end.
        mureva::testing::HttpTestClient client(cloud.port(), std::chrono::seconds(30),
                                               cloud.address());
        client.sendRaw(uploadHead("images/chunked.bin", user, "Transfer-Encoding: chunked\r\n") +
                       mureva::testing::chunkedBody(bytes, 300'000));
        auto reply = client.readReply();
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200) << reply->body;
        auto link = nlohmann::json::parse(reply->body).value("downloadUrl", "");
        EXPECT_TRUE(cloud.call("GET", targetOf(link)).body == bytes)
            << "the chunked upload's bytes differ";
    }

    {
        mureva::testing::HttpTestClient client(cloud.port(), std::chrono::seconds(10),
                                               cloud.address());
        client.sendRaw("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_FALSE(client.closedByServer()); // the first bytes came, and no more are read
    }
    EXPECT_EQ(connectionsLeft(cloud), 1.0);
    EXPECT_TRUE(cloud.call("GET", target).body == bytes);
}

void expectFailedUploadsLeaveNothing(const CloudProcess& cloud, const Session& user,
                                     const std::function<bool()>& leftNothing) {
    const std::size_t limit = StorageModule::maxObjectBytes;
    const std::string message = "the body exceeds " + std::to_string(limit) + " bytes";
    const std::string path = "images/failed.bin";
    const std::string over = randomBytes(limit + 1);
    struct Case {
        const char* what;
        std::string request;
        int status; // 0: the client leaves before any reply
    };
    const Case cases[] = {
        {"announced over the limit",
         uploadHead(path, user, "Content-Length: " + std::to_string(limit + 1) + "\r\n"), 413},
        {"chunked over the limit",
         uploadHead(path, user, "Transfer-Encoding: chunked\r\n") +
             mureva::testing::chunkedBody(over, 1u << 20),
         413},
        // Far enough for the bucket's multipart upload to have begun.
        {"left midway",
         uploadHead(path, user, "Content-Length: " + std::to_string(limit) + "\r\n") +
             over.substr(0, 20u << 20),
         0},
    };
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.what);
        {
            mureva::testing::HttpTestClient client(cloud.port(), std::chrono::seconds(30),
                                                   cloud.address());
            client.sendRaw(failing.request);
            if (failing.status) {
                auto reply = client.readReply();
                ASSERT_TRUE(reply);
                EXPECT_EQ(reply->status, failing.status);
                EXPECT_NE(reply->body.find(message), std::string::npos) << reply->body;
            }
        }
        // Its connection ends only once the handler has cleaned up.
        EXPECT_EQ(connectionsLeft(cloud), 1.0);
        EXPECT_EQ(cloud.call("GET", "/v1/storage/objects/" + path, "", user.idToken).status, 404);
        EXPECT_TRUE(leftNothing());
    }
}

} // namespace tavelo::cloud::testing
