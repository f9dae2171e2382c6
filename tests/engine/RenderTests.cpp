// The 3D view: the camera's projection, the built-in shapes and the hull builder, drawing-list
// bookkeeping, the effect components' lifetimes, and real frames drawn through an offscreen
// GL ES 3 context and read back.
#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/render/Render.h"
#include "platform/render/RenderLists.h"
#include "platform/render/Renderer.h"

namespace qd::test {
namespace {

// Fixes the screen at 1280×720 for each test, so that expected pixels can be written as plain
// numbers: the centre is (640, 360). It is set after the base set-up, so it is the size a test
// starts with.
class RenderTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        Screen::SetSize(1280, 720);
    }
    // The tag is what makes this camera the one Camera::Main() returns; a camera without it is
    // passed over. The world owns the object, so the reference is good only until that object is
    // destroyed or the world is reset.
    Camera& MakeCamera(Vec3 position, Quat rotation = kIdentity) {
        GameObject* o = world().Create("Camera");
        o->SetTag("MainCamera");
        o->SetPosition(position);
        o->SetRotation(rotation);
        return o->AddComponent<Camera>();
    }
};

// --- projection ------------------------------------------------------------------------------------

TEST_F(RenderTest, PointsProjectWhereTheCameraLooks) {
    struct Case {
        const char* name;
        Quat rotation;
    };
    const Case cases[] = {{"identity", kIdentity},
                          {"turned right", EulerDegrees(Vec3(0, 90, 0))},
                          {"pitched and rolled", EulerDegrees(Vec3(30, -40, 20))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty world, so the tagged camera of the case before is not
        // left beside the new one.
        world().Reset();
        Camera& cam = MakeCamera(Vec3(5, -3, 8), c.rotation);
        const GameObject& o = cam.Object();
        const Vec3 p = o.Position(), f = o.Forward(), r = o.Right(), u = o.Up();

        // A point straight ahead lands in the middle of the screen whatever the rotation. z comes
        // back as the distance in front of the camera in world units, here 10, not as a depth
        // between 0 and 1.
        const Vec3 ahead = cam.WorldToScreenPoint(p + f * 10.0f);
        EXPECT_NEAR(ahead.x, 640.0f, 0.01f);
        EXPECT_NEAR(ahead.y, 360.0f, 0.01f);
        EXPECT_NEAR(ahead.z, 10.0f, 1e-3f);

        // The offset is along the camera's own right, so y must stay at 360 even in the rolled
        // case. The bound of 650 proves the direction only; the scale is pinned by the field of
        // view check below.
        const Vec3 right = cam.WorldToScreenPoint(p + f * 10.0f + r * 2.0f);
        EXPECT_GT(right.x, 650.0f);
        EXPECT_NEAR(right.y, 360.0f, 0.01f);

        // Screen y grows upwards, with 0 at the bottom, which is also the row order that
        // glReadPixels uses in the frame tests.
        const Vec3 above = cam.WorldToScreenPoint(p + f * 10.0f + u * 2.0f);
        EXPECT_GT(above.y, 370.0f);
        EXPECT_NEAR(above.x, 640.0f, 0.01f);

        // The sign of z is how a caller tells a point behind the camera from one in front of it.
        EXPECT_LT(cam.WorldToScreenPoint(p - f * 10.0f).z, 0.0f);

        // The top edge of the vertical field of view lands on the top row of pixels.
        const float edge = std::tan(glm::radians(cam.fieldOfView * 0.5f)) * 10.0f;
        // At distance 10 half the visible height is tan(fov / 2) × 10. With a field of view of 60
        // degrees, for example, that is 0.577 × 10 = 5.77 units above the axis, and it must land
        // on y = 720.
        EXPECT_NEAR(cam.WorldToScreenPoint(p + f * 10.0f + u * edge).y, 720.0f, 0.05f);
    }
}

// The size changes after the camera is made, so the projection has to read it at each call. At
// 400×300 the centre is (200, 150). Doubling only the width leaves the height of a point above the
// centre alone, because the field of view is vertical.
TEST_F(RenderTest, ProjectionFollowsTheScreenSize) {
    Camera& cam = MakeCamera(Vec3(0));
    Screen::SetSize(400, 300);
    const Vec3 s = cam.WorldToScreenPoint(Vec3(0, 0, 50));
    EXPECT_NEAR(s.x, 200.0f, 0.01f);
    EXPECT_NEAR(s.y, 150.0f, 0.01f);
    // Same point, same angle: a wider screen keeps the vertical scale.
    const float yNarrow = cam.WorldToScreenPoint(Vec3(0, 5, 50)).y - 150.0f;
    Screen::SetSize(800, 300);
    EXPECT_NEAR(cam.WorldToScreenPoint(Vec3(0, 5, 50)).y - 150.0f, yNarrow, 0.01f);
}

// Main() needs both the tag and an active object, and gives null otherwise. Deactivating the
// object takes effect at once, with no frame run in between.
TEST_F(RenderTest, MainCameraIsTheTaggedOne) {
    EXPECT_EQ(Camera::Main(), nullptr);
    world().Create("Other")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& cam = MakeCamera(Vec3(0));
    EXPECT_EQ(Camera::Main(), &cam);
    cam.Object().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

// --- meshes ----------------------------------------------------------------------------------------

/// Every face winds outward and carries a unit normal; reports the extent along each axis.
void CheckShape(const Mesh& m, Vec3 center, Vec3* lo, Vec3* hi) {
    // A failed ASSERT leaves only this helper, not the test that called it: the caller runs on,
    // with lo and hi not yet written.
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    *lo = Vec3(1e9f);
    *hi = Vec3(-1e9f);
    // Measured from the mesh's own origin, not from the centre passed in, because that is what
    // boundingRadius means: a part built away from the origin has a radius that reaches out to its
    // farthest corner.
    float radius = 0.0f;
    for (const Vertex& v : m.vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        *lo = glm::min(*lo, v.position);
        *hi = glm::max(*hi, v.position);
        radius = std::max(radius, glm::length(v.position));
    }
    EXPECT_NEAR(m.boundingRadius, radius, 1e-5f);
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const Vertex& a = m.vertices[m.indices[i]];
        const Vertex& b = m.vertices[m.indices[i + 1]];
        const Vertex& c = m.vertices[m.indices[i + 2]];
        // The cross product follows the order of the three indices, so a positive dot with the
        // stored normal shows that winding and normal agree. A triangle with no area gives a zero
        // vector and fails as well, since 0 is not greater than 0.
        const Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        EXPECT_GT(glm::dot(n, a.normal), 0.0f) << "triangle " << i / 3;
        // Outward is judged by the line from the centre to the middle of the triangle. That holds
        // for a convex shape with the centre inside it, so the caller must pass a point within the
        // shape.
        EXPECT_GT(glm::dot(a.normal, (a.position + b.position + c.position) / 3.0f - center), 0.0f)
            << "triangle " << i / 3 << " faces inward";
    }
}

TEST(RenderMeshes, PrimitivesAreUnitShapesWithOutwardFaces) {
    struct Case {
        const char* name;
        MeshPtr mesh;
        Vec3 lo, hi;
        float tolerance;
    };
    // The sphere alone gets a wide tolerance: it is made of flat facets, whose corners need not
    // reach exactly 0.5 along each axis.
    const Case cases[] = {
        {"box", Meshes::Box(), Vec3(-0.5f), Vec3(0.5f), 1e-5f},
        {"sphere", Meshes::Sphere(), Vec3(-0.5f), Vec3(0.5f), 0.03f},
        {"cylinder", Meshes::Cylinder(), Vec3(-0.5f), Vec3(0.5f), 1e-5f},
        {"cone", Meshes::Cone(), Vec3(-0.5f), Vec3(0.5f), 1e-5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 lo, hi;
        CheckShape(*c.mesh, Vec3(0.0f), &lo, &hi);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], c.lo[k], c.tolerance);
            EXPECT_NEAR(hi[k], c.hi[k], c.tolerance);
        }
    }
    // The quad cannot go through CheckShape: it is flat and contains the centre, so its outward
    // test would give a dot product of 0 and fail. Its plane, its normal and its width are checked
    // directly instead.
    const Mesh& q = *Meshes::Quad();
    for (const Vertex& v : q.vertices) {
        EXPECT_EQ(v.normal, Vec3(0, 0, -1));
        EXPECT_EQ(v.position.z, 0.0f);
        EXPECT_NEAR(std::abs(v.position.x), 0.5f, 1e-6f);
    }
}

