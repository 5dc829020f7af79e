/*
 * Draws one frame of a scene with OpenGL: lit unit shapes scaled into place, flat marks and blob
 * shadows on the floor, then see-through shapes. The constructor builds the shader program and
 * uploads the generated meshes, and Draw relies on both, so a GL context must be current from
 * construction to destruction. Draw sorts visible objects into reused lists and paints them in a
 * fixed order: opaque, floor marks, shadows, transparent. The passes share culling, blending, the
 * depth mask and uPattern, so each depends on what the one before left set.
 */
#include "app/window/Renderer.h"
#include "app/window/GlslHeader.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "engine/scene/Scene.h"

namespace app {

namespace {

const char* kVertex = SUSHIYA_GLSL_HEADER R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vLocal;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vLocal = aPos;
    vNormal = uNormal * aNormal;
    gl_Position = uViewProj * world;
})";

// Brightness is a sky term that grows as the normal turns up, a constant 0.25 and a sun term. With
// the light Draw sets, a face looking straight up gets 0.38 + 0.25 + 0.55 × 0.89, about 1.12 times
// its colour, and one looking down only 0.25, before the highlight. Stripes use the local position
// so they stay with the belt; tiles are two units wide in world space.
const char* kFragment = SUSHIYA_GLSL_HEADER R"(
in vec3 vNormal;
in vec3 vWorld;
in vec3 vLocal;
uniform vec4 uColor;
uniform vec3 uLight;
uniform vec3 uEye;
uniform int uPattern;
uniform float uScroll;
uniform vec3 uSize;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, normalize(uLight)), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 base = uColor.rgb;
    if (uPattern == 1) {
        // Belt stripes across the running direction (local z), scrolling with the belt.
        float s = fract(vLocal.z * uSize.z * 2.0 - uScroll);
        base *= s < 0.5 ? 1.0 : 0.78;
    } else if (uPattern == 2) {
        // Floor tiles.
        vec2 t = floor(vWorld.xz * 0.5);
        base *= mod(t.x + t.y, 2.0) < 1.0 ? 1.0 : 0.93;
    }
    vec3 h = normalize(normalize(uLight) + normalize(uEye - vWorld));
    float shine = pow(max(dot(n, h), 0.0), 24.0) * 0.12;
    vec3 lit = base * (0.38 * sky + 0.25 + 0.55 * diffuse) + vec3(shine);
    if (uPattern == 3) lit = base;  // shadows: flat
    fragColor = vec4(lit, uColor.a);
})";

