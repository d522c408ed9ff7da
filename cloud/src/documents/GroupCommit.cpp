/*
 * Groups the writes of concurrent callers by letting one caller at a time do the database work.
 * run queues the caller's write, then either waits or takes the queue to commit, which provides
 * the connection, and commitOn, which runs the transaction. The mutex is released during that
 * work; committing_ then keeps other callers off writer_.
 */
#include "GroupCommit.h"

namespace tavelo::documents {

GroupCommit::GroupCommit(std::string beginWrite, Opener open)
    : beginWrite_(std::move(beginWrite))
    , open_(std::move(open)) {}

void GroupCommit::run(const Write& write) {
    Pending mine{&write};
    std::unique_lock lock(mutex_);
    waiting_.push_back(&mine);
    // The queue points at mine on this stack, so run must not leave before done is set. A woken
    // caller whose write is not done is still queued and may lead the next group.
    while (!mine.done) {
        if (committing_) {
            committed_.wait(lock);
            continue;
        }
        // Nobody commits: this caller takes every waiting write, its own among them.
        std::vector<Pending*> group;
        group.swap(waiting_);
        committing_ = true;
        lock.unlock();
        commit(group);
        lock.lock();
        for (Pending* pending : group)
            pending->done = true;
        committing_ = false;
        committed_.notify_all();
    }
    lock.unlock();
    if (mine.error)
        std::rethrow_exception(mine.error);
}

void GroupCommit::commit(const std::vector<Pending*>& group) {
    try {
        if (!writer_ || !writer_->healthy())
            writer_ = open_();
    } catch (...) {
        writer_.reset();
        for (Pending* pending : group)
            pending->error = std::current_exception();
        return;
    }
    commitOn(*writer_, group);
}

void GroupCommit::commitOn(SqlConnection& connection, const std::vector<Pending*>& group) {
    auto failAll = [&](std::exception_ptr error) {
        connection.rollback();
        for (Pending* pending : group)
            pending->error = error;
    };
    try {
        connection.execute(beginWrite_);
    } catch (...) {
        failAll(std::current_exception());
        return;
    }
    for (Pending* pending : group) {
        try {
            connection.execute("SAVEPOINT one_write");
        } catch (...) {
            failAll(std::current_exception());
            return;
        }
        try {
            (*pending->write)(connection);
            connection.execute("RELEASE one_write");
        } catch (...) {
            pending->error = std::current_exception();
            try {
                // ROLLBACK TO undoes this write but keeps the savepoint, hence the RELEASE. If the
                // second of three writes throws, the first and third can still commit.
                connection.execute("ROLLBACK TO one_write");
                connection.execute("RELEASE one_write");
            } catch (...) {
                failAll(pending->error);
                return;
            }
        }
    }
    try {
        connection.execute("COMMIT");
    } catch (...) {
        const auto error = std::current_exception();
        connection.rollback();
        // A write that had already failed keeps its own error.
        for (Pending* pending : group)
            if (!pending->error)
                pending->error = error;
    }
}

} // namespace tavelo::documents
