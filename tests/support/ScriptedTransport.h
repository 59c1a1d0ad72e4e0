#pragma once
// A Transport that answers each written frame from a script: whole or split answers, silence,
// an answer that comes only during the next try, or a broken port. Time passes on a fake clock:
// a read with nothing to deliver moves it to the read's deadline and times out at once.

#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"
#include "core/protocol/Transport.h"

#include "FakeLinkTime.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace ultrik2::test {

using Frame = std::vector<std::uint8_t>;

struct Reply {
    enum class Kind { Deliver, Silent, Late, Fail } kind = Kind::Silent;
    std::vector<Frame> chunks; // one per read
};

using Step = std::function<Reply(const Frame& request)>;

// A response to `request` (its sequence byte and command echoed) with the status and the bytes from 7.
inline Frame responseTo(const Frame& request, std::uint8_t status, const Frame& payload)
{
    const FrameHeader asked = decodeFrameHeader(request).value_or(FrameHeader{});
    return frame::makeResponse(asked.sequence, asked.command, status, payload);
}

// Answer echoing the request's sequence byte and command.
inline Step answer(std::uint8_t status, Frame payload = {})
{
    return [=](const Frame& req) { return Reply{Reply::Kind::Deliver, {responseTo(req, status, payload)}}; };
}

// An answer built from the request, then changed by `edit`.
inline Step answerEdited(std::uint8_t status, Frame payload, std::function<void(Frame&, const Frame& req)> edit)
{
    return [=](const Frame& req) {
        Frame f = responseTo(req, status, payload);
        edit(f, req);
        return Reply{Reply::Kind::Deliver, {f}};
    };
}

inline Step raw(Frame bytes)
{
    return [=](const Frame&) { return Reply{Reply::Kind::Deliver, {bytes}}; };
}

inline Step silent()
{
    return [](const Frame&) { return Reply{Reply::Kind::Silent, {}}; };
}

inline Step failing()
{
    return [](const Frame&) { return Reply{Reply::Kind::Fail, {}}; };
}

// The answer of `step` arrives too late for this try and is read during the next one.
inline Step late(Step step)
{
    return [=](const Frame& req) {
        Reply r = step(req);
        r.kind = Reply::Kind::Late;
        return r;
    };
}

// The answer of `step` cut into pieces of the given sizes (the rest in a last piece).
inline Step split(Step step, std::vector<std::size_t> sizes)
{
    return [=](const Frame& req) {
        Reply r = step(req);
        Frame all;
        for (const Frame& c : r.chunks)
            all.insert(all.end(), c.begin(), c.end());
        r.chunks.clear();
        std::size_t at = 0;
        for (std::size_t n : sizes) {
            n = std::min(n, all.size() - at);
            r.chunks.emplace_back(all.begin() + at, all.begin() + at + n);
            at += n;
        }
        if (at < all.size())
            r.chunks.emplace_back(all.begin() + at, all.end());
        return r;
    };
}

class ScriptedTransport : public Transport {
public:
    std::deque<Step> script; // one step per written frame; silence when it runs out
    Step fallback;           // used when the script is empty (silence if unset)
    bool openSucceeds = true;
    bool writeSucceeds = true;

    FakeLinkTime clock;
    std::vector<Frame> written;
    std::vector<Deadline> writeTimes;    // on `clock`
    std::vector<Deadline> readDeadlines; // the deadline of every read asked for
    std::vector<QString> opened;
    int closes = 0;
    int clears = 0;

    bool open(const QString& name) override
    {
        std::lock_guard lock(mutex_);
        if (!openSucceeds)
            return false;
        opened.push_back(name);
        name_ = name;
        open_ = true;
        return true;
    }
    void close() override
    {
        std::lock_guard lock(mutex_);
        if (open_)
            ++closes;
        open_ = false;
    }
    bool isOpen() const override
    {
        std::lock_guard lock(mutex_);
        return open_;
    }
    QString portName() const override { return name_; }

    bool write(Bytes data) override
    {
        std::lock_guard lock(mutex_);
        if (!open_ || !writeSucceeds)
            return false;
        Frame request(data.begin(), data.end());
        written.push_back(request);
        writeTimes.push_back(clock.now());
        Step step = fallback ? fallback : silent();
        if (!script.empty()) {
            step = script.front();
            script.pop_front();
        }
        Reply r = step(request);
        failNext_ = r.kind == Reply::Kind::Fail;
        if (r.kind == Reply::Kind::Deliver)
            pending_.insert(pending_.end(), r.chunks.begin(), r.chunks.end());
        if (r.kind == Reply::Kind::Late)
            late_ = r.chunks;
        return true;
    }

    ReadResult read(MutableBytes into, Deadline deadline) override
    {
        std::lock_guard lock(mutex_);
        readDeadlines.push_back(deadline);
        if (failNext_)
            return {ReadStatus::Failed, 0};
        if (pending_.empty()) {
            clock.advanceTo(deadline);
            return {ReadStatus::TimedOut, 0};
        }
        Frame& chunk = pending_.front();
        const std::size_t n = std::min(chunk.size(), into.size());
        std::copy_n(chunk.begin(), n, into.begin());
        chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        if (chunk.empty())
            pending_.pop_front();
        return {ReadStatus::Data, n};
    }

    void clearInput() override
    {
        std::lock_guard lock(mutex_);
        ++clears;
        pending_.clear();
        // A late answer lands after the input of the next try was cleared.
        pending_.insert(pending_.end(), late_.begin(), late_.end());
        late_.clear();
    }

private:
    mutable std::mutex mutex_;
    bool open_ = false;
    bool failNext_ = false;
    QString name_;
    std::deque<Frame> pending_;
    std::vector<Frame> late_;
};

} // namespace ultrik2::test