// Returns 0 after printing the log and deleting the failed object, so callers can test the result
// like a flag.
unsigned Compile(unsigned kind, const char* src) {
    unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "sushiya: shader did not compile: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Six floats a vertex, position then normal: Upload's stride, offsets and vertex count rest on
// this order.
void Push(std::vector<float>& v, glm::vec3 p, glm::vec3 n) {
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

std::vector<float> Box() {
    std::vector<float> v;
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // u must not be parallel to n or the cross product would vanish, so the top and bottom
        // faces take x in place of y.
        glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 w = glm::cross(n, u);
        glm::vec3 c = n * 0.5f;
        glm::vec3 a = c - u * 0.5f - w * 0.5f, b = c + u * 0.5f - w * 0.5f, d = c - u * 0.5f + w * 0.5f,
                  e = c + u * 0.5f + w * 0.5f;
        // Wind counter-clockwise seen from outside.
        if (glm::dot(glm::cross(b - a, d - a), n) < 0) std::swap(b, d);
        Push(v, a, n), Push(v, b, n), Push(v, e, n);
        Push(v, a, n), Push(v, e, n), Push(v, d, n);
    }
    return v;
}

// Walks from the top pole to the bottom one, two triangles a patch. At the poles two corners of a
// patch coincide, so one of its triangles has no area and draws nothing.
std::vector<float> Sphere(int rings = 12, int segments = 20) {
    std::vector<float> v;
    auto at = [&](int r, int s) {
        float phi = static_cast<float>(M_PI) * static_cast<float>(r) / static_cast<float>(rings);
        float th = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / static_cast<float>(segments);
        return glm::vec3(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            glm::vec3 a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            Push(v, a * 0.5f, a), Push(v, d * 0.5f, d), Push(v, c * 0.5f, c);
            Push(v, a * 0.5f, a), Push(v, c * 0.5f, c), Push(v, b * 0.5f, b);
        }
    return v;
}

// Makes the side and the caps one segment at a time. A cone uses the same code with both upper
// corners moved to the tip, so its second side triangle shrinks to nothing and it gets no top cap.
std::vector<float> Cylinder(bool cone, int segments = 24) {
    std::vector<float> v;
    for (int s = 0; s < segments; ++s) {
        float t0 = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / static_cast<float>(segments);
        float t1 = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s + 1) / static_cast<float>(segments);
        glm::vec3 a(std::cos(t0) * 0.5f, 0, std::sin(t0) * 0.5f), b(std::cos(t1) * 0.5f, 0, std::sin(t1) * 0.5f);
        glm::vec3 na = glm::normalize(glm::vec3(a.x, cone ? 0.5f : 0, a.z)),
                  nb = glm::normalize(glm::vec3(b.x, cone ? 0.5f : 0, b.z));
        glm::vec3 lo(0, -0.5f, 0), hi(0, 0.5f, 0);
        glm::vec3 ta = cone ? hi : a + hi, tb = cone ? hi : b + hi;
        Push(v, a + lo, na), Push(v, tb, nb), Push(v, b + lo, nb);
        Push(v, a + lo, na), Push(v, ta, na), Push(v, tb, nb);
        Push(v, lo, {0, -1, 0}), Push(v, a + lo, {0, -1, 0}), Push(v, b + lo, {0, -1, 0});
        if (!cone) Push(v, hi, {0, 1, 0}), Push(v, b + hi, {0, 1, 0}), Push(v, a + hi, {0, 1, 0});
    }
    return v;
}

std::vector<float> Plane() {
    std::vector<float> v;
    glm::vec3 n(0, 1, 0);
    Push(v, {-0.5f, 0, -0.5f}, n), Push(v, {-0.5f, 0, 0.5f}, n), Push(v, {0.5f, 0, 0.5f}, n);
    Push(v, {-0.5f, 0, -0.5f}, n), Push(v, {0.5f, 0, 0.5f}, n), Push(v, {0.5f, 0, -0.5f}, n);
    return v;
}

// A fan about the centre; t1 comes before t0 because the angle runs from x toward z, which is
// clockwise seen from above, and the top must be the front.
std::vector<float> Disc(int segments = 20) {
    std::vector<float> v;
    glm::vec3 n(0, 1, 0);
    for (int s = 0; s < segments; ++s) {
        float t0 = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / static_cast<float>(segments);
        float t1 = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s + 1) / static_cast<float>(segments);
        Push(v, {0, 0, 0}, n), Push(v, {std::cos(t1) * 0.5f, 0, std::sin(t1) * 0.5f}, n),
            Push(v, {std::cos(t0) * 0.5f, 0, std::sin(t0) * 0.5f}, n);
    }
    return v;
}

// inner is the hole's share of the outer radius: 0.78 gives a band from 0.39 to 0.5.
std::vector<float> Annulus(float inner, int segments = 40) {
    std::vector<float> v;
    glm::vec3 n(0, 1, 0);
    for (int s = 0; s < segments; ++s) {
        float t0 = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / static_cast<float>(segments);
        float t1 = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s + 1) / static_cast<float>(segments);
        glm::vec3 a0(std::cos(t0), 0, std::sin(t0)), a1(std::cos(t1), 0, std::sin(t1));
        glm::vec3 o0 = a0 * 0.5f, o1 = a1 * 0.5f, i0 = a0 * (0.5f * inner), i1 = a1 * (0.5f * inner);
        Push(v, i0, n), Push(v, o1, n), Push(v, o0, n);
        Push(v, i0, n), Push(v, i1, n), Push(v, o1, n);
    }
    return v;
}

