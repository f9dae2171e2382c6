// The GL ES 3 drawing of the 3D view. One frame: sky and stars, opaque meshes instanced per (mesh,
// material), then blended meshes, particles and trails additively, then bloom (bright pass at half
// resolution, blurred at half and quarter resolution, added back over the scene). Instance and
// vertex data are rebuilt every frame into storage that only grows, so a steady battle allocates
// nothing.
//
// Sections: resources | the passes | setup, the frame and settings
#include "platform/render/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/RenderLists.h"
#include "platform/render/Shaders.h"

namespace qd::Renderer {

namespace {

// --- resources -------------------------------------------------------------------------------------

struct GpuMesh {
    // Weak, so that the GL copy never keeps a mesh alive. SweepMeshes takes an expired pointer as
    // the sign that the buffers below can go.
    std::weak_ptr<const Mesh> source;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    // The far version: the mesh's bounding box, drawn for instances a few pixels across.
    GLuint farVao = 0, farVbo = 0, farIbo = 0;
    // Stays 0, like the far names, for a mesh that HasFarVersion turns down; DrawMeshPass then
    // uses the full version.
    GLsizei farIndexCount = 0;
};

// Meshes no more than this many pixels in radius on the screen are drawn as their bounding box: at
// that size the shapes look the same, and a software rasterizer (or a small phone GPU) saves most
// of the vertex work of a large battle.
constexpr float kFarPixels = 2.5f;
// Sharing the field with the mesh id makes near and far instances of one mesh compare as different
// meshes, so they sort into separate runs and get separate draw calls. Mesh ids must stay below
// this bit.
constexpr uint32_t kFarBit = 0x80000000u;  // in a draw item's mesh field: the far version

/// Whether a mesh gets a far version: one with more faces than its bounding box.
bool HasFarVersion(const Mesh& mesh) {
    // A box is 6 faces of 2 triangles, 36 indices, so a mesh of that size or less gains nothing
    // from it. CollectMeshes and MeshFor both ask here and must agree, or an item could be marked
    // far with no far buffers behind it. The vertex check protects BoundingBoxMesh, which reads
    // the first vertex.
    return mesh.indices.size() > 36 && !mesh.vertices.empty();
}

// A texture that can be drawn into and then sampled, with an optional depth buffer. A zero name
// means that part is not held. The struct has no destructor: FreeTarget deletes the GL objects, so
// overwriting a live Target would lose them.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

struct MeshProgram {
    // Init fills the id and the locations together once the program has linked; DrawMeshPass is
    // reached only after that.
    GLuint id = 0;
    GLint viewProj, base, emission, unlit, lightDir, lightColor, ambient, cameraPos;
};

// One mesh renderer that survived culling, waiting to be grouped.
struct DrawItem {
    // The first sort key, so each pass is one unbroken stretch of the list and DrawMeshPass can
    // find it by walking forward.
    uint32_t pass;  // 0 opaque, 1 alpha-blended, 2 additive
    uint32_t mesh, material;
    float depth;     // distance along the view, for blended meshes
    // An index and not a pointer, because the list of matrices may move in memory while
    // CollectMeshes is still adding to it.
    uint32_t world;  // index of its world matrix in the frame's list
    // Borrowed for one frame: the list is cleared and filled again by the next CollectMeshes,
    // before a pass reads it.
    const MeshRenderer* renderer;
    bool operator<(const DrawItem& o) const {
        if (pass != o.pass) return pass < o.pass;
        // See-through meshes go far to near so that each blends over what is behind it.
        if (pass == 1 && depth != o.depth) return depth > o.depth;
        // Equal mesh and material end up side by side, which is what lets DrawMeshPass draw them
        // as one instanced batch. In pass 1 depth has already decided, so there a batch forms only
        // where neighbours in depth happen to match.
        if (mesh != o.mesh) return mesh < o.mesh;
        return material < o.material;
    }
};

// The layout is read by the GPU: BuildParticleVao describes these fields by offset and type, so a
// change here needs the same change there. The colour is four bytes, which GL turns back into
// 0..1.
struct ParticleInstance {
    Vec4 center;  // position, size
    Vec3 velocity;
    uint8_t color[4];
};

// Two of these make one cross-section of a ribbon. BuildTrailVao describes the layout to GL and
// must follow any change; the fourth component of the position is 1 on one edge and -1 on the
// other.
struct TrailVertex {
    Vec4 position;  // position, across
    uint8_t color[4];
};

// Six planes whose normals point inward, of unit length as FrustumOf leaves them, so that a
// plane's value at a point is a distance in world units and can be compared with a radius.
struct Frustum {
    Vec4 planes[6];
    bool Sees(Vec3 c, float r) const {
        for (const Vec4& p : planes) {
            // Out as soon as the sphere lies wholly behind one plane. A sphere just outside a
            // corner can pass all six tests, which costs a needless draw but never drops something
            // visible.
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        }
        return true;
    }
};

// Everything the renderer keeps between calls: the settings, the GL names made by Init, the
// targets made on demand and the frame's working lists. Names start at 0 and uniform locations at
// -1, both of which GL takes as nothing there.
struct State {
    bool ready = false;
    bool bloom = true;
    Stats stats;

    MeshProgram mesh;
    GLuint sky = 0, stars = 0, particles = 0, trails = 0, bright = 0, blur = 0, composite = 0;
    GLint skyBasis = -1, skyTan = -1, skyClear = -1, skySun = -1, skySunColor = -1, skyNebula = -1;
    GLuint nebula = 0;  // the baked nebula, a cube map
    GLint starViewRotProj = -1, starScale = -1;
    GLint particleView = -1, particleProj = -1;
    GLint trailViewProj = -1;
    GLint brightScene = -1, brightTexel = -1, brightThreshold = -1;
    GLint blurSource = -1, blurStep = -1;
    GLint compScene = -1, compNear = -1, compWide = -1, compStrength = -1;

    GLuint emptyVao = 0;
    GLuint starVao = 0, starVbo = 0;
    GLsizei starCount = 0;
    GLuint instanceVbo = 0;
    // The capacities are the sizes of the GL buffers, not of the data in them. Upload compares
    // against them and raises them, so each must be passed together with its own buffer.
    size_t instanceCapacity = 0;  // bytes
    GLuint particleVao = 0, particleCornerVbo = 0, particleVbo = 0;
    size_t particleCapacity = 0;  // bytes
    GLuint trailVao = 0, trailVbo = 0, trailIbo = 0;
    size_t trailVertexCapacity = 0, trailIndexCapacity = 0;  // bytes

    Target scene, half, halfTmp, quarter, quarterTmp;
    // The multisampled image the scene is drawn into before it is resolved into `scene`.
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    int msWidth = 0, msHeight = 0, msSamples = 0;
    // What was asked for, while msSamples is what the buffers really have. SceneFramebuffer sets
    // this to 0 when multisampling turns out not to work, so the attempt is not repeated each
    // frame.
    int samplesWanted = 4;

    // Keyed by the mesh's id. An entry is made the first time the mesh is drawn and holds GL names
    // that must be deleted by hand before it is erased.
    std::unordered_map<uint32_t, GpuMesh> meshes;
    uint64_t frame = 0;
    // Follows the scaled scene, not the window. DrawSky sizes the stars by it: 720 / 900 gives
    // 0.8, 1080 / 900 gives 1.2, and from 1800 pixels up the factor stays at 2.
    int frameHeight = 720;                // the scene's height in pixels
    int sceneWidth = 0, sceneHeight = 0;  // the last frame's scene, in pixels

