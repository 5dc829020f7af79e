// The window front-end draws level 1 as a player sees it: a screenshot of the
// first frames, taken through SDL's offscreen video driver (no X server).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <glm/vec3.hpp>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

namespace fs = std::filesystem;

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    glm::ivec3 At(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Image Load(const fs::path& file) {
    Image img;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &img.width, &img.height, &channels, 3);
    if (!data) return img;
    img.rgb.assign(data, data + static_cast<std::size_t>(img.width) * img.height * 3);
    stbi_image_free(data);
    return img;
}

// Distinct colours in a region, quantised so antialiasing does not count.
std::size_t Colours(const Image& img, int x0, int y0, int x1, int y1) {
    std::set<int> seen;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            glm::ivec3 c = img.At(x, y) / 16;
            seen.insert(c.r * 256 + c.g * 16 + c.b);
        }
    return seen.size();
}

TEST(WindowScreenshot, LevelOneShowsTheWalletAndTheRestaurant) {
    fs::path dir = fs::temp_directory_path() / ("sushiya-shot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path png = dir / "level1.png";
    std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" +
                          std::string(SUSHIYA_BINARY) + "' --new --quiet --prefs '" + (dir / "p.sqlite3").string() +
                          "' --screenshot '" + png.string() + "' --frames 30 > '" + (dir / "out.txt").string() +
                          "' 2>&1";
    int rc = std::system(command.c_str());
    if (rc != 0) {
        std::string out;
        if (FILE* f = std::fopen((dir / "out.txt").c_str(), "r")) {
            char buf[4096];
            std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
            buf[n] = 0;
            out = buf;
            std::fclose(f);
        }
        if (out.find("no display") != std::string::npos || out.find("No available video device") != std::string::npos)
            GTEST_SKIP() << "no offscreen video on this machine: " << out;
        FAIL() << "sushiya exited with " << rc << ": " << out;
    }
    Image img = Load(png);
    ASSERT_EQ(img.width, 720);
    ASSERT_EQ(img.height, 1280);
    // Not blank: the floor, belts, pads and the chef give many colours.
    EXPECT_GT(Colours(img, 0, 0, img.width, img.height), 40u);
    // The wallet sits at the top centre and stands out from what is behind it.
    EXPECT_GT(Colours(img, 200, 0, 520, 130), 6u) << "the wallet area looks empty";
    // The restaurant fills the middle of the screen.
    EXPECT_GT(Colours(img, 0, 300, img.width, 1000), 20u);
    fs::remove_all(dir);
}

}  // namespace