// Comparing the pointers shows that repeated calls hand out one shared mesh rather than equal
// copies. The ids tell meshes apart, and 0 is not given to any of the primitives.
TEST(RenderMeshes, PrimitivesAreSharedWithDistinctIds) {
    const std::array<MeshPtr, 5> all = {Meshes::Box(), Meshes::Sphere(), Meshes::Cylinder(), Meshes::Cone(),
                                        Meshes::Quad()};
    EXPECT_EQ(Meshes::Box(), all[0]);
    EXPECT_EQ(Meshes::Cone(), all[3]);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_NE(all[i]->id, 0u);
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_NE(all[i]->id, all[j]->id);
    }
    // A box added with the identity matrix has the same geometry as the shared one, yet must get a
    // new id: the id stands for the mesh object, not for its content.
    const MeshPtr built = Meshes::Builder().Add(Meshes::Box(), Mat4(1.0f)).Build();
    for (const MeshPtr& m : all)
        EXPECT_NE(built->id, m->id);
}

// The part is scaled, then turned, then moved. The length of 2 along x becomes z from -1 to 1, and
// the depth of 1 becomes x from 2.5 to 3.5. Were the move turned as well, the slab would be
// centred on the z axis.
TEST(RenderMeshes, BuilderPlacesScalesAndTurnsParts) {
    // A 2×1×1 slab centred at x = 3, turned 90° about y, so it runs along z.
    const MeshPtr m =
        Meshes::Builder().Add(Meshes::Box(), Vec3(3, 0, 0), Vec3(2, 1, 1), Vec3(0, 90, 0)).Build();
    Vec3 lo, hi;
    // The slab's own centre has to be given here: seen from the origin, the face at x = 2.5 points
    // back towards it and would count as facing inward.
    CheckShape(*m, Vec3(3, 0, 0), &lo, &hi);
    EXPECT_NEAR(lo.x, 2.5f, 1e-4f);
    EXPECT_NEAR(hi.x, 3.5f, 1e-4f);
    EXPECT_NEAR(lo.z, -1.0f, 1e-4f);
    EXPECT_NEAR(hi.z, 1.0f, 1e-4f);
    // The farthest corner from the origin is (3.5, 0.5, 1), so the radius is √13.5, about 3.67,
    // and not the slab's own half diagonal of √1.5, about 1.22.
    EXPECT_NEAR(m->boundingRadius, glm::length(Vec3(3.5f, 0.5f, 1.0f)), 1e-4f);
}

// A scale of (-1, 2, 1) has a negative determinant, which turns every triangle inside out, so the
// builder must swap the index order to keep faces outward. Shear tests the normals: they need the
// inverse transpose of the matrix, not the matrix itself.
TEST(RenderMeshes, BuilderKeepsFacesOutwardUnderMirroringAndShear) {
    // A mirrored wing and a sheared slab: normals stay unit, perpendicular to their faces, outward.
    Mat4 shear(1.0f);
    // glm stores columns first, so this is column 1, row 0. A corner at y = 0.5 moves by 0.4 along
    // x, and one at y = -0.5 by -0.4.
    shear[1][0] = 0.8f;  // x += 0.8 y
    const MeshPtr mirrored = Meshes::Builder().Add(Meshes::Cone(), Vec3(0), Vec3(-1, 2, 1)).Build();
    const MeshPtr sheared = Meshes::Builder().Add(Meshes::Box(), shear).Build();
    for (const MeshPtr& m : {mirrored, sheared}) {
        Vec3 lo, hi;
        CheckShape(*m, Vec3(0), &lo, &hi);
        // CheckShape asks only that a normal lies on the right side of its face; this asks for a
        // right angle to one edge. Passing the top face's normal (0, 1, 0) through the shear
        // itself would give (0.8, 1, 0), whose dot product with an edge along x is not 0.
        for (size_t i = 0; i < m->indices.size(); i += 3) {
            const Vertex& a = m->vertices[m->indices[i]];
            const Vec3 e = m->vertices[m->indices[i + 1]].position - a.position;
            EXPECT_NEAR(glm::dot(e, a.normal), 0.0f, 1e-4f);
        }
    }
    // Two parts: both present, indices point into the right halves.
    const MeshPtr two = Meshes::Builder()
                            .Add(Meshes::Box(), Vec3(-2, 0, 0), Vec3(1))
                            .Add(Meshes::Box(), Vec3(2, 0, 0), Vec3(1))
                            .Build();
    EXPECT_EQ(two->vertices.size(), 2 * Meshes::Box()->vertices.size());
    EXPECT_EQ(two->indices.size(), 2 * Meshes::Box()->indices.size());
    // The second part's indices must be shifted by the vertex count of the first. With n vertices
    // in a box the highest index is then 2n - 1; without the shift it would stay at n - 1 and both
    // halves would draw the first box.
    EXPECT_EQ(*std::max_element(two->indices.begin(), two->indices.end()), two->vertices.size() - 1);
}

