#include "automerge/codec/columns.h"

#include "automerge/codec/chunk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace automerge::codec {

std::vector<Columns::Entry> Columns::readDirectory(Reader& header, std::span<const ColumnSpec> known,
                                                   bool allowDeflate) {
    std::uint64_t count = header.uleb();
    if (count > header.remaining() / 2)
        throw Error("column count exceeds the chunk");
    std::vector<Entry> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t rawSpec = header.uleb();
        if (rawSpec > 0xffffffffu)
            throw Error("column spec out of range");
        Entry e{ColumnSpec::fromRaw(static_cast<std::uint32_t>(rawSpec)), header.uleb()};
        if (e.spec.deflated() && !allowDeflate)
            throw Error("compressed column in a change chunk");
        if (!out.empty() && out.back().spec.normalized() >= e.spec.normalized())
            throw Error("columns out of order");
        bool isKnown = std::any_of(known.begin(), known.end(),
                                   [&](ColumnSpec k) { return k.raw == e.spec.normalized(); });
        if (!isKnown)
            throw Error("unsupported column " + std::to_string(e.spec.normalized()));
        out.push_back(e);
    }
    return out;
}

void Columns::load(const std::vector<Entry>& directory, Reader& data, std::size_t inflateLimit) {
    columns_.clear();
    for (const Entry& e : directory) {
        ByteView bytes = data.take(e.length);
        if (e.spec.deflated()) {
            inflated_.push_back(inflateRawBuffer(bytes, inflateLimit));
            inflateLimit -= inflated_.back().size;
            bytes = inflated_.back().view();
        }
        columns_.emplace_back(e.spec.normalized(), bytes);
    }
}

ByteView Columns::get(ColumnSpec spec) const {
    for (const auto& [s, data] : columns_)
        if (s == spec.raw)
            return data;
    return {};
}

void ColumnWriter::add(ColumnSpec spec, Bytes data) {
    if (data.empty())
        return;
    auto pos = std::find_if(columns_.begin(), columns_.end(),
                            [&](const auto& c) { return c.first.normalized() > spec.normalized(); });
    columns_.emplace(pos, spec, std::move(data));
}

namespace {

// Threads that stay for the life of the process and compress large columns of any save: a
// save used to start a thread per large column, which cost more than small columns take to
// compress. Jobs are run in order; the caller waits for its own.
class DeflatePool {
public:
    static DeflatePool& instance() {
        // Never destroyed: its threads wait on it until the process ends.
        static DeflatePool* pool = new DeflatePool;
        return *pool;
    }

    // Compresses every job's column in place; runs some of them on the calling thread.
    void run(std::vector<Bytes*>& jobs) {
        if (jobs.empty())
            return;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::exception_ptr failure;
        std::mutex failureMutex;
        auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();) {
                try {
                    *jobs[i] = deflateRaw(*jobs[i]);
                } catch (...) {
                    std::lock_guard lock(failureMutex);
                    failure = std::current_exception();
                }
                done.fetch_add(1);
            }
        };
        std::size_t helpers = std::min(jobs.size() - 1, threads_.size());
        {
            std::lock_guard lock(mutex_);
            for (std::size_t h = 0; h < helpers; ++h)
                queue_.push_back(work);
        }
        wake_.notify_all();
        work();
        // Helpers that have not started yet find nothing left and return at once.
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return done.load() == jobs.size() && running_ == 0 && queue_.empty(); });
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    DeflatePool() {
        unsigned n = std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1);
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] { loop(); });
        for (auto& t : threads_)
            t.detach(); // the pool lives until the process ends
    }

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            std::function<void()> job = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
            lock.unlock();
            job();
            lock.lock();
            --running_;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::function<void()>> queue_;
    std::size_t running_ = 0;
    std::vector<std::thread> threads_;
};

// Columns from this size on are worth handing to another thread.
constexpr std::size_t kParallelFrom = 32 * 1024;

} // namespace

void ColumnWriter::compress(std::size_t threshold) {
    ColumnWriter none;
    compress(*this, none, threshold);
}

void ColumnWriter::compress(ColumnWriter& a, ColumnWriter& b, std::size_t threshold) {
    if (threshold == 0)
        return;
    std::vector<Bytes*> large;
    for (ColumnWriter* w : {&a, &b}) {
        for (auto& [spec, data] : w->columns_) {
            if (data.size() < threshold)
                continue;
            if (data.size() >= kParallelFrom)
                large.push_back(&data);
            else
                data = deflateRaw(data);
            spec.raw |= ColumnSpec::kDeflate;
        }
    }
    if (large.size() == 1)
        *large.front() = deflateRaw(*large.front());
    else
        DeflatePool::instance().run(large);
}

std::size_t ColumnWriter::dataSize() const {
    std::size_t n = 0;
    for (const auto& c : columns_)
        n += c.second.size();
    return n;
}

void ColumnWriter::writeDirectory(Bytes& out) const {
    writeUleb(out, columns_.size());
    for (const auto& [spec, data] : columns_) {
        writeUleb(out, spec.raw);
        writeUleb(out, data.size());
    }
}

void ColumnWriter::writeData(Bytes& out) const {
    for (const auto& [spec, data] : columns_)
        append(out, data);
}

} // namespace automerge::codec
