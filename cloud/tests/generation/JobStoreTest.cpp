// The job tables on each database, with several stores standing for several
// instances: claims are exclusive, a lapsed lease is taken over and the old
// holder's result is refused, a cancel keeps the server until its holder
// has heard the interrupt's answer, the per-user limit holds under adds at
// once, and jobs an older version kept among the documents move over.

#include "JobStore.h"

#include "DocumentStore.h"
#include "TestDatabase.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace tavelo::generation {
namespace {

using documents::testing::numbered;
using documents::testing::TestDatabase;

// Stands for both a machine and a pool: queued() stores it as the job's pool, and the claims pass
// it as the server and as the one pool to take jobs from.
constexpr const char* server = "http://127.0.0.1:7860";
// Times in these tests are plain numbers handed to the store, not clock readings, so a lease
// lapses simply because a later call passes a greater time.
constexpr long long lease = 1'000;

class JobStoreTest : public ::testing::TestWithParam<std::string> {
protected:
    // A null database means this backend cannot be tested here. The skip has to come before the
    // first use of the pointer, and gtest then leaves out the test body as well.
    void SetUp() override {
        if (!database)
            GTEST_SKIP() << documents::testing::postgresSkipMessage();
        // The server's document store comes first, as when tavelo-cloud starts.
        documents = database->open();
    }

    // Opens one more store on the same database, so two calls give two instances that share
    // nothing but its tables. The location goes in the second argument for postgres and in the
    // first for sqlite, with the other left empty.
    std::unique_ptr<JobStore> openStore() {
        bool postgres = GetParam() == "postgres";
        return JobStore::open(postgres ? "" : database->location(),
                              postgres ? database->location() : "");
    }

    // Adds a job with a limit of 100, high enough not to get in the way. The job is built without
    // a seq, and the tests read it from the returned copy, so add has to fill it in.
    Job queued(JobStore& store, const std::string& uid = "ann", long long created = 0) {
        Job job{.id = newJobId(),
                .uid = uid,
                .endpoint = "sd",
                .pool = server,
                .apiName = "txt2img",
                .createdMs = created};
        EXPECT_EQ(store.add(job, "{}", 100), Admission::Admitted);
        return job;
    }

    // Declared before documents, so it is destroyed after it and the document store never outlives
    // its database.
    std::unique_ptr<TestDatabase> database = TestDatabase::create(GetParam());
    std::unique_ptr<documents::DocumentStore> documents;
};

TEST_P(JobStoreTest, ALapsedClaimIsTakenOverAndTheOldHoldersResultIsRefused) {
    auto a = openStore();
    auto b = openStore();
    Job first = queued(*a);
    Job second = queued(*b);
    // The two jobs went in through different stores, so the order has to come from the database
    // and not from a counter inside one instance.
    EXPECT_LT(first.seq, second.seq);

    // The last two arguments are the present time and the end of the lease: claimed at 0, held
    // until 1000.
    auto claimed = a->claim(server, {server}, "holder-a", 0, lease);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, first.id) << "the oldest first";
    EXPECT_FALSE(b->claim(server, {server}, "holder-b", 10, 10 + lease))
        << "the server runs one job at a time";
    // Moves the end of the lease from 1000 to 1500. The result lists the jobs the holder still
    // has, here one.
    EXPECT_EQ(a->renew("holder-a", {first.id}, 500 + lease).size(), 1u);
    // At 1200 the first lease of 1000 would have lapsed, so this refusal can only come from the
    // renewal to 1500.
    EXPECT_FALSE(b->claim(server, {server}, "holder-b", 1'200, 1'200 + lease))
        << "a renewed lease is still live";