    // Per-frame storage, kept between frames.
    std::vector<DrawItem> items;
    std::vector<Mat4> worlds;
    std::vector<float> instanceData;
    std::vector<ParticleInstance> particleData;
    std::vector<TrailVertex> trailVertices;
    std::vector<uint32_t> trailIndices;
};

// Built on first use, so the settings can be changed before Init; the GL work waits for Init to
// set `ready`.
State& S() {
    static State s;
    return s;
}

// Handed to the GUI by Init as its way to delete a texture. A texture may outlive the renderer, so
// after Shutdown this returns without a GL call.
void ReleaseTexture(uint32_t texture) {
    if (!S().ready) return;
    GLuint t = texture;
    glDeleteTextures(1, &t);
}

uint8_t Byte(float v) {
    // Clamped first, since converting an out-of-range float to a byte is undefined; adding 0.5
    // rounds to the nearest step. 0.5 becomes 127.5 + 0.5 = 128, and 1.7 becomes 255.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
void PackColor(uint8_t out[4], Vec4 c) {
    out[0] = Byte(c.r);
    out[1] = Byte(c.g);
    out[2] = Byte(c.b);
    out[3] = Byte(c.a);
}

/// Grows a GL buffer to hold at least `bytes` (doubling), then replaces its contents.
void Upload(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    // The buffer stays bound even when there is nothing to send. For an index buffer the binding
    // is stored in the bound vertex array, so the right vertex array must be bound before the
    // call.
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        // Doubling keeps reallocations rare as a battle grows. The instance buffer starts at 4096
        // × 48 = 196608 bytes; a frame needing 200000 raises it to 393216, and one needing 500000
        // raises it straight to 500000.
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

void FreeTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    // Back to all zeros, so a second call deletes nothing and MakeTarget sees that the target has
    // to be built.
    t = Target{};
}

void MakeTarget(Target& t, int width, int height, bool depth) {
    // Called every frame, so an unchanged size must cost nothing. `depth` is not compared: a
    // target already made without a depth buffer is returned as it is, which SceneFramebuffer has
    // to check for itself.
    if (t.fbo && t.width == width && t.height == height) return;
    FreeTarget(t);
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has a single level, and GL's default minifying filter expects mipmaps and would
    // leave it unusable. Linear filtering also averages neighbouring pixels when the bloom passes
    // read it at another size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without clamping, a blur near one edge would pull in light from the opposite edge of the
    // picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Building a target leaves its framebuffer bound, so callers bind the one they want after
    // calling MakeTarget, never before.
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (depth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    // A failure is reported but the target is kept with its size, so the early return above keeps
    // the message from repeating every frame.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("render target " + std::to_string(width) + "x" + std::to_string(height) + " incomplete");
    }
}

void FreeMultisample() {
    State& s = S();
    if (s.msFbo) glDeleteFramebuffers(1, &s.msFbo);
    if (s.msColor) glDeleteRenderbuffers(1, &s.msColor);
    if (s.msDepth) glDeleteRenderbuffers(1, &s.msDepth);
    s.msFbo = s.msColor = s.msDepth = 0;
    s.msWidth = s.msHeight = s.msSamples = 0;
}

/// The framebuffer to draw the scene into with bloom on: multisampled when asked for and
/// supported, else the scene texture itself.
GLuint SceneFramebuffer(int width, int height) {
    State& s = S();
    // The scene texture is needed in both cases: drawn into directly without multisampling, or as
    // the place the samples are resolved to. In the second case the depth buffer belongs to the
    // multisampled image and this one can do without.
    MakeTarget(s.scene, width, height, s.samplesWanted <= 1);
    if (s.samplesWanted <= 1) {
        if (s.msFbo) FreeMultisample();
        // Happens when multisampling has just been turned off: the texture was built at this size
        // without depth, and MakeTarget would hand it back unchanged. Freeing it first forces a
        // rebuild with a depth buffer, without which the meshes would not hide one another.
        if (!s.scene.depth) {
            FreeTarget(s.scene);
            MakeTarget(s.scene, width, height, true);
        }
        return s.scene.fbo;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The wish is cut to what the driver offers: 8 wanted with a limit of 4 gives 4.
    const int samples = std::min(s.samplesWanted, static_cast<int>(maxSamples));
    if (samples <= 1) {
        s.samplesWanted = 0;
        // Calls itself once more at most: with samplesWanted at 0 the second call takes the branch
        // without multisampling.
        return SceneFramebuffer(width, height);
    }
    // The usual case in a steady run. A change of window size, render scale or sample count falls
    // through and builds the three objects anew.
    if (s.msFbo && s.msWidth == width && s.msHeight == height && s.msSamples == samples) return s.msFbo;
    FreeMultisample();
    s.msWidth = width;
    s.msHeight = height;
    s.msSamples = samples;
    glGenRenderbuffers(1, &s.msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, s.msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &s.msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, s.msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &s.msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.msFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.msDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("multisampled scene target incomplete; drawing without antialiasing");
        // Drops the unusable buffers before falling back, so ResolveScene finds no msFbo and
        // leaves the directly drawn scene texture alone.
        FreeMultisample();
        s.samplesWanted = 0;
        return SceneFramebuffer(width, height);
    }
    return s.msFbo;
}

/// Resolves the multisampled scene into the scene texture, if it was drawn multisampled.
void ResolveScene(int width, int height) {
    State& s = S();
    // With no multisampled image the scene is already in the texture, and a copy would overwrite
    // it.
    if (!s.msFbo || s.msSamples <= 1 || s.samplesWanted <= 1) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.scene.fbo);
    // GL ES resolves samples only between equal rectangles and equal colour formats, which is why
    // both images are RGBA8 and of the scene's size, and why scaling to the window is a separate
    // step.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void UploadMesh(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices, GLuint& vao,
                GLuint& vbo, GLuint& ibo) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    // Bound before the buffers, because the vertex array records the attribute pointers and the
    // index buffer that are set while it is bound.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    // The instance attributes point into the shared instance buffer; offsets are set per batch.
    glBindBuffer(GL_ARRAY_BUFFER, S().instanceVbo);
    for (GLuint a = 2; a <= 4; ++a) {
        // Attributes 2 to 4 take the three matrix rows. A divisor of 1 moves them on once per
        // instance instead of once per vertex, so a whole mesh shares one matrix.
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // Unbound so that a later index buffer binding cannot slip into this mesh's vertex array.
    glBindVertexArray(0);
}

/// The mesh's bounding box: the unit box stretched over it (an axis-aligned stretch keeps the faces'
/// normals and winding).
void BoundingBoxMesh(const Mesh& mesh, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) {
    // Both corners start at the first vertex, so the mesh must have at least one. For corners (-1,
    // 0, -2) and (3, 2, 2) the centre is (1, 1, 0) and the size (4, 2, 4), and the box corner
    // (0.5, 0.5, 0.5) lands on (3, 2, 2).
    Vec3 lo(mesh.vertices.front().position), hi(lo);
    for (const Vertex& v : mesh.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    const MeshPtr box = Meshes::Box();
    vertices = box->vertices;
    indices = box->indices;
    for (Vertex& v : vertices)
        v.position = (lo + hi) * 0.5f + v.position * (hi - lo);
}

// Finds a mesh's GL copy, making it on first use. Vertices are read just that once: a mesh altered
// later under the same id would still be drawn from the old buffers. The reference survives later
// insertions into the map and ends when SweepMeshes or Shutdown removes the entry.
const GpuMesh& MeshFor(const MeshPtr& mesh) {
    State& s = S();
    auto it = s.meshes.find(mesh->id);
    if (it != s.meshes.end()) return it->second;
    GpuMesh g;
    g.source = mesh;
    g.indexCount = static_cast<GLsizei>(mesh->indices.size());
    UploadMesh(mesh->vertices, mesh->indices, g.vao, g.vbo, g.ibo);
    // The box is made along with the mesh even if no instance is far yet, so crossing the distance
    // later needs no upload.
    if (HasFarVersion(*mesh)) {
        std::vector<Vertex> vertices;
        std::vector<uint32_t> indices;
        BoundingBoxMesh(*mesh, vertices, indices);
        UploadMesh(vertices, indices, g.farVao, g.farVbo, g.farIbo);
        g.farIndexCount = static_cast<GLsizei>(indices.size());
    }
    return s.meshes.emplace(mesh->id, g).first->second;
}

/// Frees the GL copies of meshes nobody holds any more (a template rebuilt, a scene unloaded).
void SweepMeshes() {
    State& s = S();
    for (auto it = s.meshes.begin(); it != s.meshes.end();) {
        if (it->second.source.expired()) {
            // The entry has no destructor that knows about GL, so its names are deleted here
            // first; zero names of an absent far version are skipped.
            for (GLuint vao : {it->second.vao, it->second.farVao})
                if (vao) glDeleteVertexArrays(1, &vao);
            for (GLuint buffer : {it->second.vbo, it->second.ibo, it->second.farVbo, it->second.farIbo})
                if (buffer) glDeleteBuffers(1, &buffer);
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            it = s.meshes.erase(it);
        } else {
            ++it;
        }
    }
}

void BuildStars() {
    State& s = S();
    // A fixed sky: the same stars every run, a third of them crowded along the galactic band.
    RenderLists::VisualRandom rng(0x5eed5eedull);
    const Vec3 bandNormal = glm::normalize(Vec3(0.25f, 1.0f, -0.3f));
    const int count = 7000;
    std::vector<float> data;
    data.reserve(static_cast<size_t>(count) * 8);
    // Each star takes its random numbers from one sequence in a fixed order, so adding, removing
    // or reordering a draw changes all the stars after it.
    for (int i = 0; i < count; ++i) {
        Vec3 d = rng.Direction();
        if (i % 3 == 0) {
            // Takes away 75 to 100 percent of the part that points out of the band's plane, which
            // flattens the direction towards the band; the next line brings it back to unit
            // length.
            d -= bandNormal * glm::dot(d, bandNormal) * rng.Range(0.75f, 1.0f);
            d = glm::normalize(d);
        }
        const float m = rng.Unit();
        // The fourth power keeps most stars small: m = 0.5 gives 1.8 + 3.2 × 0.0625 = 2.0, and m =
        // 0.9 gives about 3.9. Sizes above 3.5, which need m above about 0.85, also get extra
        // brightness.
        const float size = 1.8f + 3.2f * m * m * m * m;
        const float bright = 0.35f + 0.65f * std::pow(rng.Unit(), 2.0f) + (size > 3.5f ? 0.3f : 0.0f);
        const float t = rng.Unit();  // temperature: red dwarfs to blue giants
        Vec3 c = t < 0.2f ? Vec3(1.0f, 0.75f, 0.6f)
                          : (t < 0.7f ? Vec3(1.0f, 0.97f, 0.92f) : Vec3(0.7f, 0.8f, 1.0f));
        // Eight floats for each star, direction and size and then colour and brightness, matching
        // the two attributes set up below.
        data.insert(data.end(), {d.x, d.y, d.z, size, c.r, c.g, c.b, std::min(bright, 1.0f)});
    }
    s.starCount = count;
    glGenVertexArrays(1, &s.starVao);
    glGenBuffers(1, &s.starVbo);
    glBindVertexArray(s.starVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.starVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
}

// Cube faces are wide enough for the finest lanes of the clouds (about a degree) to keep two texels.
constexpr int kNebulaFace = 384;

/// Draws the nebula once into a cube map, so that each frame's sky is one lookup per pixel instead
/// of a dozen noise evaluations. A failed bake leaves a plain sky (the sun still shows).
void BakeNebula() {
    State& s = S();
    std::string error;
    const GLuint program = Shaders::Build("nebula", Shaders::kSkyVertex, Shaders::kNebulaFragment, &error);
    if (!program) Log::Warning("renderer: no nebula, the sky stays plain: " + error);
    // The texture is made even when the shader failed, so that DrawSky has a cube map to bind in
    // either case.
    glGenTextures(1, &s.nebula);
    glBindTexture(GL_TEXTURE_CUBE_MAP, s.nebula);
    glTexStorage2D(GL_TEXTURE_CUBE_MAP, 1, GL_RGB10_A2, kNebulaFace, kNebulaFace);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
        glTexParameteri(GL_TEXTURE_CUBE_MAP, wrap, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    if (!program) return;
    // Each face's (x, y, 1) to its direction, in the cube map's own convention (+x, -x, +y, -y, +z, -z).
    const glm::mat3 faces[6] = {
        {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
    };
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kNebulaFace, kNebulaFace);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(program);
    // The triangle's corners come without vertex attributes, yet a vertex array is bound for the
    // draw. Init must therefore create emptyVao before calling this.
    glBindVertexArray(s.emptyVao);
    const GLint face = glGetUniformLocation(program, "uFace");
    for (int i = 0; i < 6; ++i) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i), s.nebula, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Warning("renderer: the nebula cannot be drawn into its cube map; the sky stays plain");
            // Leaves the loop and not the function, so the framebuffer and the program below are
            // still deleted.
            break;
        }
        // The three groups of each matrix are its columns, as GL expects. For face 0 they send (x,
        // y, 1) to x(0, 0, -1) + y(0, -1, 0) + (1, 0, 0) = (1, -y, -x), the direction a cube map
        // lookup assigns to that texel.
        glUniformMatrix3fv(face, 1, GL_FALSE, &faces[i][0][0]);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteProgram(program);
}

void BuildParticleVao() {
    State& s = S();
    // Two triangles covering the square from -1 to 1, stored once. Attribute 0 steps through these
    // six corners for each particle, while attributes 1 to 3 hold still for the whole particle.
    const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &s.particleVao);
    glGenBuffers(1, &s.particleCornerVbo);
    glGenBuffers(1, &s.particleVbo);
    glBindVertexArray(s.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.particleCornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, s.particleVbo);
    s.particleCapacity = 4096 * sizeof(ParticleInstance);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.particleCapacity), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    // Marked as normalized, so the shader receives the bytes as 0..1; the same holds for the trail
    // colours.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleInstance),
                          reinterpret_cast<const void*>(offsetof(ParticleInstance, color)));
    glVertexAttribDivisor(2, 1);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<const void*>(offsetof(ParticleInstance, velocity)));
    glVertexAttribDivisor(3, 1);
    glBindVertexArray(0);
}

