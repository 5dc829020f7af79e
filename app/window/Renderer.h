#pragma once
// Draws a scene's objects by their visuals: lit simple shapes, a soft shadow
// under each object that stands above the ground, and belts' texture scroll.
// Plain OpenGL 3.3 core; the window owns the context.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {
class GameObject;
class Scene;
}

namespace app {

struct CameraView {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 position{0.0f};
    /// The view mirrors Z (a right-handed eye over a left-handed world): front faces wind clockwise.
    bool mirrored = false;
};

/// A flat mark on the floor, drawn over the floor and under everything standing on it.
struct FloorMark {
    enum class Shape { Ring, Chevron, Disc };
    Shape shape = Shape::Ring;
    glm::mat4 model{1.0f};  ///< unit shape (1 × 1, lying in XZ, pointing +Z) to world
    glm::vec4 color{1.0f};
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// False when the shaders did not build (the message went to stderr).
    bool Ok() const { return program != 0; }
    void Draw(const engine::Scene& scene, const CameraView& camera, int width, int height, double time,
              const std::vector<FloorMark>& floorMarks = {});

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0;
        int count = 0;
    };
    struct Drawn {
        float depth;  ///< squared distance from the eye
        glm::mat4 model;
        const engine::GameObject* object;
    };
    struct Shadowed {
        glm::vec3 at;
        float radius;
    };
    void BuildMeshes();
    Mesh Upload(const float* data, int floats);
    /// The model matrix and its normal matrix, for the next draw.
    void SetModel(const glm::mat4& model);

    // Per-frame lists, kept to spare the allocations.
    std::vector<Drawn> opaque, transparent;
    std::vector<Shadowed> shadows;

    unsigned program = 0;
    int uModel = -1, uNormal = -1, uViewProj = -1, uColor = -1, uLight = -1, uEye = -1, uPattern = -1, uScroll = -1, uSize = -1;
    Mesh meshes[7];
    Mesh shadow, ring, chevron;
};

}  // namespace app
