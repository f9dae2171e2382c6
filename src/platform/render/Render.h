// What the 3D view is made of: meshes built in code, materials, renderers, the camera, the light, and
// the effect components (particle bursts and emitters, ribbon trails). Every component here works
// headless: without a window nothing is drawn, but projections, lifetimes and self-removal behave
// the same, so game logic and tests do not depend on a screen.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace qd {

struct Vertex {
    Vec3 position;
    Vec3 normal;
};

/// Triangle mesh in CPU memory; the renderer uploads it once on first draw.
struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    float boundingRadius = 0.0f;  // from the origin, for culling
    uint32_t id = 0;              // unique per mesh, assigned at creation
};
using MeshPtr = std::shared_ptr<const Mesh>;

namespace Meshes {
/// Unit shapes centred on the origin (box 1×1×1, sphere diameter 1, cylinder and cone 1 tall along y
/// with diameter 1), flat-shaded low-poly, shared: the same pointer every call.
MeshPtr Box();
MeshPtr Sphere();
MeshPtr Cylinder();
MeshPtr Cone();
MeshPtr Quad();  // 1×1 in the xy plane, facing -z

/// Builds composed hulls out of transformed primitives.
class Builder {
  public:
    /// Adds `part` moved by `transform` (position, rotation, scale in one matrix).
    Builder& Add(const MeshPtr& part, const Mat4& transform);
    Builder& Add(const MeshPtr& part, Vec3 position, Vec3 scale, Vec3 eulerDegrees = Vec3(0.0f));
    MeshPtr Build() const;

  private:
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
};
}  // namespace Meshes

struct Material {
    Vec4 baseColor{1.0f};   // rgb and alpha
    Vec3 emission{0.0f};    // added light, drives the bloom
    bool unlit = false;     // ignores the light (effects, stars)
    bool additive = false;  // blended additively, no depth write
    uint32_t id = 0;        // unique per material, for batching
};
using MaterialPtr = std::shared_ptr<Material>;
MaterialPtr MakeMaterial(Vec4 baseColor, Vec3 emission = Vec3(0.0f), bool unlit = false,
                         bool additive = false);

class MeshRenderer final : public Component {
  public:
    MeshPtr mesh;
    MaterialPtr material;
    bool castsShadow = false;  // reserved

    void SetMaterial(MaterialPtr m) { material = std::move(m); }
    /// Lists the renderer for drawing while its object is active; must not touch other objects.
    void OnEnable() override;
    /// Takes the renderer off the drawing list.
    void OnDisable() override;
    ~MeshRenderer() override;
    int renderIndex = -1;  // slot in the renderer's list, -1 when not listed
};

class Camera : public Component {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.5f;
    float farClip = 20000.0f;
    Vec4 clearColor{0.01f, 0.012f, 0.03f, 1.0f};

    /// World position to screen pixels from the bottom left; z is the distance in front of the
    /// camera (negative behind it). Uses the current screen size; works headless.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Mat4 ViewMatrix() const;
    /// Perspective for the current screen size (left-handed: view +z maps into the screen).
    Mat4 ProjectionMatrix() const;
    Mat4 ProjectionMatrix(float aspect) const;
    /// The camera component of the object tagged "MainCamera", or nullptr.
    static Camera* Main();
};

/// The scene's sun: direction it shines along, colour, and the ambient light.
class DirectionalLight : public Component {
  public:
    Vec3 color{1.0f, 0.96f, 0.9f};
    float intensity = 1.0f;
    Vec3 ambient{0.16f, 0.18f, 0.24f};
    // The light shines along the object's forward direction.
    /// The most recently enabled light that is still active, or nullptr.
    static DirectionalLight* Active();
    /// Makes this the active light.
    void OnEnable() override;
    /// Hands the light back to the one enabled before it, if any.
    void OnDisable() override;
    ~DirectionalLight() override;
    int renderIndex = -1;
};

/// A one-off burst of additive particles (explosion, impact flash). Removes its own object when the
/// last particle has faded.
class ParticleBurst : public Component {
  public:
    int count = 40;
    float speedMin = 5.0f, speedMax = 25.0f;
    float lifeMin = 0.4f, lifeMax = 1.2f;
    float sizeStart = 1.5f, sizeEnd = 0.2f;
    Vec4 colorStart{1.0f, 0.8f, 0.3f, 1.0f};
    Vec4 colorEnd{0.8f, 0.1f, 0.0f, 0.0f};
    float flashSize = 0.0f;  // a bright sphere at the centre that fades over lifeMax, 0 for none

    /// Spawns the particles at the object's position, in world space.
    void Start() override;
    /// Moves and ages the particles by game time; destroys the object once all have faded.
    void Update() override;
    /// Lists the burst for drawing while the object is active; draws nothing, moves nothing.
    void OnEnable() override;
    /// Takes the burst off the drawing list.
    void OnDisable() override;
    ~ParticleBurst() override;

    struct Particle {
        Vec3 position, velocity;
        float age, life;
    };
    std::vector<Particle> particles;  // world space
    float age = 0.0f;
    bool finished = false;  // the object has been asked to go
    int renderIndex = -1;
};

/// A steady emitter attached to its object (engine glow): particles trail behind in world space.
class ParticleEmitter : public Component {
  public:
    /// A particle flies in a straight line from where it left: it is kept as where, when and how fast,
    /// and ageing the stream costs nothing per particle.
    struct Particle {
        Vec3 origin, velocity;
        float born;  // the emitter's clock when it left
        float life;  // seconds it lasts
    };