// The two share a colour and still get different ids, so materials are told apart by object and
// not by look. The arguments after the colour are emission, unlit and additive.
TEST(RenderMaterials, EachMaterialHasItsOwnId) {
    const MaterialPtr a = MakeMaterial(Vec4(1, 0, 0, 1));
    const MaterialPtr b = MakeMaterial(Vec4(1, 0, 0, 1), Vec3(1), true, true);
    EXPECT_NE(a->id, 0u);
    EXPECT_NE(a->id, b->id);
    EXPECT_TRUE(b->unlit);
    EXPECT_TRUE(b->additive);
    EXPECT_EQ(b->emission, Vec3(1));
}

// --- drawing lists ---------------------------------------------------------------------------------

/// The list holds exactly the renderers given, each at the slot it records.
void ExpectListed(const std::vector<MeshRenderer*>& expected) {
    // Equal sizes together with every expected renderer being found make the two sets the same, as
    // long as the caller names no renderer twice. Order is left open on purpose, since an entry
    // can change its slot when another one leaves.
    const auto& list = RenderLists::MeshRenderers();
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i]->renderIndex, static_cast<int>(i));
    for (MeshRenderer* r : expected)
        EXPECT_NE(std::find(list.begin(), list.end(), r), list.end());
}

TEST_F(RenderTest, RenderersJoinAndLeaveTheDrawingListWithTheirObject) {
    std::vector<MeshRenderer*> r;
    std::vector<GameObject*> o;
    for (int i = 0; i < 4; ++i) {
        o.push_back(world().Create("ship"));
        r.push_back(&o.back()->AddComponent<MeshRenderer>());
    }
    // No frame runs in this test, so pending loads, and further down pending destructions, are
    // flushed by hand before the list is checked.
    world().FlushLoads();
    ExpectListed(r);

    // Switching an object off or on changes the list at once, without a flush. A renderer outside
    // the list has the index -1, so a stale slot number cannot be taken for a real one.
    o[1]->SetActive(false);
    ExpectListed({r[0], r[2], r[3]});
    EXPECT_EQ(r[1]->renderIndex, -1);
    o[1]->SetActive(true);
    ExpectListed(r);

    // The object goes only when the destroyed ones are flushed. From here on r[0] is left out of
    // the expected lists and is not read again.
    world().Destroy(o[0]);
    world().FlushDestroyed();
    ExpectListed({r[1], r[2], r[3]});

    // A child renderer goes with its parent's activity.
    GameObject* child = world().Create("turret", o[2]);
    MeshRenderer& cr = child->AddComponent<MeshRenderer>();
    world().FlushLoads();
    ExpectListed({r[1], r[2], r[3], &cr});
    // Switching the parent off takes out two entries in one call, its own renderer and the
    // turret's, so the slots have to stay right while several entries leave together.
    o[2]->SetActive(false);
    ExpectListed({r[1], r[3]});

    world().Reset();
    EXPECT_TRUE(RenderLists::MeshRenderers().empty());
}

// The builder function makes its object through the ordinary World::Create, yet what it builds
// serves only as a pattern. Neither a flush of the loads nor its components may bring it into the
// drawing lists; only the instance made from it appears there.
TEST_F(RenderTest, TemplatePrototypesAreNeverDrawn) {
    const Template* t = world().AddTemplate("Ship", [] {
        GameObject* o = World::Get().Create("Ship");
        o->AddComponent<MeshRenderer>().mesh = Meshes::Box();
        o->AddComponent<Trail>();
        return o;
    });
    ASSERT_NE(t->Prototype(), nullptr);
    world().FlushLoads();
    EXPECT_TRUE(RenderLists::MeshRenderers().empty());
    EXPECT_TRUE(RenderLists::Trails().empty());
    world().Instantiate(*t, Vec3(0), kIdentity);
    EXPECT_EQ(RenderLists::MeshRenderers().size(), 1u);
    EXPECT_EQ(RenderLists::Trails().size(), 1u);
}

TEST_F(RenderTest, ActiveLightIsTheLatestEnabled) {
    EXPECT_EQ(DirectionalLight::Active(), nullptr);
    GameObject* a = world().Create("Sun");
    DirectionalLight& la = a->AddComponent<DirectionalLight>();
    GameObject* b = world().Create("Flare");
    DirectionalLight& lb = b->AddComponent<DirectionalLight>();
    world().FlushLoads();
    EXPECT_EQ(DirectionalLight::Active(), &lb);
    // With the newer light off the older one takes over again without being enabled anew.
    b->SetActive(false);
    EXPECT_EQ(DirectionalLight::Active(), &la);
}

// --- effects ---------------------------------------------------------------------------------------

ParticleBurst& MakeBurst(Vec3 at, float life, float flash = 0.0f) {
    // The settings are written after the component is added but before any frame runs. The burst
    // spawns its particles on its first frame, so callers too can still change fields on the
    // returned reference, such as a count of 0.
    GameObject* o = World::Get().Create("Explosion");
    o->SetPosition(at);
    ParticleBurst& b = o->AddComponent<ParticleBurst>();
    b.count = 25;
    b.lifeMin = life * 0.5f;
    b.lifeMax = life;
    b.flashSize = flash;
    return b;
}

TEST_F(RenderTest, BurstSpawnsAtItsObjectAndRemovesItselfWhenFaded) {
    ParticleBurst& b = MakeBurst(Vec3(10, 20, 30), 0.5f, 4.0f);
    // The reference turns false once the object is gone. After that point the test may ask only
    // the reference, not b.
    ObjectRef ref = &b.Object();
    Frames(1);
    ASSERT_EQ(b.particles.size(), 25u);
    for (const auto& p : b.particles) {
        // After one frame of 1/60 s a particle can be at most speedMax / 60 away from where it
        // started. The lives lie between lifeMin and lifeMax, here 0.25 and 0.5 s.
        EXPECT_LT(glm::length(p.position - Vec3(10, 20, 30)), b.speedMax / 60.0f + 1e-3f);
        EXPECT_GE(p.life, 0.25f - 1e-5f);
        EXPECT_LE(p.life, 0.5f + 1e-5f);
    }
    // The two times lie on either side of lifeMax, 0.5 s: the object must not go before its
    // longest particle could have faded, nor linger long after.
    RunUntil(0.45);
    EXPECT_TRUE(ref);
    RunUntil(0.55);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(RenderLists::Bursts().empty());
}

