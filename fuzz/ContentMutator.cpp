// fuzz_content's mutator. Byte changes mostly break the JSON, so most inputs
// would stop at the parser; two times in three this one parses the input and
// changes its structure instead: numbers and strings at the edges of their
// types, subtrees copied over others or into lists, keys renamed to the names
// the loader knows, registered components added with a field of theirs. The
// rest goes to libFuzzer's own byte mutations, which keep the parser covered.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/ComponentRegistry.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using engine::Json;
using Random = std::minstd_rand;

const char* const kObjectKeys[] = {"name",     "id",         "tag",      "active",   "position", "rotation", "scale",
                                   "visual",   "components", "children", "template", "override", "params",   "edit"};

Json EdgeValue(Random& rng) {
    switch (rng() % 28) {
        case 0: return 0;
        case 1: return -1;
        case 2: return 1e39;
        case 3: return -3.5e38;
        case 4: return 2147483648.0;
        case 5: return std::int64_t{-2147483649};
        case 6: return std::uint64_t{18446744073709551615u};
        case 7: return std::int64_t{-9223372036854775807 - 1};
        case 8: return 1e-45;
        case 9: return 100000;
        case 10: return "";
        case 11: return "#";
        case 12: return "../x";
        case 13: return true;
        case 14: return nullptr;
        case 15: return Json::array();
        case 16: return Json::object();
        case 17: return Json::array({0, 0, 0});
        case 18: return Json::array({1e30, -1e30, 1e30});
        case 19: return std::string(300, 'x');
        case 20: return 0.5;
        // What a designer's typing makes of counts and prices.
        case 21: return 2000000000;
        case 22: return 1000000;
        case 23: return -500;
        // Parameter expressions that cannot be worked out.
        case 24: return "=1/0";
        case 25: return "=look.nothing";
        case 26: return "=(1";
        default: return static_cast<std::int64_t>(rng() % 64) - 8;
    }
}

struct Node {
    Json* value;
    Json* parent;  // null for the root
};

void Collect(Json& root, std::vector<Node>& out) {
    std::vector<Node> stack{{&root, nullptr}};
    while (!stack.empty() && out.size() < 100000) {
        Node n = stack.back();
        stack.pop_back();
        out.push_back(n);
        if (n.value->is_structured())
            for (Json& child : *n.value) stack.push_back({&child, n.value});
    }
}

const engine::ComponentType* RandomType(Random& rng) {
    static const std::vector<std::string> names = engine::ComponentRegistry::Global().Names();
    if (names.empty()) return nullptr;
    return engine::ComponentRegistry::Global().Find(names[rng() % names.size()]);
}

std::string RandomFieldOf(const engine::ComponentType& type, Random& rng) {
    std::vector<const engine::FieldInfo*> fields;
    for (const engine::ComponentType* t = &type; t; t = t->base)
        for (const engine::FieldInfo& f : t->fields) fields.push_back(&f);
    return fields.empty() ? std::string("type") : fields[rng() % fields.size()]->name;
}

// parent[key] as an object, made one when it is missing or anything else (indexing
// a string or a list by a key throws, and the mutator must not).
Json& ObjectAt(Json& parent, const std::string& key) {
    Json& v = parent[key];
    if (!v.is_object()) v = Json::object();
    return v;
}