    // holder-a stalls past its lease; holder-b takes the same job over.
    auto takenOver = b->claim(server, {server}, "holder-b", 1'600, 1'600 + lease);
    // 1600 is past the renewed end of 1500, so the job is open to others again, and it still goes
    // ahead of the second one.
    ASSERT_TRUE(takenOver);
    EXPECT_EQ(takenOver->id, first.id);
    // Both holders now have a copy of the same job with the same id. The claim number, which rises
    // with the takeover, tells the two copies apart.
    EXPECT_GT(takenOver->claim, claimed->claim);
    // An empty answer is how a stalled holder learns that it has lost the job.
    EXPECT_TRUE(a->renew("holder-a", {first.id}, 2'000 + lease).empty());

    std::string stale = "{\"images\":[\"stale\"]}";
    // This arrives before holder-b has finished, so it is the takeover that refuses it and not an
    // ended job.
    EXPECT_EQ(a->finish(*claimed, "holder-a", JobStatus::Completed, "", &stale, 1'700),
              Outcome::Lost);
    std::string fresh = "{\"images\":[\"fresh\"]}";
    EXPECT_EQ(b->finish(*takenOver, "holder-b", JobStatus::Completed, "", &fresh, 1'800),
              Outcome::Landed);
    // Read through the store that lost the job, which shows that both see the one stored result.
    EXPECT_EQ(a->output(first.id), fresh);
    EXPECT_EQ(a->find(first.id)->status, JobStatus::Completed);
    EXPECT_EQ(a->finish(*claimed, "holder-a", JobStatus::Failed, "late", nullptr, 1'900),
              Outcome::Lost)
        << "an ended job stays as it ended";
    EXPECT_EQ(a->output(first.id), fresh);

    // holder-b's lease would have run to 2600, so at 1900 the server is free because finish gave
    // it up, not because time ran out.
    auto next = a->claim(server, {server}, "holder-a", 1'900, 1'900 + lease);
    ASSERT_TRUE(next) << "the server is free once the result landed";
    EXPECT_EQ(next->id, second.id);
}

TEST_P(JobStoreTest, ACancelledJobKeepsItsServerUntilItsHolderHasHeardTheServer) {
    auto a = openStore();
    auto b = openStore();
    Job running = queued(*a);
    Job waiting = queued(*a);
    auto claimed = a->claim(server, {server}, "holder-a", 0, lease);
    ASSERT_TRUE(claimed);

    // A job nobody has claimed has no holder to wait for, so the cancel ends it at once.
    EXPECT_EQ(b->cancel(waiting.id, 5)->status, JobStatus::Cancelled);
    EXPECT_FALSE(b->input(waiting.id)) << "a cancelled job keeps no input";
    // The status changes at once here too, but the claim stays in place, and that is what blocks
    // the server below.
    EXPECT_EQ(b->cancel(running.id, 5)->status, JobStatus::Cancelled);
    // Gives holder-b a job it could take, so that the refusal that follows is due to the busy
    // server and not to an empty queue.
    Job third = queued(*b);
    EXPECT_FALSE(b->claim(server, {server}, "holder-b", 10, 10 + lease))
        << "the server still works on the cancelled job until the interrupt is answered";
    // Unlike a lost job, a cancelled one still comes back from renew, and its status carries the
    // news to the holder.
    auto heard = a->renew("holder-a", {running.id}, 20 + lease);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].status, JobStatus::Cancelled) << "what tells the holder to interrupt";

    std::string output = "{\"images\":[]}";
    // The holder reports success, but the cancel came first and wins: the output is dropped, and
    // the call still frees the server.
    EXPECT_EQ(a->finish(*claimed, "holder-a", JobStatus::Completed, "", &output, 30),
              Outcome::Cancelled);
    EXPECT_FALSE(a->output(running.id)) << "a cancelled job's pictures are never kept";
    EXPECT_EQ(a->find(running.id)->status, JobStatus::Cancelled);
    // The lease was renewed to 1020, so at 40 the server can only be free because of the finish
    // above.
    auto next = b->claim(server, {server}, "holder-b", 40, 40 + lease);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, third.id) << "the cancelled waiting job never runs";
}

TEST_P(JobStoreTest, ThePerUserLimitHoldsWhenStoresAddAtOnce) {
    constexpr std::size_t limit = 5;
    std::vector<std::unique_ptr<JobStore>> stores;
    for (int i = 0; i < 3; ++i)
        stores.push_back(openStore());
    std::atomic<int> admitted{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> adders;
    // Twelve threads over three stores put four on each, so adds race both inside a store and
    // between stores.
    for (int i = 0; i < 12; ++i)
        adders.emplace_back([&, i] {
            Job job{.id = newJobId(), .uid = "ann", .pool = server, .apiName = "txt2img"};
            Admission result =
                stores[static_cast<std::size_t>(i) % stores.size()]->add(job, "{}", limit);
            (result == Admission::Admitted ? admitted : refused)++;
        });
    for (auto& adder : adders)
        adder.join();
    // With a limit of 5, exactly 5 of the 12 get in and 7 are refused. A count and an insert that
    // were not one step could let more through.
    EXPECT_EQ(admitted.load(), static_cast<int>(limit));
    EXPECT_EQ(refused.load(), 12 - static_cast<int>(limit));
    EXPECT_EQ(stores[0]->unfinished(), limit);

    Job other{.id = newJobId(), .uid = "bob", .pool = server, .apiName = "txt2img"};
    EXPECT_EQ(stores[0]->add(other, "{}", limit), Admission::Admitted) << "the limit is per user";
    Job relay{.id = newJobId(),
              .uid = "bob",
              .route = JobRoute::Relay,
              .clientId = "app-1",
              .server = server,
              .pool = server,
              .apiName = "txt2img"};
    EXPECT_EQ(stores[1]->add(relay, "{}", limit), Admission::Admitted);
    std::optional<Job> known;
    // The same request under a new id of our own: uid and clientId are unchanged, and add has to
    // recognise the job by them. bob has two jobs of five, so the limit plays no part.
    Job again = relay;
    again.id = newJobId();
    EXPECT_EQ(stores[2]->add(again, "{}", limit, &known), Admission::Known);
    ASSERT_TRUE(known);
    EXPECT_EQ(known->id, relay.id) << "an id of the app's is one job, whichever instance has it";
}

// Stores claiming at once for three servers until the queue is empty: every
// job is claimed once, and no server ever runs two at a time.
TEST_P(JobStoreTest, StoresClaimingAtOnceClaimEveryJobOnce) {
    const std::vector<std::string> servers = {"http://s1", "http://s2", "http://s3"};
    // Jobs carry the whole pool as one string, and a claim names the pool together with the one
    // server that is to run the job.
    const std::string pool = "http://s1 http://s2 http://s3";
    std::vector<std::unique_ptr<JobStore>> stores;
    for (int i = 0; i < 3; ++i)
        stores.push_back(openStore());
    std::set<std::string> ids;
    for (int i = 0; i < 30; ++i) {
        // A user for each job, so the limit of 10 per user never refuses one.
        Job job{.id = newJobId(), .uid = numbered("u", i), .pool = pool, .apiName = "txt2img"};
        ASSERT_EQ(stores[0]->add(job, "{}", 10), Admission::Admitted);
        ids.insert(job.id);
    }
    std::mutex mutex;
    // A multiset, because a plain set would hide a job claimed twice.
    std::multiset<std::string> claimed;
    std::map<std::string, int> busy;
    bool overlap = false;
    std::vector<std::thread> holders;
    for (std::size_t h = 0; h < stores.size(); ++h)
        holders.emplace_back([&, h] {
            std::string holder = numbered("holder-", static_cast<long long>(h));
            // A round without a claim does not prove the queue empty, since the other holders may
            // have all three servers busy. A thread stops after 20 such rounds in a row, and one
            // claim resets the count.
            for (int idle = 0; idle < 20;) {
                bool any = false;
                for (const auto& s : servers) {
                    // The time stays at 0 and leases end at 1,000,000, so none lapses and a second
                    // claim of a job would be a real error.
                    auto job = stores[h]->claim(s, {pool}, holder, 0, 1'000'000);
                    if (!job)
                        continue;
                    any = true;
                    {
                        std::lock_guard lock(mutex);
                        claimed.insert(job->id);
                        overlap |= ++busy[s] > 1;
                    }
                    std::this_thread::yield();
                    {
                        // The count has to drop before finish frees the server. The other way
                        // round, another thread could claim it in between and be reported as an
                        // overlap that never was.
                        std::lock_guard lock(mutex);
                        --busy[s];
                    }
                    stores[h]->finish(*job, holder, JobStatus::Completed, "", nullptr, 1);
                }
                idle = any ? 0 : idle + 1;
            }
        });
    for (auto& holder : holders)
        holder.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(claimed.size(), ids.size());
    // The sizes rule out a job claimed twice, and the equal sets rule out one left behind or made
    // up.
    EXPECT_EQ(std::set<std::string>(claimed.begin(), claimed.end()), ids);
}

TEST_P(JobStoreTest, JobsKeptAmongTheDocumentsByAnOlderVersionMoveOver) {
    // As the version before the job tables wrote them.
    auto oldJob = [](const std::string& status, long long seq) {
        // The creation time follows from seq, so the job with seq 7 was created at 107, the value
        // checked after the move.
        return nlohmann::ordered_json{{"uid", "ann"},
                                      {"route", "run_runpod"},
                                      {"client_id", ""},
                                      {"endpoint", "sd"},
                                      {"server", server},
                                      {"api_name", "txt2img"},
                                      {"status", status},
                                      {"seq", seq},
                                      {"created_ms", 100 + seq},
                                      {"started_ms", 0},
                                      {"finished_ms", 0},
                                      {"error", ""}};
    };
    // The old records must be written before openStore(), because opening the store is what moves
    // them. This job is written first though its seq is higher, so writing order cannot pass for
    // queue order.
    documents->set("_generation_jobs", {"waiting", oldJob("IN_QUEUE", 7)});
    documents->set("_generation_inputs", {"waiting", {{"json", "{\"seed\":1}"}}});
    documents->set("_generation_jobs", {"running", oldJob("IN_PROGRESS", 3)});
    documents->set("_generation_inputs", {"running", {{"json", "{\"seed\":2}"}}});
    auto done = oldJob("COMPLETED", 1);
    done["finished_ms"] = 150;
    documents->set("_generation_jobs", {"done", done});
    documents->set("_generation_outputs", {"done", {{"json", "{\"images\":[\"a\"]}"}}});
    documents->set("_generation_remote_jobs", {"remote", {{"uid", "ann"}}});

    auto store = openStore();
    auto running = store->find("running");
    ASSERT_TRUE(running);
    EXPECT_EQ(running->status, JobStatus::InQueue)
        << "what ran when the old version stopped runs again";
    EXPECT_EQ(store->input("running"), "{\"seed\":2}");
    EXPECT_EQ(store->find("waiting")->createdMs, 107);
    EXPECT_EQ(store->output("done"), "{\"images\":[\"a\"]}");
    EXPECT_EQ(store->find("done")->finishedMs, 150);
    // waiting, running and done. The remote record has the same uid but is not counted.
    EXPECT_EQ(store->jobsOf("ann").size(), 3u);
    for (const char* collection : {"_generation_jobs", "_generation_inputs", "_generation_outputs"})
        EXPECT_TRUE(documents->query({.collection = collection}).empty()) << collection;
    EXPECT_TRUE(documents->exists("_generation_remote_jobs", "remote"))
        << "the serverless service's records stay documents";

    // Moved jobs keep their order, and new ones come after them.
    for (const auto& id : {"running", "waiting"})
        store->place(id, server, 1'000'000);
    Job fresh = queued(*store);
    // 7 is the highest seq among the moved jobs, so numbering has to go on from there, or a new
    // job could overtake an old one.
    EXPECT_GT(fresh.seq, 7);
    std::vector<std::string> order;
    // Each job is finished before the next claim, since the server takes one at a time. The loop
    // ends when nothing is left to claim.
    while (auto job = store->claim(server, {server}, "h", 0, lease)) {
        order.push_back(job->id);
        store->finish(*job, "h", JobStatus::Completed, "", nullptr, 1);
    }
    // running has seq 3 and waiting has 7, so they come out in that order, with the fresh job
    // last.
    EXPECT_EQ(order, (std::vector<std::string>{"running", "waiting", fresh.id}));
    // Three moved jobs and the fresh one make 4. A repeated move would raise the count.
    EXPECT_EQ(openStore()->jobsOf("ann").size(), 4u) << "a second start moves nothing twice";
}

// The parameter doubles as the test name's suffix, so a new value may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, JobStoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& store) { return store.param; });

} // namespace
} // namespace tavelo::generation