void BuildTrailVao() {
    State& s = S();
    glGenVertexArrays(1, &s.trailVao);
    glGenBuffers(1, &s.trailVbo);
    glGenBuffers(1, &s.trailIbo);
    glBindVertexArray(s.trailVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.trailVbo);
    s.trailVertexCapacity = 16384 * sizeof(TrailVertex);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.trailVertexCapacity), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(TrailVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TrailVertex),
                          reinterpret_cast<const void*>(offsetof(TrailVertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.trailIbo);
    // A ribbon uses two vertices per point and six indices per segment, close to three indices for
    // each vertex: 16384 × 3 = 49152. Upload enlarges either buffer when a frame needs more.
    s.trailIndexCapacity = 49152 * sizeof(uint32_t);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.trailIndexCapacity), nullptr,
                 GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
}

Frustum FrustumOf(const Mat4& m) {
    // Planes straight from the rows of the view-projection matrix (clip space -w..w on every axis).
    Frustum f;
    // glm stores columns, so m[column][row] with a fixed second index gathers one row. The row's
    // dot product with a point is one clip coordinate of it.
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // A point is inside on the left when x >= -w, that is when (r3 + r0) · p >= 0; the other five
    // planes follow in the same way.
    f.planes[0] = r3 + r0;
    f.planes[1] = r3 - r0;
    f.planes[2] = r3 + r1;
    f.planes[3] = r3 - r1;
    f.planes[4] = r3 + r2;
    f.planes[5] = r3 - r2;
    // All four components are divided, so the plane stays the same and its value becomes a
    // distance: (0, 0, 2, -4) turns into (0, 0, 1, -2), which reads 3 at z = 5. The small lower
    // bound avoids dividing by zero.
    for (Vec4& p : f.planes)
        p /= std::max(glm::length(Vec3(p)), 1e-8f);
    return f;
}

