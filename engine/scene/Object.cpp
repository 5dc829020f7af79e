/*
 * Hands out and retires the slot-and-generation ids behind weak references. The constructor claims
 * a slot, reusing the one freed last, and the destructor clears it and raises its generation.
 * Resolve compares the generation in an id with the slot's, so an id kept past its object's end
 * stops matching.
 */
#include "engine/scene/Object.h"

namespace engine {
namespace {

struct Slot {
    Object* target = nullptr;
    std::uint32_t generation = 1;
};

// One table for the whole process: the game runs on one thread.
struct IdTable {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::size_t live = 0;
};

IdTable& Table() {
    static IdTable table;
    return table;
}

}  // namespace

Object::Object() {
    IdTable& table = Table();
    std::uint32_t index;
    if (!table.freeSlots.empty()) {
        index = table.freeSlots.back();
        table.freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(table.slots.size());
        table.slots.push_back({});
    }
    Slot& slot = table.slots[index];
    slot.target = this;
    id = {index, slot.generation};
    ++table.live;
}

Object::~Object() {
    IdTable& table = Table();
    Slot& slot = table.slots[id.index];
    slot.target = nullptr;
    // Skip generation 0 on wrap-around: it means null.
    if (++slot.generation == 0) slot.generation = 1;
    // For slot 3 at generation 1, the slot is now at 2: a kept id {3, 1} no longer matches, and
    // the next object here becomes {3, 2}.
    table.freeSlots.push_back(id.index);
    --table.live;
}

Object* Object::Resolve(ObjectId id) {
    if (!id.IsValid()) return nullptr;
    const IdTable& table = Table();
    if (id.index >= table.slots.size()) return nullptr;
    const Slot& slot = table.slots[id.index];
    return slot.generation == id.generation ? slot.target : nullptr;
}

std::size_t Object::LiveCount() { return Table().live; }

}  // namespace engine
