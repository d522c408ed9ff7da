#pragma once

// Where the local job service keeps its jobs, so that they survive a
// restart: three internal collections of the document store (their names
// start with '_', which the document routes never reach). A job's small
// record is apart from its input and its result, which may be megabytes
// and are read only when a worker starts the job or a poll finds it done.

#include "Job.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelo::documents {
class DocumentStore;
}

namespace tavelo::generation {

class JobStore {
public:
    explicit JobStore(documents::DocumentStore& store);

    // The input first, so a stored record always has its input.
    void addQueued(const Job& job, const std::string& inputJson);
    void saveState(const Job& job);
    // Final states: the input goes, a result (COMPLETED only) is kept, and
    // any other final state leaves none.
    void saveFinished(const Job& job, const std::string* outputJson = nullptr);
    void remove(const std::string& id);

    std::optional<std::string> input(const std::string& id);
    std::optional<std::string> output(const std::string& id);
    std::vector<Job> loadAll();

private:
    documents::DocumentStore& store_;
};

} // namespace tavelo::generation