// A flat arrow head pointing +Z: two bars meeting at the tip.
std::vector<float> Chevron() {
    std::vector<float> v;
    glm::vec3 n(0, 1, 0);
    const glm::vec3 tip(0, 0, 0.5f), tipIn(0, 0, 0.05f), left(-0.5f, 0, -0.3f), leftIn(-0.5f, 0, -0.75f),
        right(0.5f, 0, -0.3f), rightIn(0.5f, 0, -0.75f);
    // Each bar is a quad 0.45 thick along z, and the two share the edge from tip to tipIn. Seen
    // from above the triangles wind clockwise, so the shape depends on Draw turning culling off
    // for floor marks.
    Push(v, tip, n), Push(v, left, n), Push(v, leftIn, n);
    Push(v, tip, n), Push(v, leftIn, n), Push(v, tipIn, n);
    Push(v, tip, n), Push(v, rightIn, n), Push(v, right, n);
    Push(v, tip, n), Push(v, tipIn, n), Push(v, rightIn, n);
    return v;
}

// The six planes of a view-projection's clip volume (normals inward, unit length).
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        // GLM stores columns, so row i gathers element i of each column. Clip space keeps a point
        // when -w ≤ x ≤ w, which gives the planes row3 + row0 and row3 - row0; y and z work the
        // same way.
        const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]), row1(m[0][1], m[1][1], m[2][1], m[3][1]),
            row2(m[0][2], m[1][2], m[2][2], m[3][2]), row3(m[0][3], m[1][3], m[2][3], m[3][3]);
        const glm::vec4 raw[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
        for (int i = 0; i < 6; ++i) {
            // Dividing by the normal's length turns the plane value into a true distance, which
            // Sees compares with a radius. A plane without a direction becomes (0, 0, 0, 1), which
            // no sphere fails.
            float length = glm::length(glm::vec3(raw[i]));
            planes[i] = length > 0.0f ? raw[i] / length : glm::vec4(0, 0, 0, 1);
        }
    }
    /// Does any of the sphere lie inside?
    bool Sees(const glm::vec3& centre, float radius) const {
        // One plane with the whole sphere behind it rules it out. Near a corner a sphere may pass
        // all six and still be outside, which costs only a needless draw.
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
};

}  // namespace

void Renderer::SetModel(const glm::mat4& model) {
    glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(model));
    // The cofactor matrix: the inverse transpose up to a scale (the shader normalises),
    // and defined for flat shapes too; a mirroring transform keeps normals outward.
    const glm::mat3 m(model);
    // A box stretched to (2, 1, 1) gets the columns (1, 0, 0), (0, 2, 0) and (0, 0, 2), so a
    // slanted normal (1, 1, 0) turns to (1, 2, 0), away from the stretched axis. With a height of
    // 0 only the y column is left, and a flat shape still faces up.
    glm::mat3 normal(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]), glm::cross(m[0], m[1]));
    if (glm::determinant(m) < 0.0f) normal = -normal;
    glUniformMatrix3fv(uNormal, 1, GL_FALSE, glm::value_ptr(normal));
}

// On any failure program stays 0 and no mesh is built: Ok reports it and Draw only clears the
// screen.
Renderer::Renderer() {
    unsigned vs = Compile(GL_VERTEX_SHADER, kVertex);
    unsigned fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    if (!vs || !fs) return;
    unsigned p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::fprintf(stderr, "sushiya: shader program did not link\n");
        glDeleteProgram(p);
        return;
    }
    program = p;
    uModel = glGetUniformLocation(p, "uModel");
    uNormal = glGetUniformLocation(p, "uNormal");
    uViewProj = glGetUniformLocation(p, "uViewProj");
    uColor = glGetUniformLocation(p, "uColor");
    uLight = glGetUniformLocation(p, "uLight");
    uEye = glGetUniformLocation(p, "uEye");
    uPattern = glGetUniformLocation(p, "uPattern");
    uScroll = glGetUniformLocation(p, "uScroll");
    uSize = glGetUniformLocation(p, "uSize");
    BuildMeshes();
}

