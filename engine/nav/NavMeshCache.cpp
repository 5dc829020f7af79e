/*
 * Keeps recently built navigation tiles in one process-wide list behind a mutex, so that building
 * the same input again costs only a copy. BuildTile turns the input into a byte key and looks it
 * up under the lock; on a miss it runs NavMeshBuilder with the lock released, then locks again to
 * store the result. Failed builds are remembered too, by their error text. The list is ordered by
 * use, and Trim drops entries from its tail until the entry count and the byte total both fit.
 */
#include "engine/nav/NavMeshCache.h"

#include <DetourAlloc.h>

#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <string_view>
#include <vector>

namespace engine {
namespace {

// A successful build leaves `error` empty and fills `data`; a failed one is kept as its error
// alone, and a hit on it returns that text without building.
struct Entry {
    std::size_t hash = 0;
    std::string key;
    std::string error;
    std::vector<unsigned char> data;
    int polygonCount = 0;
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
};

struct Cache {
    std::mutex mutex;
    std::size_t capacity = NavMeshCache::DefaultCapacity;
    // Sum of data and key sizes over the entries. Code that adds or removes an entry must adjust
    // it, since Trim relies on it.
    std::size_t bytes = 0;
    // Most recently used first.
    std::list<Entry> entries;
    NavMeshCacheStats stats;

    void Trim() {
        while (entries.size() > capacity || bytes > NavMeshCache::MaxBytes) {
            bytes -= entries.back().data.size() + entries.back().key.size();
            entries.pop_back();
        }
    }
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

class KeyWriter {
public:
    void Bytes(const void* data, std::size_t size) { out.append(static_cast<const char*>(data), size); }
    void Size(std::size_t n) {
        const std::uint64_t v = n;
        Bytes(&v, sizeof v);
    }
    void Float(float f) { Bytes(&f, sizeof f); }
    void Int(int i) { Bytes(&i, sizeof i); }
    void Vec(glm::vec3 v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    // Length first, so "ab"+"c" and "a"+"bc" differ.
    void Text(const std::string& s) {
        Size(s.size());
        Bytes(s.data(), s.size());
    }
    std::string out;
};

}  // namespace

// Each list is preceded by its count, so an item cannot slide from one list into the next and give
// the same bytes. One floor box named "ab" adds 8 bytes of length, 2 of text and 24 for its two
// vectors: 34 after the 8-byte count.
std::string NavMeshCache::Key(const NavBuildInput& input) {
    KeyWriter w;
    w.Size(input.floorBoxes.size());
    for (const NavFloorBox& b : input.floorBoxes) {
        w.Text(b.name);
        w.Vec(b.center);
        w.Vec(b.size);
    }
    w.Size(input.floorMeshes.size());
    for (const NavFloorMesh& m : input.floorMeshes) {
        w.Text(m.name);
        w.Size(m.vertices.size());
        for (glm::vec3 v : m.vertices) w.Vec(v);
        w.Size(m.indices.size());
        w.Bytes(m.indices.data(), m.indices.size() * sizeof(std::uint32_t));
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) w.Float(m.transform[c][r]);
    }
    w.Size(input.obstacleBoxes.size());
    for (const NavObstacleBox& b : input.obstacleBoxes) {
        w.Text(b.name);
        w.Vec(b.center);
        w.Vec(b.size);
        w.Float(b.yawRadians);
    }
    w.Size(input.obstacleCylinders.size());
    for (const NavObstacleCylinder& c : input.obstacleCylinders) {
        w.Text(c.name);
        w.Vec(c.center);
        w.Float(c.radius);
        w.Float(c.height);
    }
    const NavBuildSettings& s = input.settings;
    w.Float(s.cellSize);
    w.Float(s.cellHeight);
    w.Float(s.agentRadius);
    w.Float(s.agentHeight);
    w.Float(s.agentMaxClimb);
    w.Float(s.agentMaxSlopeDegrees);
    w.Float(s.minIslandArea);
    w.Int(s.maxCellsPerSide);
    // A member of a local is not moved implicitly; without std::move the whole key would be
    // copied.
    return std::move(w.out);
}

std::string NavMeshCache::BuildTile(const NavBuildInput& input, NavMeshTile& tile) {
    Cache& cache = TheCache();
    tile = NavMeshTile{};
    std::string key;
    std::size_t hash = 0;
    {
        std::lock_guard lock(cache.mutex);
        if (cache.capacity == 0) return NavMeshBuilder::BuildTile(input, tile);
        key = Key(input);
        hash = std::hash<std::string_view>{}(key);
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
            // The hash rejects other entries cheaply; the full key decides, so a hash collision
            // cannot return another input's tile.
            if (it->hash != hash || it->key != key) continue;
            ++cache.stats.hits;
            cache.entries.splice(cache.entries.begin(), cache.entries, it);
            const Entry& e = cache.entries.front();
            if (!e.error.empty()) return e.error;
            // The caller owns its tile and Detour writes into it, so each hit gets its own
            // allocation and the entry's bytes stay as built.
            auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(e.data.size()), DT_ALLOC_PERM));
            if (!data) return "navigation build: out of memory copying the tile";
            std::memcpy(data, e.data.data(), e.data.size());
            tile.data = data;
            tile.dataSize = static_cast<int>(e.data.size());
            tile.polygonCount = e.polygonCount;
            tile.boundsMin = e.boundsMin;
            tile.boundsMax = e.boundsMax;
            return {};
        }
        ++cache.stats.misses;
    }

    // Built outside the lock: another thread's build of other input need not wait.
    std::string error = NavMeshBuilder::BuildTile(input, tile);
    const std::size_t size = tile.data ? static_cast<std::size_t>(tile.dataSize) : 0;
    // Trim would have to throw out every entry, this one included, to fit it.
    if (size + key.size() > MaxBytes) return error;
    Entry entry;
    entry.hash = hash;
    entry.key = std::move(key);
    entry.error = error;
    // Copied before Detour links the tile, which writes into its bytes.
    if (tile.data) entry.data.assign(tile.data, tile.data + size);
    entry.polygonCount = tile.polygonCount;
    entry.boundsMin = tile.boundsMin;
    entry.boundsMax = tile.boundsMax;

    std::lock_guard lock(cache.mutex);
    // The capacity may have been set to 0 while the build ran unlocked.
    if (cache.capacity == 0) return error;
    // Sizes are read before the move below empties the entry.
    cache.bytes += entry.data.size() + entry.key.size();
    cache.entries.push_front(std::move(entry));
    cache.Trim();
    return error;
}

void NavMeshCache::SetCapacity(std::size_t entries) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.capacity = entries;
    cache.Trim();
}

std::size_t NavMeshCache::Capacity() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    return cache.capacity;
}

// The capacity stays as set. A build that is running meanwhile still stores its entry afterwards.
void NavMeshCache::Clear() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.entries.clear();
    cache.bytes = 0;
    cache.stats = {};
}

NavMeshCacheStats NavMeshCache::Stats() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    return cache.stats;
}

}  // namespace engine
