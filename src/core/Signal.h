#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quavero {

// One observer's hold on a signal; the observer is dropped when this goes out of scope or on
// disconnect(). Safe to outlive the signal.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> drop) : drop_(std::move(drop)) {}
    Connection(Connection&& other) noexcept : drop_(std::exchange(other.drop_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            drop_ = std::exchange(other.drop_, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    void disconnect() {
        if (auto drop = std::exchange(drop_, nullptr)) drop();
    }
    bool connected() const { return static_cast<bool>(drop_); }

private:
    std::function<void()> drop_;
};

// An event that any number of observers follow. They are called by their order, lowest first,
// and those of the same order as they connected; the order is the observer's own statement of
// whom it must follow, so the sequence never depends on who happened to connect first. An
// observer may connect or disconnect others, or itself, while the event is delivered: one
// dropped meanwhile is not called any more, one added meanwhile waits for the next event.
template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(Slot slot, int order = 0) {
        auto entry = std::make_shared<Entry>(Entry{std::move(slot), order, true});
        const auto after = std::upper_bound(
                slots_->begin(), slots_->end(), order,
                [](int o, const std::shared_ptr<Entry>& e) { return o < e->order; });
        slots_->insert(after, entry);
        std::weak_ptr<List> list = slots_;
        std::weak_ptr<Entry> weak = entry;
        return Connection([list, weak] {
            const auto e = weak.lock();
            if (!e) return;
            e->live = false;
            if (const auto l = list.lock()) std::erase(*l, e);
        });
    }

    void notify(Args... args) const {
        if (slots_->empty()) return;
        const List now = *slots_;
        for (const auto& e : now)
            if (e->live) e->slot(args...);
    }

    bool empty() const { return slots_->empty(); }

private:
    struct Entry {
        Slot slot;
        int order;
        bool live;
    };
    using List = std::vector<std::shared_ptr<Entry>>;
    std::shared_ptr<List> slots_ = std::make_shared<List>();
};

}  // namespace quavero