// One triangle large enough to cover the viewport, its three corners made without vertex data. The
// caller sets the program, the target and the textures first.
void DrawFullScreen() {
    glBindVertexArray(S().emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    S().stats.drawCalls++;
}

void BindTexture(GLenum unit, GLuint texture) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// --- the passes ------------------------------------------------------------------------------------

struct View {
    Mat4 view, proj, viewProj;
    Vec3 position, right, up, forward;
    float tanHalfX, tanHalfY;
    // Multiplied by a depth it gives the size of a pixel there, which the far meshes, particles
    // and trails use for their smallest sizes.
    float pixelSpread;  // world size of one pixel at distance 1
    Frustum frustum;
};

void DrawSky(const View& v, const Camera& cam) {
    State& s = S();
    const DirectionalLight* light = DirectionalLight::Active();
    // Used when no light is active. It is the exact opposite of the fallback direction in
    // DrawMeshPass, so the sun stands where the light comes from; the two should be changed
    // together.
    Vec3 sunDir = glm::normalize(Vec3(0.4f, 0.5f, 0.75f));
    Vec3 sunColor(1.0f, 0.9f, 0.75f);
    if (light) {
        // A light's forward is the way its rays travel, so the sun is seen in the opposite
        // direction.
        sunDir = -light->Object().Forward();
        sunColor = light->color * light->intensity;
    }
    // The sky neither tests nor writes depth: it fills the picture first, and the meshes drawn
    // after it cover it at any distance.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(s.sky);
    const glm::mat3 basis(v.right, v.up, v.forward);
    glUniformMatrix3fv(s.skyBasis, 1, GL_FALSE, &basis[0][0]);
    glUniform2f(s.skyTan, v.tanHalfX, v.tanHalfY);
    glUniform3f(s.skyClear, cam.clearColor.r, cam.clearColor.g, cam.clearColor.b);
    glUniform3f(s.skySun, sunDir.x, sunDir.y, sunDir.z);
    glUniform3f(s.skySunColor, sunColor.r, sunColor.g, sunColor.b);
    glUniform1i(s.skyNebula, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, s.nebula);
    DrawFullScreen();
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(s.stars);
    // Only the rotation of the view is kept. Without its translation the stars stay put when the
    // camera moves, as if infinitely far away.
    const Mat4 viewRotProj = v.proj * Mat4(glm::mat3(v.view));
    glUniformMatrix4fv(s.starViewRotProj, 1, GL_FALSE, &viewRotProj[0][0]);
    // Stars keep their pixel size on small screens and grow a little on large ones.
    glUniform1f(s.starScale, std::clamp(static_cast<float>(s.frameHeight) / 900.0f, 0.8f, 2.0f));
    glBindVertexArray(s.starVao);
    glDrawArrays(GL_POINTS, 0, s.starCount);
    s.stats.drawCalls++;
}

// Builds the frame's sorted draw list and uploads its matrices in the same order. It runs once,
// before the first DrawMeshPass, and all three passes read what it leaves.
void CollectMeshes(const View& v) {
    State& s = S();
    s.items.clear();
    s.worlds.clear();
    for (const MeshRenderer* r : RenderLists::MeshRenderers()) {
        // Incomplete renderers are skipped here, so the passes can use the mesh and the material
        // without checking again.
        if (!r->mesh || !r->material || r->mesh->indices.empty()) continue;
        const GameObject& o = r->Object();
        if (!o.ActiveInHierarchy()) continue;
        const Material& m = *r->material;
        if (m.baseColor.a <= 0.0f && !m.additive) continue;
        const Mat4 w = o.WorldMatrix();
        // The longest axis of the matrix, so the sphere still encloses a mesh that is stretched
        // unevenly: scales of 1, 3 and 2 on a radius of 2 give 6. The sphere is centred on the
        // mesh's origin, so boundingRadius has to be measured from there.
        const float scale =
            std::max({glm::length(Vec3(w[0])), glm::length(Vec3(w[1])), glm::length(Vec3(w[2]))});
        const Vec3 centre(w[3]);
        if (!v.frustum.Sees(centre, r->mesh->boundingRadius * scale)) continue;
        // Additive wins over the alpha value. Otherwise anything noticeably below full alpha is
        // blended, with a small margin so that a value rounded just under 1 stays opaque and can
        // be batched.
        const uint32_t pass = m.additive ? 2u : (m.baseColor.a < 0.999f ? 1u : 0u);
        const float depth = glm::dot(centre - v.position, v.forward);
        // With a 60 degree view 1080 pixels high, a pixel at depth 1000 is about 1.07 units, so
        // meshes under about 2.7 in radius become boxes. For a centre behind the camera the depth
        // is negative and the test fails, which keeps the full mesh for something that close.
        const bool far =
            HasFarVersion(*r->mesh) && r->mesh->boundingRadius * scale < kFarPixels * v.pixelSpread * depth;
        s.stats.farInstances += far ? 1 : 0;
        s.items.push_back({pass, r->mesh->id | (far ? kFarBit : 0u), m.id, depth,
                           static_cast<uint32_t>(s.worlds.size()), r});
        s.worlds.push_back(w);
    }
    std::sort(s.items.begin(), s.items.end());

    // The instance matrices in batch order, three rows each.
    s.instanceData.clear();
    // Follows the sorted order, so instance i in the buffer belongs to item i in the list. The
    // last row of each matrix is (0, 0, 0, 1) for a world transform and is left out, which makes
    // 12 floats an instance instead of 16.
    for (const DrawItem& it : s.items) {
        const Mat4& w = s.worlds[it.world];
        for (int row = 0; row < 3; ++row) {
            s.instanceData.insert(s.instanceData.end(), {w[0][row], w[1][row], w[2][row], w[3][row]});
        }
    }
    s.stats.meshInstances = static_cast<int>(s.items.size());
    Upload(GL_ARRAY_BUFFER, s.instanceVbo, s.instanceCapacity, s.instanceData.data(),
           s.instanceData.size() * sizeof(float));
}

// Draws one pass of the list CollectMeshes left, one call for each run of equal mesh and material.
// Blending, depth writes and face culling are the caller's to set beforehand.
void DrawMeshPass(const View& v, uint32_t pass) {
    State& s = S();
    const MeshProgram& p = s.mesh;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &v.viewProj[0][0]);
    Vec3 lightDir = glm::normalize(Vec3(-0.4f, -0.5f, -0.75f));
    Vec3 lightColor(1.0f, 0.96f, 0.9f);
    Vec3 ambient(0.16f, 0.18f, 0.24f);
    if (const DirectionalLight* l = DirectionalLight::Active()) {
        lightDir = l->Object().Forward();
        lightColor = l->color * l->intensity;
        ambient = l->ambient;
    }
    glUniform3f(p.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(p.lightColor, lightColor.r, lightColor.g, lightColor.b);
    glUniform3f(p.ambient, ambient.r, ambient.g, ambient.b);
    glUniform3f(p.cameraPos, v.position.x, v.position.y, v.position.z);

    size_t i = 0;
    while (i < s.items.size() && s.items[i].pass < pass)
        ++i;
    while (i < s.items.size() && s.items[i].pass == pass) {
        // Stretches j to the end of the run. Five items of mesh 3 with material 1 followed by two
        // with material 2 make two calls, of 5 and 2 instances, the second starting at byte 5 × 48
        // = 240 of the instance buffer.
        size_t j = i + 1;
        while (j < s.items.size() && s.items[j].pass == pass && s.items[j].mesh == s.items[i].mesh &&
               s.items[j].material == s.items[i].material) {
            ++j;
        }
        const MeshRenderer& r = *s.items[i].renderer;
        const Material& m = *r.material;
        // Must come before the vertex array is bound: a mesh seen for the first time is uploaded
        // here, and that leaves vertex array 0 bound.
        const GpuMesh& g = MeshFor(r.mesh);
        const bool far = (s.items[i].mesh & kFarBit) != 0 && g.farVao != 0;
        glBindVertexArray(far ? g.farVao : g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, s.instanceVbo);
        const size_t offset = i * 12 * sizeof(float);
        // GL ES 3.0 has no way to start a draw at a later instance, so the three row attributes
        // are pointed at the run's first matrix instead. The pointers are stored in the mesh's
        // vertex array and must be set again for each batch.
        for (GLuint a = 0; a < 3; ++a) {
            glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, 12 * sizeof(float),
                                  reinterpret_cast<const void*>(offset + a * 4 * sizeof(float)));
        }
        glUniform4f(p.base, m.baseColor.r, m.baseColor.g, m.baseColor.b, m.baseColor.a);
        glUniform3f(p.emission, m.emission.r, m.emission.g, m.emission.b);
        glUniform1i(p.unlit, (m.unlit || m.additive) ? 1 : 0);
        glDrawElementsInstanced(GL_TRIANGLES, far ? g.farIndexCount : g.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(j - i));
        s.stats.drawCalls++;
        i = j;
    }
}

