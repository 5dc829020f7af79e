#pragma once
// Parsed content files (templates, scenes, sprites, build.json) shared by every
// Resources of the process. Each runtime makes its own Resources, and a level
// start, the content checker after the game's load, and every test or fuzz input
// would otherwise parse the same hundred template files again.
//
// The key is the file's exact bytes, read on every call: a file edited since (a
// test's copy of the content, a fuzz input, a designer saving) is parsed afresh
// whatever its size and timestamp say (a rewrite within one clock tick keeps its
// mtime). Nothing is keyed by path, so two folders with the same file share one
// parse. A file that does not parse is never kept: its error is thrown each time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/scene/FieldTraits.h"

namespace engine {

/// Reads since the process started (or the last Clear) that reused a parse, and that parsed.
struct ContentFileCacheStats {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};

class ContentFileCache {
public:
    /// Text bytes kept by default, over all entries (the shipped content is well under it).
    static constexpr std::size_t DefaultCapacity = 8u << 20;

    /// The parse of `file`'s bytes now, shared and never changed; reuses the parse of an
    /// identical text read before. Throws ContentError naming the file (and the line) when
    /// it cannot be read or is not valid JSON.
    static std::shared_ptr<const Json> Read(const std::filesystem::path& file);
    /// As Read, for bytes already in hand: `text` is what `file` (named in errors) holds or
    /// is about to hold, so the Read that follows reuses this parse.
    static std::shared_ptr<const Json> ReadText(const std::filesystem::path& file, std::string text);
    /// As ReadText, but null when `text` is not valid JSON, without throwing (the fuzzer
    /// asks it of every input, most of its byte-mutated ones are not JSON, and a throw
    /// costs it a scan of the sanitizer's fake stacks).
    static std::shared_ptr<const Json> TryReadText(std::string text);

    /// Parses `text`, which came from `file` (named in the error); throws ContentError.
    static Json Parse(const std::filesystem::path& file, const std::string& text);

    /// Drops the parse of `text` if it is kept: bytes that will not be read again (the
    /// fuzzer's input once it is done with it) need not push out those that will.
    static void Forget(const std::string& text);

    /// Text bytes kept at most; the least recently read go first. 0 turns the cache off.
    static void SetCapacity(std::size_t bytes);
    static std::size_t Capacity();
    /// Forgets every entry and zeroes the counters.
    static void Clear();
    static ContentFileCacheStats Stats();
};

}  // namespace engine
