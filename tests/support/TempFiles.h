#pragma once

// A temporary folder that goes away with everything in it (read-only parts
// included), and whole-file reads and writes: what tests of saved files need.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

namespace fs = std::filesystem;

class TempFolder {
public:
    /// `name` goes into the folder's name, so a folder left by a crash says whose it is.
    explicit TempFolder(const std::string& name) {
        std::string pattern = (fs::temp_directory_path() / ("sushiya-" + name + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        // A test may leave a read-only folder behind; open it up so it can go.
        for (auto it = fs::recursive_directory_iterator(path, error); !error && it != fs::end(it); it.increment(error))
            if (it->is_directory(error)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    fs::path path;
};

inline std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace test_support