// Queues one particle for DrawParticles after dropping those that would not show. 0.004 is about
// one step of an 8-bit alpha, so what is fainter would add next to nothing.
void AddParticle(const View& v, Vec3 position, float size, Vec4 color, Vec3 velocity = Vec3(0.0f)) {
    if (size <= 0.0f || color.a <= 0.004f) return;
    if (!v.frustum.Sees(position, size * 3.0f)) return;
    // Far sparks keep a size of about two pixels and fade instead, so they do not flicker.
    const float least = 2.0f * v.pixelSpread * glm::dot(position - v.position, v.forward);
    if (size < least) {
        // The alpha falls with the area gained, so the total light stays the same: a size of 0.5
        // raised to 2 covers 16 times the area and keeps 1/16 of its alpha. Behind the camera
        // `least` is negative and nothing changes.
        color.a *= (size / least) * (size / least);
        size = least;
        if (color.a <= 0.004f) return;
    }
    ParticleInstance p;
    p.center = Vec4(position, size);
    p.velocity = velocity;
    PackColor(p.color, color);
    S().particleData.push_back(p);
}

void DrawParticles(const View& v) {
    State& s = S();
    s.particleData.clear();
    for (const ParticleBurst* b : RenderLists::Bursts()) {
        if (!b->Object().ActiveInHierarchy()) continue;
        // The flash swells and fades over lifeMax. At a quarter of its life the size is 0.6 + 0.8
        // × 0.5 = 1.0 times flashSize, the alpha 0.75 × 0.75 × 0.85, about 0.48, and the colour 70
        // percent of the way from near white to colorStart.
        if (b->flashSize > 0.0f && b->lifeMax > 0.0f && b->age < b->lifeMax) {
            const float t = b->age / b->lifeMax;
            const float fade = (1.0f - t) * (1.0f - t) * 0.85f;
            const Vec4 c = glm::mix(Vec4(1.0f, 0.95f, 0.85f, 1.0f), b->colorStart,
                                    0.4f + 0.6f * std::min(t * 2.0f, 1.0f));
            AddParticle(v, b->Object().Position(), b->flashSize * (0.6f + 0.8f * std::sqrt(t)),
                        Vec4(Vec3(c), fade));
        }
        // Tested apart from the flash because the puffs last 1.2 times lifeMax and are still there
        // when the flash has ended.
        if (b->flashSize > 0.0f && b->lifeMax > 0.0f) {
            // The fireball: a few big soft puffs carried out along the first sparks' paths, swelling
            // and cooling from the start colour to the end colour.
            const Vec3 origin = b->Object().Position();
            const size_t puffs = std::min<size_t>(b->particles.size(), 7);
            for (size_t i = 0; i < puffs; ++i) {
                const auto& p = b->particles[i];
                const float t = std::min(b->age / (b->lifeMax * 1.2f), 1.0f);
                if (t >= 1.0f) continue;
                const Vec4 c = glm::mix(b->colorStart, b->colorEnd, std::sqrt(t));
                // At 45 percent of the spark's distance from the centre, the puffs stay inside the
                // cloud of sparks while spreading in its directions.
                AddParticle(v, origin + (p.position - origin) * 0.45f,
                            b->flashSize * (0.35f + 0.55f * std::sqrt(t)),
                            Vec4(Vec3(c), (1.0f - t) * (1.0f - t) * 0.55f));
            }
        }
        for (const auto& p : b->particles) {
            // Also keeps a particle with a life of 0 away from the division below.
            if (p.age >= p.life) continue;
            const float t = p.age / p.life;
            AddParticle(v, p.position, glm::mix(b->sizeStart, b->sizeEnd, t),
                        glm::mix(b->colorStart, b->colorEnd, t));
        }
    }
    // Each emitter's stream sits at its place in the list.
    const std::vector<ParticleEmitter*>& emitters = RenderLists::Emitters();
    const std::vector<ParticleEmitter::Stream>& streams = RenderLists::Streams();
    for (size_t i = 0; i < emitters.size(); ++i) {
        const ParticleEmitter* e = emitters[i];
        if (!e->Object().ActiveInHierarchy()) continue;
        // The two lists are matched by position alone. RenderLists moves a stream together with
        // its emitter when an entry is removed, so any other change to one list would give
        // emitters the wrong particles.
        const ParticleEmitter::Stream& stream = streams[i];
        for (const auto& p : stream.Particles()) {
            if (stream.Faded(p)) continue;
            const float t = stream.AgeOf(p) / p.life;
            AddParticle(v, stream.PositionOf(p), glm::mix(e->sizeStart, e->sizeEnd, t),
                        glm::mix(e->colorStart, e->colorEnd, t));
        }
    }
    s.stats.particles = static_cast<int>(s.particleData.size());
    // The count is recorded first, so an empty frame reports 0. The particles need no sorting:
    // added light gives the same sum in any order.
    if (s.particleData.empty()) return;
    Upload(GL_ARRAY_BUFFER, s.particleVbo, s.particleCapacity, s.particleData.data(),
           s.particleData.size() * sizeof(ParticleInstance));
    glUseProgram(s.particles);
    glUniformMatrix4fv(s.particleView, 1, GL_FALSE, &v.view[0][0]);
    glUniformMatrix4fv(s.particleProj, 1, GL_FALSE, &v.proj[0][0]);
    glBindVertexArray(s.particleVao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(s.particleData.size()));
    s.stats.drawCalls++;
}

