/*
 * Serves parsed JSON from a process-wide, least-recently-used cache keyed by the text itself. Read
 * loads the bytes and passes them to ReadText; that and TryReadText go through Through, which
 * returns a kept parse or runs the parser it was given and keeps the result if it fits. One mutex
 * guards the list, index, byte total, capacity and counters. Callers share ownership of a parse,
 * so one they still hold outlives its eviction.
 */
#include "engine/scene/ContentFileCache.h"

#include <algorithm>
#include <cstdio>
#include <list>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace engine {
namespace {

struct Entry {
    std::string text;
    std::shared_ptr<const Json> json;
};

struct Cache {
    std::mutex mutex;
    std::size_t capacity = ContentFileCache::DefaultCapacity;
    // Sum of the kept texts' sizes, not counting the parsed values; it must change together with
    // entries and index.
    std::size_t bytes = 0;
    // Most recently read first. The index's keys view the entries' own text, which a
    // list node keeps in place until it is dropped.
    std::list<Entry> entries;
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index;
    ContentFileCacheStats stats;

    // Call with the mutex held. With capacity 100 and texts of 60, 30 and 20 bytes, newest first,
    // the total of 110 falls to 90 by dropping the last.
    void Trim() {
        while (!entries.empty() && bytes > capacity) {
            bytes -= entries.back().text.size();
            // Must come before pop_back: the stored key and the one looked up both view the text
            // which that frees.
            index.erase(entries.back().text);
            entries.pop_back();
        }
    }
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

bool ReadBytes(const std::filesystem::path& file, std::string& out) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    char buffer[16384];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    // fread gives 0 both at the end of the file and on an error, so ferror decides whether the
    // bytes are complete.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

Json ContentFileCache::Parse(const std::filesystem::path& file, const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // The library's message carries the line and column.
        throw ContentError(file.string() + ": not valid JSON: " + e.what());
    } catch (const Json::exception& e) {
        // A number past the double range ("number overflow parsing '1e400'")
        // comes without a place: find the line of the quoted text ourselves.
        std::string message = e.what();
        std::string where;
        std::size_t open = message.find(" '"), close = message.rfind('\'');
        if (open != std::string::npos && close > open + 2) {
            std::size_t at = text.find(message.substr(open + 2, close - open - 2));
            if (at != std::string::npos)
                where = " (line " + std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + ")";
        }
        throw ContentError(file.string() + ": not valid JSON: " + message + where);
    }
}

std::shared_ptr<const Json> ContentFileCache::Read(const std::filesystem::path& file) {
    std::string text;
    if (!ReadBytes(file, text)) throw ContentError(file.string() + ": cannot be read");
    return ReadText(file, std::move(text));
}

namespace {

// The kept parse of `text`, or `parse(text)` kept; `parse` may throw or give null.
template <class ParseFn>
std::shared_ptr<const Json> Through(std::string text, ParseFn parse) {
    Cache& cache = TheCache();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.index.find(text); it != cache.index.end()) {
            ++cache.stats.hits;
            // Splicing relinks the node without moving its text, so the index's iterator and key
            // stay valid.
            cache.entries.splice(cache.entries.begin(), cache.entries, it->second);
            return it->second->json;
        }
        ++cache.stats.misses;
        if (text.size() > cache.capacity) return parse(text);
    }
    // Parsed outside the lock; a parse error leaves nothing behind.
    std::shared_ptr<const Json> json = parse(text);
    // Null is not kept, so text that TryReadText rejects counts as a miss each time.
    if (!json) return json;
    std::lock_guard lock(cache.mutex);
    // Checked again because the lock was released for the parse: the capacity may have shrunk, or
    // another thread may have kept the same text. A second node for it would get no index entry,
    // and evicting that node would remove the first one's.
    if (text.size() > cache.capacity || cache.index.contains(text)) return json;
    cache.entries.push_front(Entry{std::move(text), json});
    // The key has to view the node's text, as the parameter has been moved from.
    cache.index.emplace(cache.entries.front().text, cache.entries.begin());
    cache.bytes += cache.entries.front().text.size();
    cache.Trim();
    return json;
}

}  // namespace

std::shared_ptr<const Json> ContentFileCache::ReadText(const std::filesystem::path& file, std::string text) {
    return Through(std::move(text), [&](const std::string& t) { return std::make_shared<const Json>(Parse(file, t)); });
}

std::shared_ptr<const Json> ContentFileCache::TryReadText(std::string text) {
    return Through(std::move(text), [](const std::string& t) -> std::shared_ptr<const Json> {
        // With exceptions off, a failed parse returns a discarded value. The JSON literal null is
        // valid and gives a non-null pointer.
        Json j = Json::parse(t, nullptr, false);
        if (j.is_discarded()) return nullptr;
        return std::make_shared<const Json>(std::move(j));
    });
}

void ContentFileCache::Forget(const std::string& text) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.index.find(text);
    if (it == cache.index.end()) return;
    // Copied out because erasing from the index invalidates the map iterator.
    const auto entry = it->second;
    cache.index.erase(it);
    cache.bytes -= entry->text.size();
    cache.entries.erase(entry);
}

void ContentFileCache::SetCapacity(std::size_t bytes) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.capacity = bytes;
    cache.Trim();
}

std::size_t ContentFileCache::Capacity() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    return cache.capacity;
}

void ContentFileCache::Clear() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.index.clear();
    cache.entries.clear();
    cache.bytes = 0;
    // The capacity is left as set.
    cache.stats = {};
}

ContentFileCacheStats ContentFileCache::Stats() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    return cache.stats;
}

}  // namespace engine