TEST_F(RenderTest, BurstFreezesWhileTheGameIsPaused) {
    ParticleBurst& b = MakeBurst(Vec3(0), 0.5f);
    ObjectRef ref = &b.Object();
    // Six frames are 0.1 s, less than the shortest life of 0.25 s, so no particle has faded when
    // the game is paused. The 300 paused frames would be 5 s of play, ten times the longest life.
    Frames(6);
    const std::vector<ParticleBurst::Particle> before = b.particles;
    world().SetTimeScale(0.0f);
    Frames(300);
    ASSERT_TRUE(ref);
    ASSERT_EQ(b.particles.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(b.particles[i].position, before[i].position);
        EXPECT_EQ(b.particles[i].age, before[i].age);
    }
    world().SetTimeScale(1.0f);
    // Forty frames add 0.67 s to the 0.1 s already lived, which takes the burst past its 0.5 s and
    // shows that it resumes after the pause.
    Frames(40);
    EXPECT_FALSE(ref);
}

// The first number after the seed is noted, the seed is set again, and the effects run before the
// next draw. Had they taken even one number from the game's stream, that draw would differ. The
// range of 2^30 values makes a chance match about one in a billion.
TEST_F(RenderTest, EffectsLeaveTheGameRandomStreamAlone) {
    Random::Seed(77);
    const int expected = Random::Range(0, 1 << 30);
    Random::Seed(77);
    MakeBurst(Vec3(0), 0.3f);
    GameObject* ship = world().Create("ship");
    ship->AddComponent<ParticleEmitter>();
    ship->AddComponent<Trail>();
    Frames(30);
    EXPECT_EQ(Random::Range(0, 1 << 30), expected);
}

// With no particles and no flash there is nothing whose fading could trigger the removal. The
// burst must go within two frames, not wait out its life of 0.2 s, which is twelve.
TEST_F(RenderTest, BurstWithNoParticlesStillGoes) {
    ParticleBurst& b = MakeBurst(Vec3(0), 0.2f);
    b.count = 0;
    ObjectRef ref = &b.Object();
    Frames(2);
    EXPECT_FALSE(ref);
}

/// Flies its object forward at a steady speed.
class Mover : public Component {
  public:
    // Along z at 30 units a second, which is half a unit per frame at 60 frames a second.
    Vec3 velocity{0, 0, 30};
    void Update() override {
        // Scaling by DeltaTime makes the object stand still when the time scale is 0, which the
        // pause checks rely on.
        Object().SetPosition(Object().Position() + velocity * World::Get().DeltaTime());
    }
};

TEST_F(RenderTest, TrailPointsAgeOutAndFollowTheObject) {
    GameObject* shot = world().Create("shot");
    shot->AddComponent<Mover>();
    Trail& t = shot->AddComponent<Trail>();
    t.SetTime(0.25f);
    Frames(60);
    const auto points = t.Points();
    // One point a frame for 0.25 s at 60 frames a second makes 15, with one either way for
    // rounding at the edge of the window.
    ASSERT_GE(points.size(), 14u);
    EXPECT_LE(points.size(), 16u);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_LT(t.AgeOf(points[i]), t.Time());
        if (i > 0) {
            EXPECT_LT(t.AgeOf(points[i]), t.AgeOf(points[i - 1]));  // oldest first
        }
    }
    // The newest point is taken after the object has moved in the same frame. Taken before the
    // move, it would lie 30 / 60 = 0.5 units behind.
    EXPECT_NEAR(glm::distance(points.back().position, shot->Position()), 0.0f, 1e-4f);
    // Ten seconds on: still the same quarter-second of points, in the same storage.
    const size_t capacity = t.Points().size();
    Frames(600);
    EXPECT_GE(t.Points().size(), 14u);
    EXPECT_LE(t.Points().size(), 16u);
    EXPECT_LT(t.AgeOf(t.Points().front()), t.Time());
    EXPECT_LE(t.Points().size(), 2 * capacity + 2);

    // Paused: nothing ages or moves. Hidden: the points go, and it restarts at its new place.
    const size_t n = t.Points().size();
    const float oldest = t.AgeOf(t.Points().front());
    world().SetTimeScale(0.0f);
    Frames(30);
    EXPECT_EQ(t.Points().size(), n);
    EXPECT_EQ(t.AgeOf(t.Points().front()), oldest);
    world().SetTimeScale(1.0f);
    shot->SetActive(false);
    // Deactivating clears the points at once. Had they been kept, the trail would stretch from the
    // old place to x = 500 as soon as the object came back.
    EXPECT_TRUE(t.Points().empty());
    shot->SetPosition(Vec3(500, 0, 0));
    shot->SetActive(true);
    // Reactivating places the first point straight away, with age 0 and no frame run, so the trail
    // begins where the object is now.
    ASSERT_EQ(t.Points().size(), 1u);
    EXPECT_EQ(t.Points()[0].position, Vec3(500, 0, 0));
    EXPECT_EQ(t.AgeOf(t.Points()[0]), 0.0f);
}

TEST_F(RenderTest, EffectsFollowTheirObjectsWhenTheirRowsMove) {
    // A trail and an emitter on the newest objects; an older object goes, so the newest row moves
    // into its place, and a new object (on the freed handle slot) takes the row the trail's object
    // had. Each effect must still read its own object.
    GameObject* older = world().Create("older");
    GameObject* shot = world().Create("shot");
    shot->AddComponent<Mover>();
    Trail& trail = shot->AddComponent<Trail>();
    GameObject* ship = world().Create("ship");
    ship->AddComponent<Mover>().velocity = Vec3(0, 20, 0);
    ParticleEmitter& glow = ship->AddComponent<ParticleEmitter>();
    Frames(10);
    const uint32_t shipRow = ship->Row();
    world().Destroy(older);
    Frames(1);
    // Guards the test itself: if the ship's row had not moved, the checks below would pass without
    // proving anything.
    ASSERT_NE(ship->Row(), shipRow);
    GameObject* newcomer = world().Create("newcomer");
    newcomer->SetPosition(Vec3(-400, 0, 0));
    // The ship's former row now belongs to an object at x = -400. An emitter still reading by the
    // old row would place its new particles some 400 units from its ship.
    ASSERT_EQ(newcomer->Row(), shipRow);
    for (int frame = 0; frame < 3; ++frame) {
        Frames(1);
        EXPECT_NEAR(glm::distance(trail.Points().back().position, shot->Position()), 0.0f, 1e-4f);
        const auto particles = glow.Particles();
        ASSERT_FALSE(particles.empty());
        // The newest particle may have left a little before the ship's present position. At 20
        // units a second the ship moves 0.33 a frame, so 1.0 allows about three frames of travel.
        EXPECT_LT(glm::distance(particles.back().origin, ship->Position()), 1.0f);
    }
}