void DrawTrails(const View& v) {
    State& s = S();
    s.trailVertices.clear();
    s.trailIndices.clear();
    // Each trail's ribbon sits at its place in the list.
    const std::vector<Trail*>& trails = RenderLists::Trails();
    const std::vector<Trail::Ribbon>& ribbons = RenderLists::Ribbons();
    for (size_t at = 0; at < trails.size(); ++at) {
        const Trail* t = trails[at];
        const Trail::Ribbon& ribbon = ribbons[at];
        const auto pts = ribbon.Points();
        // Two points are the least that make a segment, and a time above 0 is needed for the
        // division that gives each point's share of the ribbon's life.
        if (pts.size() < 2 || !t->Object().ActiveInHierarchy() || ribbon.time <= 0.0f) continue;
        // Cull by the sphere around the two ends, widened by the ribbon.
        const Vec3 a = pts.front().position, b = pts.back().position;
        const float w = std::max(t->widthStart, t->widthEnd);
        if (!v.frustum.Sees((a + b) * 0.5f, glm::length(b - a) * 0.5f + w)) continue;
        // All ribbons share one vertex list, so each ribbon's indices start from the number of
        // vertices before it.
        const auto base = static_cast<uint32_t>(s.trailVertices.size());
        const size_t n = pts.size();
        for (size_t i = 0; i < n; ++i) {
            const Vec3 p = pts[i].position;
            // Points towards the next point; the last one has none and reuses the direction from
            // the one before it.
            Vec3 along = i + 1 < n ? pts[i + 1].position - p : p - pts[i - 1].position;
            // At right angles to both the path and the line to the camera, so the ribbon shows its
            // width to the viewer.
            Vec3 side = glm::cross(along, v.position - p);
            const float len = glm::length(side);
            // The cross product vanishes when two points coincide or the path runs straight at the
            // camera; the camera's right then serves as the side, which avoids dividing by zero.
            side = len > 1e-8f ? side / len : v.right;
            const float f = std::clamp(ribbon.AgeOf(pts[i]) / ribbon.time, 0.0f, 1.0f);
            float half = glm::mix(t->widthStart, t->widthEnd, f) * 0.5f;
            Vec4 color = glm::mix(t->colorStart, t->colorEnd, f);
            // A ribbon thinner than a pixel would break into dashes: keep it a pixel wide and fainter.
            const float least = 0.75f * v.pixelSpread * std::max(glm::dot(p - v.position, v.forward), 0.0f);
            if (half < least) {
                // With half a width of 0.1 where 0.4 is the least, the alpha drops to a quarter,
                // as the ribbon is drawn four times as wide. Behind the camera `least` is 0, so a
                // width of 0 never reaches the division.
                color.a *= half / least;
                half = least;
            }
            TrailVertex tv;
            PackColor(tv.color, color);
            tv.position = Vec4(p + side * half, 1.0f);
            s.trailVertices.push_back(tv);
            tv.position = Vec4(p - side * half, -1.0f);
            s.trailVertices.push_back(tv);
        }
        for (uint32_t i = 0; i + 1 < n; ++i) {
            // Point i owns vertices k and k + 1, the next point k + 2 and k + 3. With base 10 and
            // i = 1 the segment becomes the triangles 12, 13, 14 and 13, 15, 14.
            const uint32_t k = base + i * 2;
            s.trailIndices.insert(s.trailIndices.end(), {k, k + 1, k + 2, k + 1, k + 3, k + 2});
        }
    }
    if (s.trailIndices.empty()) return;
    // Before the uploads, because the index buffer that Upload binds is recorded in whichever
    // vertex array is current.
    glBindVertexArray(s.trailVao);
    Upload(GL_ARRAY_BUFFER, s.trailVbo, s.trailVertexCapacity, s.trailVertices.data(),
           s.trailVertices.size() * sizeof(TrailVertex));
    Upload(GL_ELEMENT_ARRAY_BUFFER, s.trailIbo, s.trailIndexCapacity, s.trailIndices.data(),
           s.trailIndices.size() * sizeof(uint32_t));
    glUseProgram(s.trails);
    glUniformMatrix4fv(s.trailViewProj, 1, GL_FALSE, &v.viewProj[0][0]);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.trailIndices.size()), GL_UNSIGNED_INT, nullptr);
    s.stats.drawCalls++;
}

