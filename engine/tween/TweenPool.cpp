#include "engine/tween/TweenPool.h"

#include <utility>

namespace engine {

std::uint32_t TweenPool::Allocate() {
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(records.size());
        records.emplace_back();
        // Room for a sequence's entries, so that a slot first used as a sequence in play
        // does not allocate then (the list keeps its memory from use to use).
        records.back().children.reserve(4);
        // Releasing must never allocate: room for every slot on the free list.
        freeSlots.reserve(records.size());
    }
    TweenRecord& r = records[index];
    // Fresh values, but keep the generation and the entry list's capacity.
    const std::uint32_t generation = r.generation;
    std::vector<TweenId> children = std::move(r.children);
    r = TweenRecord{};
    r.generation = generation;
    r.children = std::move(children);
    r.children.clear();
    r.state = TweenState::Playing;
    return index;
}

TweenRecord* TweenPool::Find(TweenId id) {
    if (!id.IsValid() || id.index >= records.size()) return nullptr;
    TweenRecord& r = records[id.index];
    return r.state == TweenState::Playing && r.generation == id.generation ? &r : nullptr;
}

void TweenPool::MarkEnded(TweenRecord& record) {
    record.state = TweenState::Ended;
    // Skip generation 0 on wrap-around: it means none.
    if (++record.generation == 0) record.generation = 1;
}

void TweenPool::Release(std::uint32_t index) {
    TweenRecord& r = records[index];
    if (r.state != TweenState::Ended) return;
    r.onComplete = nullptr;
    r.onUpdate = nullptr;
    r.setter = nullptr;
    r.children.clear();
    r.target.Reset();
    r.link.Reset();
    r.owner.Reset();
    r.system = nullptr;
    r.state = TweenState::Free;
    freeSlots.push_back(index);
}

TweenPool& Pool() {
    static TweenPool pool;
    return pool;
}

}  // namespace engine
