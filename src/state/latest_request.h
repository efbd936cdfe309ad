#pragma once

// LatestRequest: "the latest request wins" for one kind of request (the browse list, the
// selected title, a person page...). Each request takes a ticket; a newer ticket, or
// supersede(), makes every older one stale, so a slow answer to an old request is dropped
// instead of overwriting a newer one. Main loop only; the owner outlives its tickets.

namespace zuno {

class LatestRequest {
public:
    class Ticket {
    public:
        // Still the newest request of its owner.
        bool current() const noexcept { return owner_ && owner_->generation_ == generation_; }

    private:
        friend class LatestRequest;
        Ticket(const LatestRequest* owner, unsigned long long generation) noexcept
            : owner_(owner), generation_(generation) {}

        const LatestRequest* owner_ = nullptr;
        unsigned long long generation_ = 0;
    };

    LatestRequest() = default;
    LatestRequest(const LatestRequest&) = delete;
    LatestRequest& operator=(const LatestRequest&) = delete;

    Ticket next() noexcept { return Ticket(this, ++generation_); }
    // No request of this kind is wanted any more.
    void supersede() noexcept { ++generation_; }

private:
    unsigned long long generation_ = 0;
};

}  // namespace zuno