    /// A listed emitter's stream and everything its ageing reads. The drawing list keeps these side by
    /// side in its own order, so the frame's ageing streams through them and reads nothing else but
    /// the object's row and the stream's two ends: in a big battle every ship has engines, and each
    /// line read from memory shows in the frame.
    struct Stream {
        std::vector<Particle> particles;  // from `first` on: the live stream; before it, gone ones
        size_t first = 0;
        float clock = 0.0f;  // game time aged since the stream started
        float carry = 0.0f;  // the fraction of a particle owed
        Vec3 lastPosition{0.0f};
        uint64_t spread = 0;  // the stream's own generator (drawn from the effects' one when enabled)
        float rate = 0.0f, life = 0.0f, speed = 0.0f;  // the emitter's
        uint32_t objectSlot = 0;  // its object's handle slot: the ageing pass reads the object's row by it
        uint32_t objectRow = 0;   // where that row was last found (rows move only when others go)
        bool started = false;     // the emitter's creation step has run: only then does it age

        /// Spawns along the path the object moved this frame and ages the particles by `dt`. Runs
        /// once a frame after every Update, on any of the frame's worker threads: it must touch
        /// nothing but this stream, and only read the object's row.
        void Age(float dt);
        std::span<const Particle> Particles() const {
            return {particles.data() + first, particles.size() - first};
        }
        float AgeOf(const Particle& p) const { return clock - p.born; }
        bool Faded(const Particle& p) const { return AgeOf(p) >= p.life; }
        Vec3 PositionOf(const Particle& p) const { return p.origin + p.velocity * AgeOf(p); }
    };

    /// Particles per second, how long each lasts, and how fast they leave along the object's
    /// backward direction. A change reaches a running stream from the next frame on.
    float Rate() const { return rate_; }
    float Life() const { return life_; }
    float Speed() const { return speed_; }
    void SetRate(float perSecond);
    void SetLife(float seconds);
    void SetSpeed(float speed);

    float sizeStart = 0.8f, sizeEnd = 0.1f;
    Vec4 colorStart{0.4f, 0.7f, 1.0f, 0.9f};
    Vec4 colorEnd{0.1f, 0.2f, 1.0f, 0.0f};
    int renderIndex = -1;  // its place in the drawing list and among the streams, -1 when not listed

    /// Lets the stream age from now on.
    void Start() override;
    /// Lists the emitter for drawing and starts a fresh stream at the object's position.
    void OnEnable() override;
    /// Takes the emitter off the drawing list and drops its particles.
    void OnDisable() override;
    ~ParticleEmitter() override;

    /// The stream, oldest first (empty when not listed). Lives differ a little, so a faded particle
    /// may wait behind an older live one until that goes too: skip the ones `Faded`.
    std::span<const Particle> Particles() const;
    float AgeOf(const Particle& p) const;
    bool Faded(const Particle& p) const { return AgeOf(p) >= p.life; }
    Vec3 PositionOf(const Particle& p) const { return p.origin + p.velocity * AgeOf(p); }
    /// The particles the stream's storage holds without growing.
    size_t Capacity() const;

  private:
    Stream* Listed();
    const Stream* Listed() const;
    float rate_ = 60.0f;
    float life_ = 0.3f;
    float speed_ = 2.0f;
};

/// A ribbon that follows its object (shot trails). Hidden with its object (deactivate it).
class Trail : public Component {
  public:
    struct Point {
        Vec3 position;
        float born;  // the trail's clock when the point was laid
    };

    /// A listed trail's points and everything its ageing reads, kept by the drawing list side by
    /// side in its own order (as the emitters' streams are): in a big battle every shot has a trail.
    struct Ribbon {
        std::vector<Point> points;  // from `first` on: the trail; before it, points aged out
        size_t first = 0;
        float clock = 0.0f;       // game time aged since the trail started
        float time = 0.0f;        // the trail's
        uint32_t objectSlot = 0;  // its object's handle slot: the ageing pass reads the object's row by it
        uint32_t objectRow = 0;   // where that row was last found (rows move only when others go)
        bool started = false;     // the trail's creation step has run: only then does it age

        /// Ages the points by `dt`, drops those older than `time`, and adds the object's position.
        /// Runs once a frame after every Update, on any of the frame's worker threads: it must touch
        /// nothing but this ribbon, and only read the object's row.
        void Age(float dt);
        std::span<const Point> Points() const { return {points.data() + first, points.size() - first}; }
        float AgeOf(const Point& p) const { return clock - p.born; }
    };

    /// Seconds a point lasts. A change reaches a running trail from the next frame on.
    float Time() const { return time_; }
    void SetTime(float seconds);

    float widthStart = 0.5f, widthEnd = 0.0f;
    Vec4 colorStart{1.0f, 1.0f, 1.0f, 0.9f};
    Vec4 colorEnd{1.0f, 1.0f, 1.0f, 0.0f};
    int renderIndex = -1;  // its place in the drawing list and among the ribbons, -1 when not listed

    /// Lets the ribbon age from now on.
    void Start() override;
    /// Lists the trail for drawing and starts it afresh at the object's position.
    void OnEnable() override;
    /// Takes the trail off the drawing list and forgets its points.
    void OnDisable() override;
    ~Trail() override;

    /// The points, oldest first, every one younger than `Time()` (empty when not listed).
    std::span<const Point> Points() const;
    float AgeOf(const Point& p) const;

  private:
    Ribbon* Listed();
    const Ribbon* Listed() const;
    float time_ = 0.25f;
};

}  // namespace qd
