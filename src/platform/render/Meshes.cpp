// Flat-shaded low-poly shapes built in code, and the builder that composes hulls out of them.
// Triangles wind so that cross(b - a, c - a) points out of the surface.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Render.h"

namespace qd {

namespace {

std::atomic<uint32_t> nextMeshId{1};

constexpr float kPi = 3.14159265358979f;

/// Adds a flat triangle with its own three vertices and the face normal.
void Triangle(Mesh& m, Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    n = len > 1e-12f ? n / len : Vec3(0.0f, 1.0f, 0.0f);
    const auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n});
    m.vertices.push_back({b, n});
    m.vertices.push_back({c, n});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

/// A flat quad a-b-c-d, counter-clockwise seen from outside.
void QuadFace(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    Triangle(m, a, b, c);
    Triangle(m, a, c, d);
}

/// Merges corners that share both position and normal (the corners of one flat face), so the GPU
/// shades each once: a box keeps 24 corners instead of 36, a cylinder 74 instead of 144.
void Weld(Mesh& m) {
    // Corners match when they agree to a hundred-thousandth in position and a ten-thousandth in
    // normal: the two triangles of a quad work their normals out from different edges.
    using Key = std::array<int32_t, 6>;
    struct Hash {
        size_t operator()(const Key& k) const {
            uint64_t h = 1469598103934665603ull;  // 64-bit FNV-1a, also where size_t has 32 bits
            for (int32_t x : k)
                h = (h ^ static_cast<uint32_t>(x)) * 1099511628211ull;
            return static_cast<size_t>(h);
        }
    };
    auto q = [](float v, float scale) { return static_cast<int32_t>(std::lround(v * scale)); };
    std::unordered_map<Key, uint32_t, Hash> seen;
    seen.reserve(m.vertices.size());
    std::vector<Vertex> out;
    out.reserve(m.vertices.size());
    std::vector<uint32_t> remap(m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const Vertex& v = m.vertices[i];
        const Key key = {q(v.position.x, 1e5f), q(v.position.y, 1e5f), q(v.position.z, 1e5f),
                         q(v.normal.x, 1e4f),   q(v.normal.y, 1e4f),   q(v.normal.z, 1e4f)};
        auto [it, added] = seen.emplace(key, static_cast<uint32_t>(out.size()));
        if (added) out.push_back(v);
        remap[i] = it->second;
    }
    for (uint32_t& index : m.indices)
        index = remap[index];
    m.vertices = std::move(out);
}

MeshPtr Finish(Mesh m) {
    Weld(m);
    float r = 0.0f;
    for (const Vertex& v : m.vertices)
        r = std::max(r, glm::length(v.position));
    m.boundingRadius = r;
    m.id = nextMeshId.fetch_add(1);
    return std::make_shared<const Mesh>(std::move(m));
}

MeshPtr MakeBox() {
    Mesh m;
    const float h = 0.5f;
    const std::array<Vec3, 8> p = {Vec3(-h, -h, -h), Vec3(h, -h, -h), Vec3(h, h, -h), Vec3(-h, h, -h),
                                   Vec3(-h, -h, h),  Vec3(h, -h, h),  Vec3(h, h, h),  Vec3(-h, h, h)};
    QuadFace(m, p[0], p[3], p[2], p[1]);  // -z
    QuadFace(m, p[4], p[5], p[6], p[7]);  // +z
    QuadFace(m, p[0], p[4], p[7], p[3]);  // -x
    QuadFace(m, p[1], p[2], p[6], p[5]);  // +x
    QuadFace(m, p[0], p[1], p[5], p[4]);  // -y
    QuadFace(m, p[3], p[7], p[6], p[2]);  // +y
    return Finish(std::move(m));
}

MeshPtr MakeSphere() {
    // An icosahedron split once: 80 faces, enough to read as round at battle distances.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::array<Vec3, 12> v = {Vec3(-1, t, 0), Vec3(1, t, 0), Vec3(-1, -t, 0), Vec3(1, -t, 0),
                              Vec3(0, -1, t), Vec3(0, 1, t), Vec3(0, -1, -t), Vec3(0, 1, -t),
                              Vec3(t, 0, -1), Vec3(t, 0, 1), Vec3(-t, 0, -1), Vec3(-t, 0, 1)};
    for (Vec3& p : v)
        p = glm::normalize(p) * 0.5f;
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                              {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                              {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                              {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    Mesh m;
    auto mid = [](Vec3 a, Vec3 b) { return glm::normalize(a + b) * 0.5f; };
    for (const auto& f : faces) {
        // The table lists faces counter-clockwise in a right-handed sense; swap to wind outward here.
        Vec3 a = v[static_cast<size_t>(f[0])], b = v[static_cast<size_t>(f[2])],
             c = v[static_cast<size_t>(f[1])];
        if (glm::dot(glm::cross(b - a, c - a), a + b + c) < 0.0f) std::swap(b, c);
        const Vec3 ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
        Triangle(m, a, ab, ca);
        Triangle(m, ab, b, bc);
        Triangle(m, ca, bc, c);
        Triangle(m, ab, bc, ca);
    }
    return Finish(std::move(m));
}

constexpr int kSides = 12;

Vec3 Ring(int i, float y, float r) {
    const float a = 2.0f * kPi * static_cast<float>(i % kSides) / kSides;
    return Vec3(std::cos(a) * r, y, std::sin(a) * r);
}

MeshPtr MakeCylinder() {
    Mesh m;
    for (int i = 0; i < kSides; ++i) {
        const Vec3 b0 = Ring(i, -0.5f, 0.5f), b1 = Ring(i + 1, -0.5f, 0.5f);
        const Vec3 t0 = Ring(i, 0.5f, 0.5f), t1 = Ring(i + 1, 0.5f, 0.5f);
        QuadFace(m, b0, t0, t1, b1);
        Triangle(m, Vec3(0, 0.5f, 0), t1, t0);
        Triangle(m, Vec3(0, -0.5f, 0), b0, b1);
    }
    return Finish(std::move(m));
}

MeshPtr MakeCone() {
    Mesh m;
    for (int i = 0; i < kSides; ++i) {
        const Vec3 b0 = Ring(i, -0.5f, 0.5f), b1 = Ring(i + 1, -0.5f, 0.5f);
        Triangle(m, b0, Vec3(0, 0.5f, 0), b1);
        Triangle(m, Vec3(0, -0.5f, 0), b0, b1);
    }
    return Finish(std::move(m));
}

MeshPtr MakeQuad() {
    Mesh m;
    const float h = 0.5f;
    QuadFace(m, Vec3(-h, -h, 0), Vec3(-h, h, 0), Vec3(h, h, 0), Vec3(h, -h, 0));
    return Finish(std::move(m));
}

}  // namespace

namespace Meshes {

MeshPtr Box() {
    static const MeshPtr m = MakeBox();
    return m;
}
MeshPtr Sphere() {
    static const MeshPtr m = MakeSphere();
    return m;
}
MeshPtr Cylinder() {
    static const MeshPtr m = MakeCylinder();
    return m;
}
MeshPtr Cone() {
    static const MeshPtr m = MakeCone();
    return m;
}
MeshPtr Quad() {
    static const MeshPtr m = MakeQuad();
    return m;
}

Builder& Builder::Add(const MeshPtr& part, const Mat4& transform) {
    if (!part) return *this;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // A mirroring transform turns the winding inside out; swap two corners to keep faces outward.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    const auto base = static_cast<uint32_t>(vertices_.size());
    for (const Vertex& v : part->vertices) {
        Vec3 n = normalMatrix * v.normal;
        const float len = glm::length(n);
        n = len > 1e-12f ? n / len : v.normal;
        vertices_.push_back({Vec3(transform * Vec4(v.position, 1.0f)), n});
    }
    for (size_t i = 0; i + 2 < part->indices.size(); i += 3) {
        const uint32_t a = part->indices[i], b = part->indices[i + 1], c = part->indices[i + 2];
        indices_.insert(indices_.end(),
                        {base + a, mirrored ? base + c : base + b, mirrored ? base + b : base + c});
    }
    return *this;
}

Builder& Builder::Add(const MeshPtr& part, Vec3 position, Vec3 scale, Vec3 eulerDegrees) {
    const Mat4 t = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(EulerDegrees(eulerDegrees)) *
                   glm::scale(Mat4(1.0f), scale);
    return Add(part, t);
}

MeshPtr Builder::Build() const {
    Mesh m;
    m.vertices = vertices_;
    m.indices = indices_;
    return Finish(std::move(m));
}

}  // namespace Meshes
}  // namespace qd