// Draws into the framebuffer and viewport that DrawScene has set. The order matters: the sky as
// background, then opaque meshes that fill the depth buffer, then everything see-through, tested
// against that depth.
void DrawWorld(const View& v, const Camera& cam) {
    State& s = S();
    DrawSky(v, cam);
    CollectMeshes(v);

    // Faces wind counter-clockwise seen from outside in a left-handed frame, which is clockwise on
    // the screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // DrawSky turned depth writes off; without them the opaque meshes would appear in batch order
    // instead of by distance.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    DrawMeshPass(v, 0);

    glEnable(GL_BLEND);
    // See-through things are still hidden by opaque ones but write no depth, so they do not cut
    // holes in what is blended after them.
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawMeshPass(v, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    DrawMeshPass(v, 2);

    // A ribbon turns to face the camera and its triangles may wind either way, so culling would
    // remove parts of it. The additive blending set for pass 2 stays in force for the trails and
    // particles.
    glDisable(GL_CULL_FACE);
    DrawTrails(v);
    DrawParticles(v);
    (void)s;
}

/// Bloom over the scene of `width` × `height` pixels, composited into the window's `outWidth` ×
/// `outHeight` (larger when the scene is drawn at a render scale below 1: the composite scales it up).
void DrawBloom(int width, int height, int outWidth, int outHeight) {
    State& s = S();
    // For a scene of 1280 × 720 the targets are 640 × 360 and 320 × 180. The lower bound keeps a
    // tiny window from asking for a texture of size 0.
    const int hw = std::max(1, width / 2), hh = std::max(1, height / 2);
    const int qw = std::max(1, width / 4), qh = std::max(1, height / 4);
    MakeTarget(s.half, hw, hh, false);
    MakeTarget(s.halfTmp, hw, hh, false);
    MakeTarget(s.quarter, qw, qh, false);
    MakeTarget(s.quarterTmp, qw, qh, false);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    glBindFramebuffer(GL_FRAMEBUFFER, s.half.fbo);
    glViewport(0, 0, hw, hh);
    glUseProgram(s.bright);
    BindTexture(GL_TEXTURE0, s.scene.color);
    glUniform1i(s.brightScene, 0);
    glUniform2f(s.brightTexel, 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    glUniform1f(s.brightThreshold, 0.72f);
    DrawFullScreen();

    // One blur as two passes, along the rows into `tmp` and along the columns back into `src`, so
    // the result replaces the source. Both must have the same size, since the viewport is set just
    // once.
    auto blur = [&](const Target& src, const Target& tmp) {
        glUseProgram(s.blur);
        glUniform1i(s.blurSource, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, tmp.fbo);
        glViewport(0, 0, tmp.width, tmp.height);
        BindTexture(GL_TEXTURE0, src.color);
        glUniform2f(s.blurStep, 1.0f / static_cast<float>(src.width), 0.0f);
        DrawFullScreen();
        glBindFramebuffer(GL_FRAMEBUFFER, src.fbo);
        // Replaces src.color as the texture being read before src is drawn into; reading and
        // writing one texture in the same draw is undefined.
        BindTexture(GL_TEXTURE0, tmp.color);
        glUniform2f(s.blurStep, 0.0f, 1.0f / static_cast<float>(src.height));
        DrawFullScreen();
    };
    blur(s.half, s.halfTmp);

    // The wide glow: the blurred half-size image once more at quarter size, blurred twice.
    glBindFramebuffer(GL_FRAMEBUFFER, s.quarter.fbo);
    glViewport(0, 0, qw, qh);
    glUseProgram(s.blur);
    BindTexture(GL_TEXTURE0, s.half.color);
    glUniform1i(s.blurSource, 0);
    // With a step of 0 the blur's samples do not spread, so this pass serves as a plain shrinking
    // copy.
    glUniform2f(s.blurStep, 0.0f, 0.0f);
    DrawFullScreen();
    blur(s.quarter, s.quarterTmp);
    blur(s.quarter, s.quarterTmp);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // From here on pixels are the window's. The textures are read by relative position, so a
    // smaller scene is stretched to fit.
    glViewport(0, 0, outWidth, outHeight);
    glUseProgram(s.composite);
    BindTexture(GL_TEXTURE0, s.scene.color);
    BindTexture(GL_TEXTURE1, s.half.color);
    BindTexture(GL_TEXTURE2, s.quarter.color);
    glUniform1i(s.compScene, 0);
    glUniform1i(s.compNear, 1);
    glUniform1i(s.compWide, 2);
    glUniform1f(s.compStrength, 1.0f);
    DrawFullScreen();
    // Unbound in falling order so that unit 0 is the active one at the end.
    BindTexture(GL_TEXTURE2, 0);
    BindTexture(GL_TEXTURE1, 0);
    BindTexture(GL_TEXTURE0, 0);
}

// Leaves GL in a known state for the drawing that follows. DrawScene calls it on both of its ways
// out, so a state changed by a pass should be put back here.
void ResetStateForGui(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    // Also matters for the next frame: clearing the depth buffer does nothing while depth writes
    // are off.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

GLuint BuildOne(const char* name, const char* vs, const char* fs, std::string* error, bool& ok) {
    // After one failure the remaining builds are skipped, so the error text stays that of the
    // first program that failed.
    if (!ok) return 0;
    GLuint p = Shaders::Build(name, vs, fs, error);
    if (!p) ok = false;
    return p;
}

}  // namespace

// --- setup, the frame and settings ---------------------------------------------------------------

bool Ready() {
    return S().ready;
}

// Needs a current GL context. Calling it again once ready does nothing, and after a failure it can
// be tried again, since the programs that did build are deleted and their names cleared.
bool Init(std::string* error) {
    State& s = S();
    if (s.ready) return true;
    std::string local;
    std::string* err = error ? error : &local;
    bool ok = true;
    s.mesh.id = BuildOne("mesh", Shaders::kMeshVertex, Shaders::kMeshFragment, err, ok);
    s.sky = BuildOne("sky", Shaders::kSkyVertex, Shaders::kSkyFragment, err, ok);
    s.stars = BuildOne("stars", Shaders::kStarVertex, Shaders::kStarFragment, err, ok);
    s.particles = BuildOne("particles", Shaders::kParticleVertex, Shaders::kParticleFragment, err, ok);
    s.trails = BuildOne("trails", Shaders::kTrailVertex, Shaders::kTrailFragment, err, ok);
    s.bright = BuildOne("bright", Shaders::kPostVertex, Shaders::kBrightFragment, err, ok);
    s.blur = BuildOne("blur", Shaders::kPostVertex, Shaders::kBlurFragment, err, ok);
    s.composite = BuildOne("composite", Shaders::kPostVertex, Shaders::kCompositeFragment, err, ok);
    if (!ok) {
        for (GLuint p : {s.mesh.id, s.sky, s.stars, s.particles, s.trails, s.bright, s.blur, s.composite}) {
            if (p) glDeleteProgram(p);
        }
        s.mesh.id = s.sky = s.stars = s.particles = s.trails = s.bright = s.blur = s.composite = 0;
        return false;
    }
    MeshProgram& m = s.mesh;
    m.viewProj = glGetUniformLocation(m.id, "uViewProj");
    m.base = glGetUniformLocation(m.id, "uBase");
    m.emission = glGetUniformLocation(m.id, "uEmission");
    m.unlit = glGetUniformLocation(m.id, "uUnlit");
    m.lightDir = glGetUniformLocation(m.id, "uLightDir");
    m.lightColor = glGetUniformLocation(m.id, "uLightColor");
    m.ambient = glGetUniformLocation(m.id, "uAmbient");
    m.cameraPos = glGetUniformLocation(m.id, "uCameraPos");
    s.skyBasis = glGetUniformLocation(s.sky, "uCameraBasis");
    s.skyTan = glGetUniformLocation(s.sky, "uTanHalf");
    s.skyClear = glGetUniformLocation(s.sky, "uClear");
    s.skySun = glGetUniformLocation(s.sky, "uSunDir");
    s.skySunColor = glGetUniformLocation(s.sky, "uSunColor");
    s.skyNebula = glGetUniformLocation(s.sky, "uNebula");
    s.starViewRotProj = glGetUniformLocation(s.stars, "uViewRotProj");
    s.starScale = glGetUniformLocation(s.stars, "uPointScale");
    s.particleView = glGetUniformLocation(s.particles, "uView");
    s.particleProj = glGetUniformLocation(s.particles, "uProj");
    s.trailViewProj = glGetUniformLocation(s.trails, "uViewProj");
    s.brightScene = glGetUniformLocation(s.bright, "uScene");
    s.brightTexel = glGetUniformLocation(s.bright, "uTexel");
    s.brightThreshold = glGetUniformLocation(s.bright, "uThreshold");
    s.blurSource = glGetUniformLocation(s.blur, "uSource");
    s.blurStep = glGetUniformLocation(s.blur, "uStep");
    s.compScene = glGetUniformLocation(s.composite, "uScene");
    s.compNear = glGetUniformLocation(s.composite, "uBloomNear");
    s.compWide = glGetUniformLocation(s.composite, "uBloomWide");
    s.compStrength = glGetUniformLocation(s.composite, "uStrength");

    // Made ahead of the steps below that rely on them: BakeNebula draws with emptyVao, and
    // UploadMesh later ties the meshes to instanceVbo.
    glGenVertexArrays(1, &s.emptyVao);
    glGenBuffers(1, &s.instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, s.instanceVbo);
    s.instanceCapacity = 4096 * 12 * sizeof(float);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.instanceCapacity), nullptr, GL_DYNAMIC_DRAW);
    BuildStars();
    BakeNebula();
    BuildParticleVao();
    BuildTrailVao();
    // Room for the same numbers of elements as the GL buffers start with, so ordinary frames grow
    // neither side.
    s.items.reserve(4096);
    s.worlds.reserve(4096);
    s.instanceData.reserve(4096 * 12);
    s.particleData.reserve(4096);
    s.trailVertices.reserve(16384);
    s.trailIndices.reserve(49152);
    s.ready = true;
    // A software rasterizer (Mesa's llvmpipe on a machine without a GPU) pays for every sample in
    // CPU time and memory, so the multisampled target is left out there; SetAntialiasing still
    // asks for it explicitly.
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        const std::string_view renderer(name);
        if (renderer.find("llvmpipe") != std::string_view::npos ||
            renderer.find("softpipe") != std::string_view::npos ||
            renderer.find("swrast") != std::string_view::npos)
            s.samplesWanted = 0;
    }
    Gui::releaseTexture = &ReleaseTexture;
    ResetStateForGui(0, 0);
    return true;
}