Renderer::~Renderer() {
    for (Mesh& m : meshes) {
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
    }
    for (Mesh* m : {&shadow, &ring, &chevron}) {
        if (m->vbo) glDeleteBuffers(1, &m->vbo);
        if (m->vao) glDeleteVertexArrays(1, &m->vao);
    }
    if (program) glDeleteProgram(program);
}

// floats counts single floats, not vertices. The vertex array remembers the buffer and the layout,
// so drawing only has to bind it; locations 0 and 1 match aPos and aNormal.
Renderer::Mesh Renderer::Upload(const float* data, int floats) {
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floats * sizeof(float)), data, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    m.count = floats / 6;
    return m;
}

void Renderer::BuildMeshes() {
    using engine::Shape;
    // The enum's value is the index into meshes, so each shape put here must stay below its size
    // of 7. A slot not filled keeps vao 0, and Draw skips objects of that shape.
    auto put = [&](Shape s, const std::vector<float>& v) {
        meshes[static_cast<int>(s)] = Upload(v.data(), static_cast<int>(v.size()));
    };
    put(Shape::Box, Box());
    put(Shape::Sphere, Sphere());
    put(Shape::Cylinder, Cylinder(false));
    put(Shape::Capsule, Sphere(16, 20));  // drawn as a stretched sphere: reads as a capsule at game scale
    put(Shape::Plane, Plane());
    put(Shape::Cone, Cylinder(true));
    std::vector<float> d = Disc();
    shadow = Upload(d.data(), static_cast<int>(d.size()));
    std::vector<float> r = Annulus(0.78f);
    ring = Upload(r.data(), static_cast<int>(r.size()));
    std::vector<float> c = Chevron();
    chevron = Upload(c.data(), static_cast<int>(c.size()));
}