TEST_F(RenderTest, EffectsKeepTheirPointsWhenOthersLeaveTheListAndTakeNewSettingsAtOnce) {
    // The first trail and emitter leave the drawing lists, so the last ones' points move into their
    // places: each must still own the same points. Then new settings reach the running effects.
    std::vector<GameObject*> ships;
    // Each ship has its own start and its own speed, so points taken from the wrong ship cannot
    // pass for the right ones.
    for (int i = 0; i < 3; ++i) {
        GameObject* o = world().Create("ship");
        o->SetPosition(Vec3(static_cast<float>(i) * 100.0f, 0, 0));
        o->AddComponent<Mover>().velocity = Vec3(0, 0, 10.0f * static_cast<float>(i + 1));
        o->AddComponent<Trail>();
        o->AddComponent<ParticleEmitter>();
        ships.push_back(o);
    }
    Frames(20);
    const Trail& last = *ships[2]->GetComponent<Trail>();
    const ParticleEmitter& lastGlow = *ships[2]->GetComponent<ParticleEmitter>();
    // Copies are taken before the lists change, to be compared with what the effects own
    // afterwards.
    const std::vector<Trail::Point> points(last.Points().begin(), last.Points().end());
    const std::vector<ParticleEmitter::Particle> particles(lastGlow.Particles().begin(),
                                                           lastGlow.Particles().end());
    ASSERT_GE(points.size(), 10u);
    ASSERT_FALSE(particles.empty());
    ships[0]->SetActive(false);
    // Confirms that the last trail and emitter really took slot 0 from the first ship; without
    // that move the comparisons below would be empty.
    ASSERT_EQ(last.renderIndex, 0);
    ASSERT_EQ(lastGlow.renderIndex, 0);
    ASSERT_EQ(last.Points().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(last.Points()[i].position, points[i].position);
        EXPECT_EQ(last.Points()[i].born, points[i].born);
    }
    ASSERT_EQ(lastGlow.Particles().size(), particles.size());
    for (size_t i = 0; i < particles.size(); ++i)
        EXPECT_EQ(lastGlow.Particles()[i].origin, particles[i].origin);
    // One more frame shows that new points are also added in the new place, not only that the old
    // ones were carried over.
    Frames(1);
    EXPECT_NEAR(glm::distance(last.Points().back().position, ships[2]->Position()), 0.0f, 1e-4f);

    Trail& trail = *ships[1]->GetComponent<Trail>();
    ParticleEmitter& glow = *ships[1]->GetComponent<ParticleEmitter>();
    trail.SetTime(0.05f);
    glow.SetRate(0.0f);
    const size_t made = glow.Particles().size();
    Frames(10);
    // A time of 0.05 s at 60 frames a second leaves about 3 points. The trail already held far
    // more, so shortening the time has to drop old points as well as limit new ones.
    EXPECT_LE(trail.Points().size(), 5u);
    EXPECT_LT(trail.AgeOf(trail.Points().front()), 0.05f);
    EXPECT_LE(glow.Particles().size(), made);  // none new, the old ones fading
    EXPECT_EQ(glow.Rate(), 0.0f);
}

TEST_F(RenderTest, EmitterStreamsBehindAMovingShip) {
    GameObject* ship = world().Create("ship");
    ship->AddComponent<Mover>();
    ParticleEmitter& e = ship->AddComponent<ParticleEmitter>();
    e.SetRate(60.0f);
    e.SetLife(0.3f);
    // Faded particles may stay in storage for a while before they are let go, so the size of
    // Particles() is not the number alive; this counts only those that still show.
    const auto live = [&] {
        size_t n = 0;
        for (const auto& p : e.Particles())
            n += e.Faded(p) ? 0 : 1;
        return n;
    };
    Frames(120);
    // About rate × life alive, all behind the ship and flying straight on from where they left.
    EXPECT_GE(live(), 12u);
    EXPECT_LE(live(), 20u);
    const Vec3 before = e.PositionOf(e.Particles().back());
    const ParticleEmitter::Particle newest = e.Particles().back();
    for (const auto& p : e.Particles()) {
        if (e.Faded(p)) continue;
        EXPECT_LT(e.PositionOf(p).z, ship->Position().z + 1e-3f);
    }
    Frames(1);
    // newest is a copy, yet its position still advances: PositionOf works it out from the
    // particle's own data and the clock. It moves by its own velocity for 1/60 s and is not
    // dragged along by the ship.
    EXPECT_NEAR(glm::distance(e.PositionOf(newest), before + newest.velocity / 60.0f), 0.0f, 1e-4f);
    // A long steady stream: the same number alive, the faded ones let go, no new storage.
    const size_t capacity = e.Capacity();
    // Twenty seconds at 60 a second is about 1200 new particles, far more than are alive at once,
    // so the storage must reuse the room of faded ones to keep its capacity.
    Frames(1200);
    EXPECT_GE(live(), 12u);
    EXPECT_LE(live(), 20u);
    EXPECT_LE(e.Particles().size(), 2 * 20u + 2);
    EXPECT_EQ(e.Capacity(), capacity);

    // Paused: the stream keeps its place.
    const size_t n = e.Particles().size();
    const Vec3 held = e.PositionOf(e.Particles().front());
    world().SetTimeScale(0.0f);
    Frames(30);
    EXPECT_EQ(e.Particles().size(), n);
    EXPECT_EQ(e.PositionOf(e.Particles().front()), held);
}

// --- offscreen frames ------------------------------------------------------------------------------

/// An offscreen GL ES 3 context through SDL's offscreen video driver, shared by the drawing tests.
class GlContext {
  public:
    // Kept to the end of the process: unloading the GL driver mid-exit would leave its own
    // allocations unnamed for the leak checker.
    static GlContext& Get() {
        // Set up on first use and then shared. A failed set-up is kept too, so later tests read
        // the same error and skip instead of trying again.
        static GlContext* c = new GlContext();
        return *c;
    }
    // Both parts are needed: a context can exist while the renderer failed to start on it.
    bool Ok() const { return context_ != nullptr && rendererReady_; }
    const std::string& Error() const { return error_; }