// Draws one frame into the window's framebuffer, as seen by the main camera. `width` and `height`
// are the window's pixels; before Init or with an empty window it does nothing.
void DrawScene(int width, int height, float scale) {
    State& s = S();
    if (!s.ready || width <= 0 || height <= 0) return;
    // The scene's own size: the window's, or fewer pixels scaled up at the end.
    const float k = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.0f) : 1.0f;
    // At 0.85 a window of 1280 × 720 gives a scene of 1088 × 612. The clamp keeps at least one
    // pixel and never exceeds the window.
    const int sceneWidth = std::clamp(static_cast<int>(std::lround(static_cast<float>(width) * k)), 1, width);
    const int sceneHeight =
        std::clamp(static_cast<int>(std::lround(static_cast<float>(height) * k)), 1, height);
    // Compares the rounded sizes, not the scale: a factor so close to 1 that it rounds to the full
    // size takes the cheaper direct way.
    const bool scaled = sceneWidth != width || sceneHeight != height;
    s.stats = Stats{};
    s.sceneWidth = sceneWidth;
    s.sceneHeight = sceneHeight;
    s.frameHeight = sceneHeight;
    // Once in 600 frames, about ten seconds at 60 Hz, and before the meshes are collected, so no
    // GL copy is freed while the frame is using it.
    if (++s.frame % 600 == 0) SweepMeshes();

    const Camera* cam = Camera::Main();
    if (!cam) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ResetStateForGui(width, height);
        return;
    }
    View v;
    // Taken from the window and not from the rounded scene size, since the picture is stretched to
    // the window in the end and should keep its proportions there.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    v.view = cam->ViewMatrix();
    v.proj = cam->ProjectionMatrix(aspect);
    v.viewProj = v.proj * v.view;
    const GameObject& co = cam->Object();
    v.position = co.Position();
    const Quat r = glm::normalize(co.Rotation());
    v.right = r * kRight;
    v.up = r * kWorldUp;
    v.forward = r * kForward;
    v.tanHalfY = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    v.tanHalfX = v.tanHalfY * aspect;
    // The view is 2 × tanHalfY high at distance 1, shared among the scene's rows: 60 degrees and
    // 1080 rows give 2 × 0.577 / 1080, about 0.00107. A lower render scale makes it larger, so
    // more meshes count as far.
    v.pixelSpread = 2.0f * v.tanHalfY / static_cast<float>(sceneHeight);
    v.frustum = FrustumOf(v.viewProj);

    // A scaled scene goes to the scene target even without bloom, to be scaled up into the window.
    if (s.bloom || scaled) {
        glBindFramebuffer(GL_FRAMEBUFFER, SceneFramebuffer(sceneWidth, sceneHeight));
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, sceneWidth, sceneHeight);
    glDepthMask(GL_TRUE);
    glClearColor(cam->clearColor.r, cam->clearColor.g, cam->clearColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawWorld(v, *cam);
    if (s.bloom) {
        ResolveScene(sceneWidth, sceneHeight);
        DrawBloom(sceneWidth, sceneHeight, width, height);
    } else if (scaled) {
        ResolveScene(sceneWidth, sceneHeight);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Stretches the picture with smoothing. A multisampled image cannot be stretched by a blit
        // in GL ES, so the samples are resolved into the scene texture first.
        glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    ResetStateForGui(width, height);
}

void Shutdown() {
    State& s = S();
    if (!s.ready) return;
    for (auto& [id, g] : s.meshes) {
        for (GLuint vao : {g.vao, g.farVao})
            if (vao) glDeleteVertexArrays(1, &vao);
        for (GLuint buffer : {g.vbo, g.ibo, g.farVbo, g.farIbo})
            if (buffer) glDeleteBuffers(1, &buffer);
    }
    s.meshes.clear();
    if (s.nebula) glDeleteTextures(1, &s.nebula);
    for (GLuint p : {s.mesh.id, s.sky, s.stars, s.particles, s.trails, s.bright, s.blur, s.composite}) {
        glDeleteProgram(p);
    }
    for (GLuint vao : {s.emptyVao, s.starVao, s.particleVao, s.trailVao})
        glDeleteVertexArrays(1, &vao);
    for (GLuint b : {s.starVbo, s.instanceVbo, s.particleCornerVbo, s.particleVbo, s.trailVbo, s.trailIbo}) {
        glDeleteBuffers(1, &b);
    }
    for (Target* t : {&s.scene, &s.half, &s.halfTmp, &s.quarter, &s.quarterTmp})
        FreeTarget(*t);
    // Taken back only if it is still this renderer's function, so a hook set by someone else is
    // left in place.
    if (Gui::releaseTexture == &ReleaseTexture) Gui::releaseTexture = nullptr;
    // The two settings are the caller's choice and outlive the GL objects; the rest returns to its
    // starting values, so Init can run again.
    const bool bloom = s.bloom;
    const int samples = s.samplesWanted;
    s = State{};
    s.bloom = bloom;
    s.samplesWanted = samples;
}

void SetBloom(bool on) {
    S().bloom = on;
}
bool Bloom() {
    return S().bloom;
}
void SetAntialiasing(int samples) {
    // 0 and 1 both mean none. The driver's own limit is applied later in SceneFramebuffer, which
    // is used only with bloom on or a scaled scene; a plain frame goes straight to the window's
    // framebuffer.
    S().samplesWanted = std::clamp(samples, 0, 16);
}
int Antialiasing() {
    // The wish and not the count in use: it still says 8 when the driver allows 4, but reads 0
    // once multisampling has been given up.
    return S().samplesWanted;
}
Stats LastStats() {
    // DrawScene clears these when it starts, so they describe the last frame until the next one
    // begins.
    return S().stats;
}
int LastSceneWidth() {
    return S().sceneWidth;
}
int LastSceneHeight() {
    return S().sceneHeight;
}

// Gives the GL name of a texture, creating it on first use and sending the pixels when they have
// changed. Before Init it returns 0, GL's name for no texture, and leaves the dirty flag for
// later.
uint32_t TextureFor(const Texture2D& texture) {
    if (!S().ready) return 0;
    // The GL name and the dirty flag belong to the renderer's side of the texture.
    auto& t = const_cast<Texture2D&>(texture);
    if (!t.glTexture) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        t.glTexture = name;
        // A new name has no image yet, so the upload below must run even if the pixels were not
        // marked as changed.
        t.dirty = true;
    }
    if (t.dirty) {
        glBindTexture(GL_TEXTURE_2D, t.glTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Defines the whole image anew, so the texture may have changed its size since the last
        // upload.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.Pixels().data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        t.dirty = false;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return t.glTexture;
}

}  // namespace qd::Renderer
