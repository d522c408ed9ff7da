// What the server leaves in its data folder and database: no download token
// in the clear (also after an upgrade from a store that kept them so),
// owner-only files, and no leftovers of uploads cut short.

#include "BackendTest.h"
#include "CloudProcess.h"
#include "util/Crypto.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>

using nlohmann::ordered_json;
using tavelo::cloud::sha256Hex;
using tavelo::cloud::testing::CloudProcess;
using tavelo::cloud::testing::Session;
using tavelo::cloud::testing::targetOf;
using tavelo::documents::Document;
using tavelo::documents::DocumentStore;

namespace {

std::string tokenOf(const std::string& url) {
    const std::size_t start = url.find("/download/") + 10;
    return url.substr(start, url.find('/', start) - start);
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class StoredDataTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (cloud.unavailable())
            GTEST_SKIP() << tavelo::documents::testing::postgresSkipMessage();
        alice = cloud.signUp("alice@example.com");
    }

    // The store the server uses, opened beside it (or while it is stopped).
    std::unique_ptr<DocumentStore> openStore() const {
        if (!cloud.postgresUrl().empty())
            return tavelo::documents::openPostgresDocumentStore(cloud.postgresUrl());
        return tavelo::documents::openSqliteDocumentStore(cloud.dataDir() / "documents.db");
    }

    // Every stored text of the storage's records, and on SQLite (with
    // `rawFiles`) the database's files.
    std::string everythingStored(bool rawFiles) const {
        std::string all;
        auto store = openStore();
        for (const char* collection : {"_objects", "_links"})
            for (const auto& doc : store->query({.collection = collection}))
                all += doc.id + " " + doc.fields.dump() + "\n";
        if (rawFiles && cloud.postgresUrl().empty())
            for (const char* file : {"documents.db", "documents.db-wal"})
                all += readFile(cloud.dataDir() / file);
        return all;
    }

    std::string upload(const std::string& path, const std::string& bytes) {
        auto reply = cloud.call("PUT", "/v1/storage/objects/" + path, bytes, alice.idToken);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json.value("downloadUrl", "");
    }

    CloudProcess cloud{GetParam()};
    Session alice;
};

} // namespace

MUREVA_BACKEND_SUITE(StoredDataTest);

TEST_P(StoredDataTest, StoresNoDownloadTokenInTheClear) {
    const std::string url = upload("images/a.png", "picture");
    const std::string token = tokenOf(url);
    ASSERT_EQ(token.size(), 43u);
    EXPECT_EQ(everythingStored(true).find(token), std::string::npos);
    EXPECT_EQ(cloud.call("GET", targetOf(url)).body, "picture");
    // The same link after a restart and after a replacement.
    cloud.restart();
    EXPECT_EQ(targetOf(cloud.call("GET", "/v1/storage/objects/images/a.png", "", alice.idToken)
                           .json["downloadUrl"]),
              targetOf(url));
    upload("images/a.png", "picture 2");
    EXPECT_EQ(cloud.call("GET", targetOf(url)).body, "picture 2");
}

// A store written before tokens were hashed kept the token in the object's
// record and as the id of its index entry, and the bytes in a file named by
// the path's hash alone. Its links keep working; its tokens leave the store.
TEST_P(StoredDataTest, HashesTheTokensOfAnOlderStoreAtStart) {
    const std::string path = "images/old.png";
    upload(path, "old picture");
    cloud.stop();
    const std::string oldToken = "oldTokenOldTokenOldTokenOldTokenOldTokenOld";
    {
        auto store = openStore();
        const std::string id = sha256Hex(path);
        auto record = store->get("_objects", id);
        ASSERT_TRUE(record);
        std::filesystem::rename(cloud.dataDir() / "objects" /
                                    record->fields["file"].get<std::string>(),
                                cloud.dataDir() / "objects" / id);
        for (const auto& link : store->query({.collection = "_links"}))
            store->remove("_links", link.id);
        store->set("_objects",
                   {id, {{"path", path}, {"owner", alice.uid}, {"token", oldToken}, {"size", 11}}});
        store->set("_links", {oldToken, {{"path", path}}});
    }
    cloud.restart();
    const std::string oldLink = "/v1/storage/download/" + oldToken + "/images%2Fold.png";
    auto download = cloud.call("GET", oldLink);
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, "old picture");
    EXPECT_EQ(everythingStored(false).find(oldToken), std::string::npos);
    // The object also has a link of the new kind, and replacing it keeps both.
    auto described = cloud.call("GET", "/v1/storage/objects/" + path, "", alice.idToken);
    const std::string newLink = targetOf(described.json["downloadUrl"]);
    EXPECT_EQ(cloud.call("GET", newLink).body, "old picture");
    upload(path, "new picture");
    EXPECT_EQ(cloud.call("GET", oldLink).body, "new picture");
    EXPECT_EQ(cloud.call("GET", newLink).body, "new picture");
    cloud.restart(); // a second start changes nothing
    EXPECT_EQ(cloud.call("GET", oldLink).body, "new picture");
    // Once the server has stopped (its log folded into the file), the file
    // itself keeps no trace of the old token either.
    cloud.stop();
    EXPECT_EQ(everythingStored(true).find(oldToken), std::string::npos);
    cloud.restart();
    ASSERT_EQ(cloud.call("DELETE", "/v1/storage/objects/" + path, "", alice.idToken).status, 204);
    EXPECT_EQ(cloud.call("GET", oldLink).status, 404);
    EXPECT_EQ(cloud.call("GET", newLink).status, 404);
}