  private:
    GlContext() {
        // The hint must come before the video subsystem starts, because SDL picks its driver
        // there. Each step that fails stores its error and returns, which leaves Ok() false.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error_ = SDL_GetError();
            return;
        }
        // SDL reads these attributes when it creates the window and the context, so they have to
        // be set before either exists.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("render tests", 0, 0, 160, 120, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) {
            error_ = SDL_GetError();
            return;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error_ = SDL_GetError();
            return;
        }
        // Renderer::Init comes after this, since GL calls act on the context that is current on
        // the thread.
        SDL_GL_MakeCurrent(window_, context_);
        rendererReady_ = Renderer::Init(&error_);
    }
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool rendererReady_ = false;
    std::string error_;
};

// Draws into the shared context and checks the pixels read back. The screen is set to the size of
// the hidden window, so a point from WorldToScreenPoint can be used directly as a pixel position
// in the picture.
class RenderFrame : public RenderTest {
  protected:
    static constexpr int kW = 160, kH = 120;
    void SetUp() override {
        RenderTest::SetUp();
        // GTEST_SKIP returns from SetUp and the test body is not run, so a machine without such a
        // context reports a skip rather than a failure.
        if (!GlContext::Get().Ok()) GTEST_SKIP() << "no offscreen GL ES 3: " << GlContext::Get().Error();
        Screen::SetSize(kW, kH);
        Renderer::SetBloom(true);
    }
    void TearDown() override {
        // These settings belong to the renderer and not to the world, so they would carry over
        // into the next test if they were not put back.
        Renderer::SetBloom(true);
        Renderer::SetAntialiasing(4);
        RenderTest::TearDown();
    }
    MeshRenderer& MakeBox(Vec3 at, MaterialPtr material, float size = 1.0f) {
        GameObject* o = world().Create("box");
        o->SetPosition(at);
        o->SetLocalScale(Vec3(size));
        MeshRenderer& r = o->AddComponent<MeshRenderer>();
        r.mesh = Meshes::Box();
        r.material = std::move(material);
        // Lets a test draw right after making its boxes: no frame need run before the renderer is
        // in the drawing list.
        world().FlushLoads();
        return r;
    }
    /// Draws one frame and reads it back, bottom row first.
    void Draw(float scale = 1.0f) {
        Renderer::DrawScene(kW, kH, scale);
        // Emptied before every read, so no pixel of the previous picture can be mistaken for the
        // new one.
        pixels_.assign(static_cast<size_t>(kW * kH * 4), 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        // The error flag covers the drawing calls as well as the read. A failure here ends only
        // Draw, and the calling test goes on.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    Vec3 Pixel(int x, int y) const {
        // Four bytes a pixel, rows from the bottom: pixel (80, 60) starts at byte (60 × 160 + 80)
        // × 4 = 38720. The caller must keep x and y inside the picture, as nothing is clamped
        // here.
        const uint8_t* p = &pixels_[static_cast<size_t>((y * kW + x) * 4)];
        return Vec3(p[0], p[1], p[2]) / 255.0f;
    }
    /// The median brightness of a 5×5 block: the background there, whatever single star sits in it.
    float BackgroundAt(int x, int y) const {
        std::vector<float> v;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const Vec3 c = Pixel(std::clamp(x + dx, 0, kW - 1), std::clamp(y + dy, 0, kH - 1));
                v.push_back(std::max({c.r, c.g, c.b}));
            }
        }
        // Of 25 values, index 12 is the middle one, so up to 12 bright pixels leave the result
        // alone. Near a border the clamping repeats the edge pixels, which keeps the count at 25.
        std::nth_element(v.begin(), v.begin() + 12, v.end());
        return v[12];
    }
    std::vector<uint8_t> pixels_;
};

TEST_F(RenderFrame, BoxAppearsWhereTheCameraProjectsIt) {
    Camera& cam = MakeCamera(Vec3(0, 0, -5), EulerDegrees(Vec3(0, 20, 0)));
    const Vec3 at = cam.Object().Position() + cam.Object().Forward() * 12.0f + cam.Object().Right() * 2.5f +
                    cam.Object().Up() * 1.5f;
    const MaterialPtr red = MakeMaterial(Vec4(1, 0, 0, 1), Vec3(0.2f, 0, 0), true);
    MeshRenderer& box = MakeBox(at, red);
    const Vec3 s = cam.WorldToScreenPoint(at);
    // The box must lie clearly right of and above the centre; otherwise a picture drawn mirrored
    // or upside down could pass as well.
    ASSERT_GT(s.x, kW * 0.55f);
    ASSERT_GT(s.y, kH * 0.55f);
    struct Mode {
        bool bloom;
        int samples;
    };
    for (const Mode mode : {Mode{false, 4}, Mode{true, 4}, Mode{true, 0}}) {
        SCOPED_TRACE(testing::Message() << "bloom " << mode.bloom << ", samples " << mode.samples);
        Renderer::SetBloom(mode.bloom);
        Renderer::SetAntialiasing(mode.samples);
        Draw();
        const Vec3 c = Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
        EXPECT_GT(c.r, 0.7f);
        EXPECT_LT(c.g, 0.35f);
        EXPECT_LT(c.b, 0.35f);
        // The opposite corner of the view is empty space.
        EXPECT_LT(BackgroundAt(kW / 5, kH / 5), 0.25f);
        EXPECT_EQ(Renderer::LastStats().meshInstances, 1);
    }

    // Team colours: a new material on the same renderer shows at once.
    box.SetMaterial(MakeMaterial(Vec4(0, 1, 0, 1), Vec3(0), true));
    Draw();
    const Vec3 c = Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_GT(c.g, 0.7f);
    EXPECT_LT(c.r, 0.35f);
}