// One structural change; false when it found nothing to change.
bool Mutate(Json& root, Random& rng) {
    std::vector<Node> nodes;
    Collect(root, nodes);
    Node target = nodes[rng() % nodes.size()];
    const Json& donor = *nodes[rng() % nodes.size()].value;
    switch (rng() % 10) {
        case 0:  // a value at the edge of its type
            if (target.parent == nullptr) return false;
            *target.value = EdgeValue(rng);
            return true;
        case 1:  // another part of the file in its place
            *target.value = Json(donor);  // copied first: the donor may lie inside the target
            return true;
        case 2:  // a copy into a list
            if (!target.value->is_array()) return false;
            target.value->insert(target.value->begin() + static_cast<std::ptrdiff_t>(rng() % (target.value->size() + 1)),
                                 Json(donor));
            return true;
        case 3: {  // a key or element gone
            Json& v = *target.value;
            if (v.empty() || !v.is_structured()) return false;
            std::size_t at = rng() % v.size();
            if (v.is_array()) {
                v.erase(at);
            } else {
                auto it = v.begin();
                std::advance(it, static_cast<std::ptrdiff_t>(at));
                v.erase(it.key());
            }
            return true;
        }
        case 4: {  // a key the loader knows, with a value from the file
            if (!target.value->is_object()) return false;
            std::string key = kObjectKeys[rng() % std::size(kObjectKeys)];
            if (rng() % 2)
                if (const engine::ComponentType* t = RandomType(rng)) key = RandomFieldOf(*t, rng);
            (*target.value)[key] = rng() % 2 ? Json(donor) : EdgeValue(rng);
            return true;
        }
        case 5: {  // a registered component with one of its fields
            if (!target.value->is_object()) return false;
            const engine::ComponentType* t = RandomType(rng);
            if (!t) return false;
            Json component{{"type", t->name}};
            std::string field = RandomFieldOf(*t, rng);
            if (field != "type") component[field] = rng() % 2 ? Json(donor) : EdgeValue(rng);
            Json& list = (*target.value)["components"];
            if (!list.is_array()) list = Json::array();
            list.push_back(std::move(component));
            return true;
        }
        case 6: {  // the same component type overridden on a template instance
            if (!target.value->is_object() || !target.value->contains("components")) return false;
            const Json& list = (*target.value)["components"];
            if (!list.is_array() || list.empty()) return false;
            const Json& component = list[rng() % list.size()];
            if (!component.is_object() || !component.contains("type") || !component["type"].is_string()) return false;
            Json fields = component;
            fields.erase("type");
            ObjectAt(*target.value, "override")[component["type"].get<std::string>()] = std::move(fields);
            if (!target.value->contains("template")) (*target.value)["template"] = "Others/waiting";
            return true;
        }
        case 8: {  // a bounded field (a count, price, cap, interval) just past its range, or far past it
            if (!target.value->is_object()) return false;
            static const auto bounded = engine::FieldRanges::Global().Entries();
            if (bounded.empty()) return false;
            const auto& [type, field, range] = bounded[rng() % bounded.size()];
            const double values[] = {range.min - 1, range.max + 1, 2000000000.0, -1.0, 0.0, range.max * 1000.0};
            Json value = values[rng() % std::size(values)];
            if (rng() % 3 == 0) value = Json::array({value});
            if (rng() % 2) {
                Json& list = (*target.value)["components"];
                if (!list.is_array()) list = Json::array();
                list.push_back(Json{{"type", type}, {field, value}});
            } else {
                ObjectAt(ObjectAt(*target.value, "override"), type)[field] = value;
            }
            return true;
        }
        case 9: {  // an edit or a parameter of a template instance
            if (!target.value->is_object() || !target.value->contains("template")) return false;
            // Whatever is taken from the donor is taken first: ObjectAt may replace the donor.
            if (rng() % 2) {
                Json value = rng() % 2 ? Json(donor) : EdgeValue(rng);
                ObjectAt(*target.value, "params")[rng() % 2 ? "straight" : "look"] = std::move(value);
            } else {
                std::string path = donor.is_string() ? donor.get<std::string>() : "GameRoot";
                ObjectAt(*target.value, "edit")[path] = Json{{"position", EdgeValue(rng)}};
            }
            return true;
        }
        default: {  // nested deeper
            if (target.parent == nullptr) return false;
            Json inner = std::move(*target.value);
            *target.value = rng() % 2 ? Json::array({std::move(inner)}) : Json{{"children", Json::array({std::move(inner)})}};
            return true;
        }
    }
}

// The last structural result, as text and as the tree it was written from. libFuzzer
// mutates a unit several times over, each time starting from the previous result: when
// the bytes are those, the tree is taken instead of parsed again (parsing the text gives
// the same tree: its numbers are finite and its object keys sorted and unique).
struct LastResult {
    std::string text;
    Json root;
};

LastResult& Last() {
    static LastResult last;
    return last;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    Random rng(seed);
    if (rng() % 3 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    LastResult& last = Last();
    Json root;
    if (size == last.text.size() && std::memcmp(data, last.text.data(), size) == 0)
        root = std::move(last.root);
    else
        root = Json::parse(data, data + size, nullptr, false);
    last.text.clear();
    if (root.is_discarded()) return LLVMFuzzerMutate(data, size, maxSize);
    bool changed = false;
    // A throw here would abort the run and blame the empty input (libFuzzer saves no
    // unit while mutating); the Json calls above are written not to throw, this is the net.
    try {
        for (int tries = 0; tries < 8 && !changed; ++tries) changed = Mutate(root, rng);
    } catch (const Json::exception&) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    if (!changed) return LLVMFuzzerMutate(data, size, maxSize);
    std::string text;
    try {
        text = root.dump();
    } catch (const Json::exception&) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, text.data(), text.size());
    last.text = std::move(text);
    last.root = std::move(root);
    return last.text.size();
}