void Renderer::Draw(const engine::Scene& scene, const CameraView& camera, int width, int height, double time,
                    const std::vector<FloorMark>& floorMarks) {
    glViewport(0, 0, width, height);
    glClearColor(0.93f, 0.88f, 0.80f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!program) return;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // A mirrored view reverses every triangle's winding on the screen; without the switch, culling
    // would drop the near sides and show the far ones.
    glFrontFace(camera.mirrored ? GL_CW : GL_CCW);
    glUseProgram(program);
    glm::mat4 viewProj = camera.projection * camera.view;
    glUniformMatrix4fv(uViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(uLight, 0.4f, 1.0f, -0.3f);
    glUniform3fv(uEye, 1, glm::value_ptr(camera.position));

    // Only what the camera can see is drawn, nearest first so that the depth test
    // spares the shading of what lies behind (software GL pays for every fragment).
    const Frustum frustum(viewProj);
    // Clearing keeps the lists' memory for the next frame. The entries hold plain pointers to the
    // scene's objects, so they are good only within this call.
    shadows.clear();
    opaque.clear();
    transparent.clear();
    for (const auto& owned : scene.Objects()) {
        const engine::GameObject& o = *owned;
        // A renderer switched off draws nothing (nor its shadow).
        if (!o.ActiveInHierarchy() || !o.visual.HasShape() || !o.visual.enabled || o.IsDestroying()) continue;
        const engine::Visual& v = o.visual;
        if (!meshes[static_cast<int>(v.shape)].vao) continue;
        glm::mat4 model = o.GetTransform().LocalToWorld() * glm::translate(glm::mat4(1.0f), v.offset) *
                          glm::scale(glm::mat4(1.0f), v.size);
        const glm::vec3 world(model[3]);
        // Every unit mesh fits in a sphere of radius √3 / 2 round its centre.
        const float reach = 0.87f * std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                              glm::length(glm::vec3(model[2]))});
        const bool opaqueShape = v.color.a >= 0.99f;
        // Shadows are gathered before the shape's own visibility test, because an object can be
        // out of view while its shadow on the floor is still in sight. See-through shapes cast
        // none.
        if (opaqueShape) {
            glm::vec3 scale = o.GetTransform().LossyScale() * v.size;
            // A soft blob under things that stand or fly above the floor.
            float footprint = std::min(std::abs(scale.x), std::abs(scale.z));
            float extent = std::max(std::abs(scale.x), std::abs(scale.z));
            // A box 1 by 0.4 gets 0.6 × 0.4 + 0.1 = 0.34: the narrow side decides, so a long thing
            // does not cast a wide disc.
            float radius = 0.6f * footprint + 0.1f;
            if (world.y > 0.05f && world.y < 8.0f && extent < 2.5f && v.shape != engine::Shape::Plane &&
                frustum.Sees(glm::vec3(world.x, 0.0f, world.z), radius))
                shadows.push_back({world, radius});
        }
        if (!frustum.Sees(world, reach)) continue;
        const float depth = glm::dot(world - camera.position, world - camera.position);
        (opaqueShape ? opaque : transparent).push_back({depth, model, &o});
    }
    std::sort(opaque.begin(), opaque.end(), [](const Drawn& a, const Drawn& b) { return a.depth < b.depth; });
    // Blended shapes far to near, so nearer ones tint what lies behind them.
    std::sort(transparent.begin(), transparent.end(), [](const Drawn& a, const Drawn& b) { return a.depth > b.depth; });

    for (const Drawn& d : opaque) {
        const engine::Visual& v = d.object->visual;
        const Mesh& m = meshes[static_cast<int>(v.shape)];
        int pattern = v.texture == "stripes" ? 1 : v.texture == "tiles" ? 2 : 0;
        glUniform1i(uPattern, pattern);
        // Without a _Speed value the belt stands still. Stripes repeat twice per unit of size.z,
        // so a belt 3 long shows 6 light and dark pairs.
        glUniform1f(uScroll, static_cast<float>(time) * v.GetFloat("_Speed", 0.0f));
        glUniform3fv(uSize, 1, glm::value_ptr(v.size));
        SetModel(d.model);
        glUniform4fv(uColor, 1, glm::value_ptr(v.color));
        glBindVertexArray(m.vao);
        glDrawArrays(GL_TRIANGLES, 0, m.count);
    }

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The blended layers still test depth against the opaque shapes but do not write it, so one
    // layer cannot cut out another drawn after it.
    glDepthMask(GL_FALSE);
    glUniform1i(uPattern, 3);
    // Floor marks (work spots, the way to the next goal) lie under the shadows; both
    // sides face up whatever the view's mirroring.
    glDisable(GL_CULL_FACE);
    for (const FloorMark& f : floorMarks) {
        const Mesh& m = f.shape == FloorMark::Shape::Ring ? ring : f.shape == FloorMark::Shape::Chevron ? chevron : shadow;
        SetModel(f.model);
        glUniform4fv(uColor, 1, glm::value_ptr(f.color));
        glBindVertexArray(m.vao);
        glDrawArrays(GL_TRIANGLES, 0, m.count);
    }
    glEnable(GL_CULL_FACE);
    glBindVertexArray(shadow.vao);
    for (const Shadowed& s : shadows) {
        glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(s.at.x, 0.015f, s.at.z)) *
                          glm::scale(glm::mat4(1.0f), glm::vec3(s.radius * 2.0f, 1.0f, s.radius * 2.0f));
        // Higher things cast fainter shadows: at a height of 4 the fade is 0.5 and the alpha 0.14.
        // From 6.4 up it stays at 0.2.
        float fade = std::clamp(1.0f - s.at.y / 8.0f, 0.2f, 1.0f);
        SetModel(model);
        glUniform4f(uColor, 0.15f, 0.1f, 0.05f, 0.28f * fade);
        glDrawArrays(GL_TRIANGLES, 0, shadow.count);
    }
    // Back to lit colour: see-through shapes take no stripes or tiles, whatever their texture.
    glUniform1i(uPattern, 0);
    for (const Drawn& d : transparent) {
        const Mesh& m = meshes[static_cast<int>(d.object->visual.shape)];
        SetModel(d.model);
        glUniform4fv(uColor, 1, glm::value_ptr(d.object->visual.color));
        glBindVertexArray(m.vao);
        glDrawArrays(GL_TRIANGLES, 0, m.count);
    }
    // Must be restored, as glClear leaves the depth buffer alone while its mask is off, and the
    // next frame's opaque shapes need to write it.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace app