TEST_F(RenderFrame, AScaledSceneIsDrawnSmallerAndFillsTheWindowInPlace) {
    // A render scale below 1 draws the scene with fewer pixels and scales it up: the box shows where it
    // does at full scale, across the whole window, with bloom or without; at 1 the scene is the window.
    Camera& cam = MakeCamera(Vec3(0, 0, -5), EulerDegrees(Vec3(0, 20, 0)));
    const Vec3 at = cam.Object().Position() + cam.Object().Forward() * 12.0f + cam.Object().Right() * 2.5f +
                    cam.Object().Up() * 1.5f;
    MakeBox(at, MakeMaterial(Vec4(1, 0, 0, 1), Vec3(0.2f, 0, 0), true));
    const Vec3 s = cam.WorldToScreenPoint(at);
    struct Case {
        bool bloom;
        float scale;
        int sceneWidth, sceneHeight;
    };
    // The scale is held between a quarter and 1: 0.5 gives 80×60, 0.1 is raised to 0.25 and gives
    // 40×30, and 2.0 is lowered to 1 and gives 160×120.
    for (const Case c :
         {Case{true, 1.0f, kW, kH}, Case{true, 0.5f, kW / 2, kH / 2}, Case{false, 0.5f, kW / 2, kH / 2},
          Case{false, 0.1f, kW / 4, kH / 4}, Case{true, 2.0f, kW, kH}}) {
        SCOPED_TRACE(testing::Message() << "bloom " << c.bloom << ", scale " << c.scale);
        Renderer::SetBloom(c.bloom);
        Renderer::SetAntialiasing(0);
        // Magenta where nothing is drawn.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Draw(c.scale);
        EXPECT_EQ(Renderer::LastSceneWidth(), c.sceneWidth);
        EXPECT_EQ(Renderer::LastSceneHeight(), c.sceneHeight);
        // The box sits in the top right quarter, outside the half-size scene's own pixels: it shows
        // there only if the scene was scaled up over the whole window.
        const Vec3 box = Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
        EXPECT_GT(box.r, 0.7f);
        EXPECT_LT(box.g, 0.35f);
        EXPECT_LT(BackgroundAt(kW / 5, kH / 5), 0.25f);
        // The fourth corner, (0, 0), is left out because it lies within the small scene's own
        // pixels and would be covered even without scaling up.
        for (const auto& [x, y] : {std::pair{kW - 1, kH - 1}, std::pair{0, kH - 1}, std::pair{kW - 1, 0}}) {
            const Vec3 p = Pixel(x, y);
            EXPECT_FALSE(p.r > 0.9f && p.b > 0.9f && p.g < 0.1f) << "nothing drawn at " << x << ", " << y;
        }
    }
}

TEST_F(RenderFrame, LitFacesTowardsTheLightAreBright) {
    // The sun shines over the camera's shoulder onto the face the camera sees; if faces wound the
    // wrong way the far, unlit face would show instead.
    MakeCamera(Vec3(0));
    GameObject* sun = world().Create("Sun");
    // The light travels along its object's forward, here +z, the same way the camera looks.
    sun->SetRotation(LookRotation(Vec3(0, 0, 1)));
    DirectionalLight& light = sun->AddComponent<DirectionalLight>();
    light.ambient = Vec3(0.05f);
    const MaterialPtr grey = MakeMaterial(Vec4(0.8f, 0.8f, 0.8f, 1));
    MakeBox(Vec3(0, 0, 10), grey, 3.0f);
    // Bloom would add light from around the face, so it is off while brightness is compared.
    Renderer::SetBloom(false);
    Draw();
    const float lit = Pixel(kW / 2, kH / 2).g;
    EXPECT_GT(lit, 0.6f);

    sun->SetRotation(LookRotation(Vec3(0, 0, -1)));  // now from behind the box
    Draw();
    // Only the small ambient part is left on the visible face, so it must fall below half of the
    // lit value.
    EXPECT_LT(Pixel(kW / 2, kH / 2).g, lit * 0.5f);
}

TEST_F(RenderFrame, OnlyWhatTheCameraSeesIsDrawn) {
    MakeCamera(Vec3(0));
    const MaterialPtr m = MakeMaterial(Vec4(1));
    MakeBox(Vec3(0, 0, 10), m);
    MakeBox(Vec3(0, 0, -10), m);    // behind
    MakeBox(Vec3(500, 0, 10), m);   // far to the side
    MakeBox(Vec3(0, 0, 30000), m);  // beyond the far plane
    MakeBox(Vec3(7, 0, 10), m, 4);  // only its edge is in view, but that counts
    Draw();
    // The first box and the last one count. The large one spans x from 5 to 9, so the view test
    // has to take a mesh's size into account and not its centre alone.
    EXPECT_EQ(Renderer::LastStats().meshInstances, 2);
}

TEST_F(RenderFrame, SeeThroughMeshesBlendFarToNear) {
    // Half-transparent red in front of half-transparent green: the red one is drawn last and
    // dominates, whichever was made first.
    MakeCamera(Vec3(0));
    // The near box is made first, so drawing in the order of creation would be the wrong order
    // here.
    MakeBox(Vec3(0, 0, 10), MakeMaterial(Vec4(1, 0, 0, 0.5f), Vec3(0), true), 2.0f);
    MakeBox(Vec3(0, 0, 20), MakeMaterial(Vec4(0, 1, 0, 0.5f), Vec3(0), true), 6.0f);
    Renderer::SetBloom(false);
    Draw();
    const Vec3 c = Pixel(kW / 2, kH / 2);
    // Over a dark sky green leaves 0.5, then red covers half of it: red 0.5, green 0.5 × 0.5 =
    // 0.25. The wrong order would swap the two values. The tolerance leaves room for the sky,
    // which still shows at a quarter of its strength.
    EXPECT_NEAR(c.r, 0.5f, 0.06f);
    EXPECT_NEAR(c.g, 0.25f, 0.06f);
}

TEST_F(RenderFrame, OneDrawPerMeshAndMaterial) {
    MakeCamera(Vec3(0));
    const MaterialPtr red = MakeMaterial(Vec4(1, 0, 0, 1));
    MakeBox(Vec3(0, 0, 20), red);
    Draw();
    // The count for a single box includes whatever else a frame draws, so the later check needs
    // only the difference.
    const int single = Renderer::LastStats().drawCalls;

    // Two hundred more boxes in two colours and forty spheres: three more draws, not two hundred.
    const MaterialPtr blue = MakeMaterial(Vec4(0, 0, 1, 1));
    for (int i = 0; i < 200; ++i) {
        MakeBox(Vec3(static_cast<float>(i % 20) - 10.0f, static_cast<float>(i / 20) - 5.0f, 30.0f),
                i % 2 ? red : blue, 0.5f);
    }
    for (int i = 0; i < 40; ++i) {
        MakeBox(Vec3(static_cast<float>(i % 8) - 4.0f, static_cast<float>(i / 8) - 2.0f, 25.0f), red, 0.4f)
            .mesh = Meshes::Sphere();
    }
    Draw();
    EXPECT_EQ(Renderer::LastStats().meshInstances, 241);
    // The instances are 1 + 200 + 40 = 241. The hundred red boxes join the draw of the first box,
    // since mesh and material are the same; the blue boxes need one more draw and the red spheres
    // another, which makes two.
    EXPECT_EQ(Renderer::LastStats().drawCalls, single + 2);
}

