#pragma once

// Matching on several threads, with the output of one.

#include "Failures.h"
#include "Lines.h"
#include "MatchWriter.h"
#include "Matching.h"
#include "Plan.h"
#include "Output.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace typonaut::cli {

// Where ReadLineBlocks hands the lines it reads, in blocks.
class LineBlocks
{
public:
    // Whole lines, each with its line break, that follow those added
    // before.
    virtual void add(std::string lines) = 0;
    // Hands on the blocks done so far, in order; whether any are left.
    virtual bool writeReady() = 0;
    // Hands on all that was added.
    virtual void finishBlocks() = 0;
    // The lines of all that was handed on.
    virtual std::size_t linesWritten() const = 0;

protected:
    ~LineBlocks() = default;
};

// Names matched by several threads, a batch each, and what they give
// written in the order the names came: byte for byte what one thread
// writes. The batches in hand are bounded, so memory does not grow with
// the names.
class ParallelMatch final : public LineBlocks
{
public:
    ParallelMatch(const typonaut::Plan &plan, const typonaut::Matching &matching, StdoutBuffer &out, Failures &fail)
        : plan_(plan), matching_(matching), out_(out), fail_(fail)
    {
        // One now, the others as batches wait for them: a short input is
        // not held up by a thread for each core.
        startWorker();
    }
    ~ParallelMatch()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workReady_.notify_all();
        for (std::thread &worker : workers_)
            worker.join();
    }

    // False when no thread could be started.
    bool running() const { return !workers_.empty(); }
    // The threads started so far.
    std::size_t started() const { return workers_.size(); }

    // The workers split and count the lines.
    void add(std::string lines) override
    {
        auto batch = std::make_unique<Batch>();
        batch->lines = std::move(lines);
        send(std::move(batch));
    }

    // Writes the batches done so far, in order; whether any are left.
    bool writeReady() override
    {
        std::unique_lock lock(mutex_);
        writeDone(lock);
        return !inHand_.empty();
    }

    // The lines of all that was added, once it is written.
    std::size_t linesWritten() const override { return nextNumber_ - 1; }
    void finishBlocks() override { finish(); }

    // Writes all that was added; returns the names or records counted so
    // far.
    std::size_t finish()
    {
        std::unique_lock lock(mutex_);
        while (!inHand_.empty()) {
            batchDone_.wait(lock, [&] { return inHand_.front()->done; });
            writeDone(lock);
        }
        return records_;
    }

private:
    struct Batch {
        std::string lines;
        std::size_t count = 0; // of the lines
        bool taken = false, done = false;
        // What the names give, and the places in it where a name that was
        // not text is reported, with its line among the batch's.
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> notText;
        std::size_t records = 0;
        std::exception_ptr failed; // memory that ran out, thrown again here
    };

    void send(std::unique_ptr<Batch> batch)
    {
        std::unique_lock lock(mutex_);
        inHand_.push_back(std::move(batch));
        // A batch that no waiting worker will take gets one of its own.
        if (++untaken_ > waiting_ && workers_.size() < plan_.jobs)
            startWorker();
        workReady_.notify_one();
        writeDone(lock);
        // Each worker busy and as many batches again waiting.
        while (inHand_.size() > 2 * workers_.size()) {
            batchDone_.wait(lock, [&] { return inHand_.front()->done; });
            writeDone(lock);
        }
    }

    // Writes the batches at the front that are done, without the lock.
    void writeDone(std::unique_lock<std::mutex> &lock)
    {
        while (!inHand_.empty() && inHand_.front()->done) {
            std::unique_ptr<Batch> batch = std::move(inHand_.front());
            inHand_.pop_front();
            lock.unlock();
            write(*batch);
            lock.lock();
        }
    }

    void write(const Batch &batch)
    {
        if (batch.failed)
            std::rethrow_exception(batch.failed);
        records_ += batch.records;
        std::size_t at = 0;
        for (const auto &[place, line] : batch.notText) {
            out_.put(std::string_view(batch.text).substr(at, place - at));
            fail_("line " + std::to_string(nextNumber_ + line), NotUtf8(plan_));
            at = place;
        }
        out_.put(std::string_view(batch.text).substr(at));
        nextNumber_ += batch.count;
    }

    // As many as the system lets us start (a limit on the address space
    // allows few stacks): those started go on alone.
    void startWorker()
    {
        if (refused_)
            return;
        ++waiting_;
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            --waiting_;
            refused_ = true;
        }
    }

    void work()
    {
        typonaut::Matching::Scratch scratch;
        MatchWriter writer(plan_, matching_);
        typonaut::NameMatches found;
        std::vector<std::string_view> names;
        std::vector<std::size_t> lines; // of the names, among the batch's
        std::unique_lock lock(mutex_);
        for (;;) {
            Batch *batch = nullptr;
            workReady_.wait(lock, [&] {
                for (const auto &waiting : inHand_) {
                    if (!waiting->taken)
                        return (batch = waiting.get()) != nullptr;
                }
                return stopping_;
            });
            if (!batch)
                return;
            batch->taken = true;
            --untaken_;
            --waiting_;
            lock.unlock();
            try {
                std::string_view rest = batch->lines;
                while (!rest.empty()) {
                    names.clear();
                    lines.clear();
                    for (; !rest.empty() && names.size() < MatchedAtOnce; ++batch->count) {
                        const std::size_t end = rest.find('\n');
                        const std::string_view name = typonaut::WithoutLineEnd(rest.substr(0, end));
                        rest.remove_prefix(end + 1);
                        if (name.empty())
                            continue;
                        names.push_back(name);
                        lines.push_back(batch->count);
                    }
                    found.clear();
                    matching_.matchBatch(names, scratch, found);
                    std::span<const typonaut::NameMatches::Match> matches = found.matches;
                    auto notText = found.notText.begin();
                    for (std::size_t i = 0; i < names.size(); ++i) {
                        if (notText != found.notText.end() && *notText == i) {
                            batch->notText.emplace_back(batch->text.size(), lines[i]);
                            ++notText;
                            continue;
                        }
                        std::size_t own = 0;
                        while (own < matches.size() && matches[own].name == i)
                            ++own;
                        batch->records += writer.append(batch->text, names[i], found, matches.first(own));
                        matches = matches.subspan(own);
                    }
                }
            } catch (...) {
                batch->failed = std::current_exception();
            }
            lock.lock();
            batch->done = true;
            ++waiting_;
            batchDone_.notify_all();
        }
    }

    // Names matched at once, their look-ups overlapping.
    static constexpr std::size_t MatchedAtOnce = 64;

    const typonaut::Plan &plan_;
    const typonaut::Matching &matching_;
    StdoutBuffer &out_;
    Failures &fail_;
    std::size_t records_ = 0;
    std::size_t nextNumber_ = 1; // of the first line not yet written
    std::mutex mutex_;
    std::condition_variable workReady_, batchDone_;
    std::deque<std::unique_ptr<Batch>> inHand_; // in input order
    bool stopping_ = false;
    std::size_t untaken_ = 0, waiting_ = 0; // batches, and workers free for one
    bool refused_ = false;                  // a thread could not be started
    std::vector<std::thread> workers_;
};

// Reads `fd` for `blocks` in blocks of whole lines, as ForEachLine reads
// lines (the same line numbers, the same end for a line that is too long
// or a read that fails, a byte order mark at the start left out), without handling each line: the workers split
// them. What was read is handed on before a read that would wait.
LinesEnd ReadLineBlocks(int fd, LineBlocks &blocks, StdoutBuffer &out);

} // namespace typonaut::cli