TEST_P(StoredDataTest, CreatesItsFilesForItsOwnUserOnly) {
    upload("images/p.png", "picture");
    const auto data = cloud.dataDir();
    std::vector<std::pair<std::filesystem::path, unsigned>> expected = {
        {data / "objects", 0700},
        {data / "keys", 0700},
        {data / "keys" / "id-token.ed25519", 0600},
        {data / "keys" / "download-links.key", 0600},
    };
    for (const auto& entry : std::filesystem::directory_iterator(data / "objects"))
        expected.push_back({entry.path(), 0600});
    if (cloud.postgresUrl().empty())
        for (const char* file : {"documents.db", "documents.db-wal", "documents.db-shm"})
            expected.push_back({data / file, 0600});
    for (const auto& [path, mode] : expected) {
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(modeOf(path), mode) << path;
    }
}

// What a kill leaves: the temporary file of an upload in flight, and (when the
// database went away between the bytes and the record) bytes no record names.
TEST_P(StoredDataTest, PutsAsideFilesNoRecordNamesAtStart) {
    const std::string kept = upload("images/kept.png", "kept");
    cloud.stop();
    const auto objects = cloud.dataDir() / "objects";
    const std::string stray = sha256Hex("images/never-recorded.png") + ".AAAAAAAAAAAAAAAA";
    std::ofstream(objects / (stray + ".x1y2z3.tmp")) << "half an upload";
    std::ofstream(objects / stray) << "bytes without a record";
    cloud.restart();
    EXPECT_EQ(cloud.call("GET", targetOf(kept)).body, "kept");
    EXPECT_FALSE(std::filesystem::exists(objects / (stray + ".x1y2z3.tmp")));
    EXPECT_FALSE(std::filesystem::exists(objects / stray));
    EXPECT_EQ(readFile(objects / "orphaned" / stray), "bytes without a record");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(objects))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST_P(StoredDataTest, KeepsAcknowledgedUploadsThroughAKill) {
    std::vector<std::pair<std::string, std::string>> links; // link, its last bytes
    for (int i = 0; i < 5; ++i) {
        const std::string path = tavelo::documents::testing::numbered("images/k", i) + ".png";
        links.push_back({targetOf(upload(path, "first")), "first"});
        if (i % 2 == 0) {
            upload(path, tavelo::documents::testing::numbered("replaced ", i));
            links.back().second = tavelo::documents::testing::numbered("replaced ", i);
        }
    }
    // Killed while uploads are in flight, at whatever point of one the kill lands.
    std::atomic<bool> uploading = true;
    std::thread uploader([&] {
        const std::string big(4 << 20, 'b');
        for (int i = 0; uploading; ++i) {
            try {
                cloud.call("PUT",
                           "/v1/storage/objects/" +
                               tavelo::documents::testing::numbered("images/big", i % 3),
                           big, alice.idToken);
            } catch (const std::exception&) {
                // the server is gone mid-request
            }
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cloud.killAndRestart();
    uploading = false;
    uploader.join();
    cloud.restart(); // the sweep runs on what the kill left
    const auto objects = cloud.dataDir() / "objects";
    std::set<std::string> named;
    for (const auto& doc : openStore()->query({.collection = "_objects"}))
        named.insert(doc.fields["file"].get<std::string>());
    for (const auto& entry : std::filesystem::directory_iterator(objects)) {
        if (entry.is_regular_file()) {
            EXPECT_TRUE(named.contains(entry.path().filename().string()))
                << entry.path() << " is named by no record";
        }
    }
    for (const auto& [link, bytes] : links) {
        auto reply = cloud.call("GET", link);
        EXPECT_EQ(reply.status, 200) << link;
        EXPECT_EQ(reply.body, bytes) << link;
    }
}