TEST_F(RenderFrame, AMeshAFewPixelsAcrossIsDrawnAsItsBoxInItsPlaceAndColour) {
    Camera& cam = MakeCamera(Vec3(0));
    const MaterialPtr red = MakeMaterial(Vec4(1, 0, 0, 1), Vec3(0), true);
    MeshRenderer& ball = MakeBox(Vec3(0), red, 5.0f);
    ball.mesh = Meshes::Sphere();
    Renderer::SetBloom(false);
    struct Case {
        float distance;
        int far;
    };
    // Size on screen falls with distance: at 150 the ball is 20 / 150, between a seventh and an
    // eighth, as wide as at 20. Only there is it counted as far, and it must still show red at its
    // projected place.
    for (const Case c : {Case{20.0f, 0}, Case{150.0f, 1}}) {
        SCOPED_TRACE(testing::Message() << "at " << c.distance);
        const Vec3 at(2.0f, 1.0f, c.distance);
        ball.Object().SetPosition(at);
        Draw();
        EXPECT_EQ(Renderer::LastStats().farInstances, c.far);
        const Vec3 s = cam.WorldToScreenPoint(at);
        const Vec3 p = Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
        EXPECT_GT(p.r, 0.7f);
        EXPECT_LT(p.g, 0.35f);
    }
}

TEST_F(RenderFrame, TheNebulaShowsInTheSkyAndDiffersAcrossIt) {
    // The clouds are baked into a cube map once; every direction must find its own part of them.
    Camera& cam = MakeCamera(Vec3(0));
    Renderer::SetBloom(false);
    float least = 1.0f, most = 0.0f;
    // Six looks along the axes and one between them. The two vertical ones carry a small z,
    // because a look straight along the up direction leaves the roll of the rotation undefined.
    for (const Vec3 look : {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0.01f), Vec3(0, -1, 0.01f),
                            Vec3(0, 0, 1), Vec3(0, 0, -1), Vec3(0.6f, 0.35f, 0.7f)}) {
        cam.Object().SetRotation(LookRotation(glm::normalize(look)));
        Draw();
        const float b = BackgroundAt(kW / 2, kH / 2);
        least = std::min(least, b);
        most = std::max(most, b);
    }
    EXPECT_GT(most, 0.05f);          // the bright side of the clouds is there
    EXPECT_GT(most - least, 0.02f);  // and it is not one flat colour
}

TEST_F(RenderFrame, BloomSpreadsLightAroundBrightThingsAndSwitchesOff) {
    // The probe pixel was chosen on the multisampled path, which a software rasterizer leaves out
    // by default: ask for it.
    Renderer::SetAntialiasing(4);
    MakeCamera(Vec3(0));
    MakeBox(Vec3(0, 0, 20), MakeMaterial(Vec4(1), Vec3(1), true), 0.8f);
    const int x = kW / 2 + 9, y = kH / 2;  // a few pixels clear of the box's edge
    Renderer::SetBloom(false);
    Draw();
    const float plain = Pixel(x, y).g;
    Renderer::SetBloom(true);
    Draw();
    const float glowing = Pixel(x, y).g;
    EXPECT_TRUE(Renderer::Bloom());
    // The box is the same in both pictures, so the difference is what bloom adds. The margin of
    // 0.05 is about 13 steps of 255, well above rounding.
    EXPECT_GT(glowing, plain + 0.05f);
}

TEST_F(RenderFrame, LeavesTheStateReadyForTheGuiPass) {
    MakeCamera(Vec3(0));
    MakeBox(Vec3(0, 0, 10), MakeMaterial(Vec4(1)));
    for (bool bloom : {true, false}) {
        SCOPED_TRACE(bloom ? "bloom" : "no bloom");
        Renderer::SetBloom(bloom);
        Draw();
        // The starting values of -1 make sure that a query which writes nothing fails the checks
        // below instead of passing as 0.
        GLint fbo = -1, program = -1, vao = -1, viewport[4] = {};
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(fbo, 0);
        EXPECT_EQ(program, 0);
        EXPECT_EQ(vao, 0);
        EXPECT_EQ(viewport[2], kW);
        EXPECT_EQ(viewport[3], kH);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

TEST_F(RenderFrame, EffectsGlowOverTheBackground) {
    MakeCamera(Vec3(0));
    ParticleBurst& b = MakeBurst(Vec3(0, 0, 20), 1.0f, 6.0f);
    b.speedMin = b.speedMax = 0.0f;  // all at the centre
    GameObject* shot = world().Create("shot");
    shot->SetPosition(Vec3(-6, -4, 20));
    shot->AddComponent<Mover>().velocity = Vec3(0, 40, 0);
    Trail& t = shot->AddComponent<Trail>();
    t.widthStart = 1.0f;
    t.colorStart = Vec4(0.3f, 0.6f, 1.0f, 1.0f);
    // Twelve frames are 0.2 s, less than the shortest particle life of 0.5 s, so the whole burst
    // is still there. In that time the shot climbs 40 × 0.2 = 8 units, from y = -4 to about 4.
    Frames(12);
    Draw();
    EXPECT_GT(Renderer::LastStats().particles, 0);
    const Vec3 centre = Pixel(kW / 2, kH / 2);
    EXPECT_GT(centre.r, 0.6f);
    // The trail ran up the screen's left side, bluish.
    Camera* cam = Camera::Main();
    const Vec3 mid = cam->WorldToScreenPoint(t.Points()[t.Points().size() / 2].position);
    const Vec3 c = Pixel(static_cast<int>(mid.x), static_cast<int>(mid.y));
    EXPECT_GT(c.b, 0.4f);
    EXPECT_GT(c.b, c.r);
}

TEST_F(RenderFrame, TexturesUploadWhenDirtyAndFreeTheirName) {
    GLuint name = 0;
    {
        // The inner scope ends the texture's life while the context is still current, so the check
        // after it can see whether the GL name was freed too.
        Texture2D tex(2, 2);
        tex.SetPixel(0, 0, Vec4(1, 0, 0, 1));
        name = Renderer::TextureFor(tex);
        ASSERT_NE(name, 0u);
        EXPECT_FALSE(tex.dirty);
        EXPECT_TRUE(glIsTexture(name));
        tex.SetPixel(1, 1, Vec4(0, 1, 0, 1));
        tex.Apply();
        // A changed texture is uploaded again under the name it already has, so anything holding
        // that name stays valid.
        EXPECT_EQ(Renderer::TextureFor(tex), name);
        EXPECT_FALSE(tex.dirty);
    }
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(RenderFrame, NoCameraDrawsBlack) {
    MakeBox(Vec3(0, 0, 10), MakeMaterial(Vec4(1)));
    Draw();
    // The box is in the drawing list, but with no camera neither it nor the sky may show, hence
    // the comparison with exact black.
    EXPECT_EQ(Pixel(kW / 2, kH / 2), Vec3(0.0f));
}

}  // namespace
}  // namespace qd::test
