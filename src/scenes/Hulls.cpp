/*
 * Composes every model from boxes, spheres, cylinders and cones, placed by centre, size and a turn
 * in degrees, with +z as the front and y up. Ship functions pass a shape lambda to MakeParts,
 * which gives it one builder per material; single-mesh models use the QD_MESH macro, and rocks and
 * planets come from a subdivided sphere. Each result sits in a function-local static, so the first
 * call does the building and later calls return the same meshes. Painted and glowing pieces are
 * set slightly proud of the plating, because faces in the same plane would flicker.
 */
#include "scenes/Hulls.h"

#include <array>
#include <cmath>
#include <memory>

namespace qd::Hulls {
namespace {

using Meshes::Builder;
using V = Vec3;

constexpr float kPi = 3.14159265358979f;
// Sizes are given in the primitive's own axes, before this turn: y becomes the length along z, and
// z becomes the height. The fighter's nose, sized (0.9, 1.6, 0.55), is thus 0.9 wide, 1.6 long and
// 0.55 high.
const V kAlongZ(90.0f, 0.0f, 0.0f);  // turns a y-axis primitive (cone tip) to point along +z

MeshPtr Box() {
    return Meshes::Box();
}
MeshPtr Sph() {
    return Meshes::Sphere();
}
MeshPtr Cyl() {
    return Meshes::Cylinder();
}
MeshPtr Cone() {
    return Meshes::Cone();
}

/// A sphere split `levels` times from an octahedron, each vertex pushed out by `bump` (a function of
/// the unit direction), with flat faces. The engine's builder gives it its own mesh id.
template <class Bump>
MeshPtr Sphere(int levels, Bump bump) {
    // The eight faces of an octahedron with its corners on the unit sphere. Each level multiplies
    // them by four, so 2 levels give 128 triangles and 4 levels give 2048.
    std::vector<std::array<V, 3>> tris = {
        {V(0, 1, 0), V(0, 0, 1), V(1, 0, 0)},    {V(0, 1, 0), V(1, 0, 0), V(0, 0, -1)},
        {V(0, 1, 0), V(0, 0, -1), V(-1, 0, 0)},  {V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1)},
        {V(0, -1, 0), V(1, 0, 0), V(0, 0, 1)},   {V(0, -1, 0), V(0, 0, -1), V(1, 0, 0)},
        {V(0, -1, 0), V(-1, 0, 0), V(0, 0, -1)}, {V(0, -1, 0), V(0, 0, 1), V(-1, 0, 0)},
    };
    for (int l = 0; l < levels; ++l) {
        std::vector<std::array<V, 3>> next;
        next.reserve(tris.size() * 4);
        for (const auto& t : tris) {
            // Normalizing lifts each edge midpoint back onto the unit sphere. Two triangles that
            // share an edge compute the same midpoint, so the surface stays closed after any
            // number of levels.
            const V ab = glm::normalize(t[0] + t[1]), bc = glm::normalize(t[1] + t[2]),
                    ca = glm::normalize(t[2] + t[0]);
            // Three corner triangles and the middle one replace the parent, all keeping its
            // winding.
            next.push_back({t[0], ab, ca});
            next.push_back({ab, t[1], bc});
            next.push_back({ca, bc, t[2]});
            next.push_back({ab, bc, ca});
        }
        tris.swap(next);
    }
    auto m = std::make_shared<Mesh>();
    for (const auto& t : tris) {
        // The factor 0.5 turns the unit radius into a diameter of 1 when bump returns 1. Since
        // bump sees only the direction, corners shared by neighbouring faces move together and no
        // cracks open.
        std::array<V, 3> p;
        for (int i = 0; i < 3; ++i)
            p[static_cast<size_t>(i)] = t[static_cast<size_t>(i)] * (0.5f * bump(t[static_cast<size_t>(i)]));
        V n = glm::cross(p[1] - p[0], p[2] - p[0]);
        // The corner sum points away from the centre, so a negative dot product means the face
        // looks inward; swapping two corners turns it round. The normal is then computed again
        // from the final order.
        if (glm::dot(n, p[0] + p[1] + p[2]) < 0.0f) std::swap(p[1], p[2]);
        n = glm::normalize(glm::cross(p[1] - p[0], p[2] - p[0]));
        // Taken before the corners are appended, so the indices refer to this face's own three
        // vertices. Nothing is shared between faces, which lets each keep one flat normal.
        const auto base = static_cast<uint32_t>(m->vertices.size());
        for (const V& q : p)
            m->vertices.push_back({q, n});
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
    }
    return Builder().Add(m, Mat4(1.0f)).Build();
}

/// Smooth, repeatable lumps from a few sines of the direction.
float Lumps(V d, int seed) {
    // Shifts the phase of the waves, so each seed gives another shape and the same seed always
    // gives the same one.
    const float s = static_cast<float>(seed) * 1.7f + 0.3f;
    float r = 1.0f;
    r += 0.16f * std::sin(3.1f * d.x + 1.3f * s) * std::cos(2.7f * d.y + s);
    r += 0.12f * std::sin(4.3f * d.z + 2.1f * s + d.x);
    r += 0.07f * std::sin(7.9f * d.y + 0.7f * s) * std::sin(6.1f * d.x - s);
    // Clipped at zero, this term can only dent the surface. With all terms at their extremes the
    // result stays between 0.55 and 1.35, so the radius never reaches zero and the rock cannot
    // turn inside out.
    r -= 0.10f * std::max(0.0f, std::sin(5.0f * d.x + 3.0f * d.z + s));  // a crater side
    return r;
}

/// Boxes set around a circle of `radius` in the xz plane: a faceted ring.
void RingOfBoxes(Builder& b, float radius, int count, V boxSize, float y = 0.0f) {
    for (int i = 0; i < count; ++i) {
        // Angle 0 lies on +z. The box is turned by the same angle, so its x size runs along the
        // ring and its z size points outward. Neighbouring centres are 2 * radius * sin(pi /
        // count) apart; a wider box overlaps the next one.
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(count);
        b.Add(Box(), V(std::sin(a) * radius, y, std::cos(a) * radius), boxSize,
              V(0.0f, glm::degrees(a), 0.0f));
    }
}

/// A ship's four parts, each built by `shape` into its own builder.
template <class Shape>
Parts MakeParts(Shape shape) {
    Builder hull, paint, canopy, glow;
    shape(hull, paint, canopy, glow);
    Parts r;
    r.hull = hull.Build();
    r.paint = paint.Build();
    r.canopy = canopy.Build();
    r.glow = glow.Build();
    return r;
}

}  // namespace

Parts Fighter() {
    static const Parts p = MakeParts([](Builder& hull, Builder& paint, Builder& canopy, Builder& glow) {
        hull.Add(Box(), V(0, 0, -0.2f), V(0.9f, 0.55f, 3.2f));
        hull.Add(Cone(), V(0, 0, 2.0f), V(0.9f, 1.6f, 0.55f), kAlongZ);
        hull.Add(Box(), V(0, 0.45f, -1.3f), V(0.12f, 0.9f, 1.0f), V(-20, 0, 0));  // tail fin
        hull.Add(Cyl(), V(0, 0, -1.9f), V(0.7f, 0.4f, 0.7f), kAlongZ);
        // Mirrored parts: s flips the x offset and the turns about y and z, while a turn about x
        // is the same on both sides. The other ships use the same scheme.
        for (float s : {-1.0f, 1.0f}) {
            paint.Add(Box(), V(s * 1.45f, -0.05f, -0.5f), V(2.2f, 0.12f, 1.3f), V(0, s * -28.0f, s * -6.0f));
            hull.Add(Box(), V(s * 2.5f, 0.0f, -1.0f), V(0.18f, 0.35f, 1.3f));  // wingtip rails
            glow.Add(Box(), V(s * 2.5f, 0.0f, -1.7f), V(0.2f, 0.2f, 0.12f));
        }
        // Spans y 0.265 to 0.315 over a hull top at 0.275, so the stripe is sunk in slightly and
        // still shows.
        paint.Add(Box(), V(0, 0.29f, 0.2f), V(0.5f, 0.05f, 2.0f));
        canopy.Add(Sph(), V(0, 0.33f, 0.7f), V(0.55f, 0.45f, 1.3f));
        // The disc starts at z -2.095, just inside the nozzle that ends at -2.1, and its rear face
        // shows at -2.145.
        glow.Add(Cyl(), V(0, 0, -2.12f), V(0.5f, 0.05f, 0.5f), kAlongZ);
    });
    return p;
}

Parts Gunship() {
    static const Parts p = MakeParts([](Builder& hull, Builder& paint, Builder& canopy, Builder& glow) {
        hull.Add(Box(), V(0, 0, 0), V(2.4f, 1.3f, 7.0f));
        hull.Add(Box(), V(0, 0.2f, 4.0f), V(1.8f, 0.9f, 1.4f), V(12, 0, 0));
        hull.Add(Box(), V(0, -0.7f, 0.5f), V(1.6f, 0.4f, 4.5f));
        for (float s : {-1.0f, 1.0f}) {
            hull.Add(Cyl(), V(s * 2.0f, -0.1f, -0.8f), V(1.1f, 5.0f, 1.1f), kAlongZ);   // side pods
            // Bridges the gap between the hull side at x 1.2 and the pod's inner edge at 1.45.
            hull.Add(Box(), V(s * 1.4f, -0.1f, -0.5f), V(1.0f, 0.3f, 2.5f));            // pylons
            paint.Add(Box(), V(s * 2.0f, 0.45f, -0.8f), V(0.6f, 0.2f, 4.0f));           // pod stripes
            glow.Add(Cyl(), V(s * 2.0f, -0.1f, -3.35f), V(0.8f, 0.1f, 0.8f), kAlongZ);  // pod engines
        }
        paint.Add(Box(), V(0, 0.67f, -0.5f), V(1.6f, 0.06f, 4.5f));
        paint.Add(Box(), V(0, 0, 3.55f), V(2.45f, 0.35f, 0.1f));
        canopy.Add(Box(), V(0, 0.55f, 4.3f), V(1.2f, 0.4f, 0.8f), V(20, 0, 0));
        glow.Add(Box(), V(0, 0, -3.55f), V(1.6f, 0.7f, 0.1f));
    });
    return p;
}

Parts Bomber() {
    static const Parts p = MakeParts([](Builder& hull, Builder& paint, Builder& canopy, Builder& glow) {
        hull.Add(Box(), V(0, 0, 0), V(2.0f, 1.0f, 6.5f));
        hull.Add(Cone(), V(0, 0, 4.0f), V(1.9f, 1.6f, 0.95f), kAlongZ);
        for (float s : {-1.0f, 1.0f}) {
            hull.Add(Box(), V(s * 3.0f, 0, -1.2f), V(4.6f, 0.3f, 3.2f), V(0, s * -35.0f, 0));  // swept wing
            // Uses the wing's own yaw so that the panel stays aligned with it; change both
            // together.
            paint.Add(Box(), V(s * 4.6f, 0.17f, -2.3f), V(1.6f, 0.06f, 1.6f), V(0, s * -35.0f, 0));
            hull.Add(Box(), V(s * 1.2f, 0.6f, -2.8f), V(0.15f, 1.2f, 1.2f), V(-25, 0, s * 15.0f));  // fins
            hull.Add(Box(), V(s * 2.4f, -0.45f, -0.2f), V(0.25f, 0.5f, 1.6f));                      // pylons
            glow.Add(Cyl(), V(s * 0.6f, 0, -3.3f), V(0.7f, 0.1f, 0.7f), kAlongZ);
        }
        paint.Add(Box(), V(0, 0.52f, 0.8f), V(1.4f, 0.06f, 4.0f));
        canopy.Add(Box(), V(0, 0.55f, 2.7f), V(1.0f, 0.35f, 1.3f), V(14, 0, 0));
    });
    return p;
}

Parts Capital() {
    static const Parts p = MakeParts([](Builder& hull, Builder& paint, Builder& canopy, Builder& glow) {
        hull.Add(Box(), V(0, 0, 0), V(12.0f, 7.0f, 64.0f));                     // spine
        hull.Add(Box(), V(0, -1.0f, 36.0f), V(9.0f, 5.0f, 10.0f), V(8, 0, 0));  // prow
        hull.Add(Cone(), V(0, -1.0f, 43.0f), V(8.0f, 8.0f, 4.5f), kAlongZ);
        hull.Add(Box(), V(0, 6.5f, -14.0f), V(6.0f, 6.0f, 12.0f));  // bridge tower
        hull.Add(Box(), V(0, 10.5f, -16.0f), V(9.0f, 2.0f, 5.0f));
        hull.Add(Box(), V(0, -5.0f, -4.0f), V(8.0f, 3.0f, 40.0f));  // keel
        for (float s : {-1.0f, 1.0f}) {
            hull.Add(Box(), V(s * 8.5f, -0.5f, -22.0f), V(5.0f, 5.0f, 22.0f));  // engine nacelles
            hull.Add(Cyl(), V(s * 8.5f, -0.5f, -34.0f), V(4.5f, 2.0f, 4.5f), kAlongZ);
            glow.Add(Cyl(), V(s * 8.5f, -0.5f, -35.1f), V(3.6f, 0.2f, 3.6f), kAlongZ);
            paint.Add(Box(), V(s * 6.05f, 0.0f, 10.0f), V(0.2f, 2.5f, 30.0f));    // flank bands
            paint.Add(Box(), V(s * 11.05f, 1.2f, -22.0f), V(0.2f, 1.2f, 18.0f));  // nacelle bands
            // Six lit windows a side, 2 long and 5 apart, from z -4 back to -29. Their lower edge
            // at y 2.15 clears the nacelle top at 2.0, which would otherwise hide the rear ones.
            for (int i = 0; i < 6; ++i)
                glow.Add(Box(), V(s * 6.05f, 2.4f, -4.0f - 5.0f * static_cast<float>(i)),
                         V(0.15f, 0.5f, 2.0f));
        }
        paint.Add(Box(), V(0, 3.55f, 18.0f), V(6.0f, 0.2f, 18.0f));
        canopy.Add(Box(), V(0, 10.5f, -13.4f), V(8.0f, 1.0f, 0.4f));
        glow.Add(Box(), V(0, 0.0f, -32.1f), V(8.0f, 4.5f, 0.3f));
    });
    return p;
}

Parts Factory() {
    static const Parts p = MakeParts([](Builder& hull, Builder& paint, Builder& canopy, Builder& glow) {
        hull.Add(Cyl(), V(0, 0, 0), V(26.0f, 4.0f, 26.0f));  // base disc
        hull.Add(Cyl(), V(0, -4.0f, 0), V(18.0f, 4.0f, 18.0f));
        hull.Add(Cone(), V(0, -9.0f, 0), V(12.0f, 6.0f, 12.0f), V(180, 0, 0));
        hull.Add(Box(), V(0, 10.0f, -4.0f), V(7.0f, 16.0f, 7.0f));  // tower
        hull.Add(Box(), V(0, 19.0f, -4.0f), V(10.0f, 3.0f, 10.0f));
        hull.Add(Cyl(), V(0, 26.0f, -4.0f), V(0.5f, 12.0f, 0.5f));  // mast
        // The hangar: an arch facing +z that the drones leave through.
        hull.Add(Box(), V(-5.0f, 6.0f, 7.0f), V(2.0f, 8.0f, 8.0f));
        // The walls leave x -4 to 4 open, and the lintel's underside at 9.5 is 7.5 above the base
        // disc's top. Moving any of these boxes changes the room the drones have.
        hull.Add(Box(), V(5.0f, 6.0f, 7.0f), V(2.0f, 8.0f, 8.0f));
        hull.Add(Box(), V(0, 10.5f, 7.0f), V(12.0f, 2.0f, 8.0f));
        paint.Add(Box(), V(0, 11.8f, 7.0f), V(12.2f, 0.6f, 8.2f));
        // The base has a radius of 13 and these boxes reach 13.2, so the band stands out by 0.2 at
        // the middle of each box.
        RingOfBoxes(paint, 12.6f, 16, V(4.6f, 1.4f, 1.2f), 1.2f);  // the team band round the base
        paint.Add(Box(), V(0, 14.0f, -4.0f), V(7.2f, 2.0f, 7.2f));
        // The mast ends at y 32 and the beacon's lower edge is at 31.8, so the two join.
        glow.Add(Sph(), V(0, 33.0f, -4.0f), V(2.4f, 2.4f, 2.4f));  // beacon
        canopy.Add(Box(), V(0, 19.0f, 1.05f), V(8.0f, 1.2f, 0.2f));
        RingOfBoxes(glow, 13.05f, 24, V(1.0f, 0.5f, 0.2f), -1.2f);  // landing lights
    });
    return p;
}

Parts PlayerShip() {
    static const Parts p = MakeParts([](Builder& hull, Builder& paint, Builder& canopy, Builder& glow) {
        hull.Add(Box(), V(0, 0, 0), V(1.3f, 0.7f, 4.0f));
        hull.Add(Cone(), V(0, 0, 2.6f), V(1.3f, 1.4f, 0.7f), kAlongZ);
        hull.Add(Box(), V(0, 0, -2.3f), V(1.8f, 0.9f, 1.0f));
        for (float s : {-1.0f, 1.0f}) {
            hull.Add(Box(), V(s * 1.8f, 0.0f, -0.7f), V(2.6f, 0.16f, 1.8f),
                     V(0, s * 20.0f, 0));                                     // forward-swept
            paint.Add(Box(), V(s * 3.1f, 0.0f, -0.2f), V(0.4f, 0.5f, 2.6f));  // wingtip cannons
            // The barrel runs from z 0.8 to 2.0 and the cannon housing ends at 1.1, leaving 0.9
            // showing in front.
            hull.Add(Cyl(), V(s * 3.1f, 0.0f, 1.4f), V(0.18f, 1.2f, 0.18f), kAlongZ);
            hull.Add(Box(), V(s * 0.7f, 0.6f, -1.9f), V(0.1f, 0.9f, 1.0f), V(-25, 0, s * -20.0f));
            glow.Add(Cyl(), V(s * 0.5f, 0.0f, -2.82f), V(0.55f, 0.05f, 0.55f), kAlongZ);
        }
        paint.Add(Box(), V(0, 0.36f, -0.3f), V(0.7f, 0.05f, 3.0f));
        canopy.Add(Sph(), V(0, 0.42f, 0.9f), V(0.7f, 0.5f, 1.5f));
    });
    return p;
}

// Defines a function that builds its mesh on the first call. The statements are pasted in with a
// builder named b in scope; the macro is variadic because their commas would otherwise split them
// into separate arguments. The macro adds the last semicolon itself.
#define QD_MESH(Name, ...)            \
    MeshPtr Name() {                  \
        static const MeshPtr m = [] { \
            Builder b;                \
            __VA_ARGS__;              \
            return b.Build();         \
        }();                          \
        return m;                     \
    }

QD_MESH(Turret, b.Add(Cyl(), V(0, 0, 0), V(1.6f, 0.8f, 1.6f));
        b.Add(Box(), V(0, 0.3f, 0.2f), V(1.2f, 0.7f, 1.2f));
        b.Add(Cyl(), V(-0.3f, 0.3f, 1.2f), V(0.18f, 1.6f, 0.18f), kAlongZ);
        b.Add(Cyl(), V(0.3f, 0.3f, 1.2f), V(0.18f, 1.6f, 0.18f), kAlongZ))

QD_MESH(HardPoint, b.Add(Cyl(), V(0, -0.6f, 0), V(5.0f, 1.2f, 5.0f));
        b.Add(Box(), V(0, 0.6f, 0), V(3.4f, 1.8f, 3.8f));
        b.Add(Box(), V(0, 1.2f, -0.8f), V(2.6f, 1.0f, 2.0f));
        b.Add(Cyl(), V(0, 0.6f, 3.2f), V(0.6f, 4.0f, 0.6f), kAlongZ);
        b.Add(Cyl(), V(0, 0.6f, 5.2f), V(0.9f, 0.5f, 0.9f), kAlongZ))

QD_MESH(MissileModel, b.Add(Cyl(), V(0, 0, 0), V(0.35f, 2.0f, 0.35f), kAlongZ);
        b.Add(Cone(), V(0, 0, 1.25f), V(0.35f, 0.5f, 0.35f), kAlongZ);
        b.Add(Box(), V(0, 0, -0.8f), V(0.9f, 0.06f, 0.4f));
        b.Add(Box(), V(0, 0, -0.8f), V(0.06f, 0.9f, 0.4f)))

QD_MESH(LaserBolt, b.Add(Box(), V(0, 0, 0), V(0.22f, 0.22f, 1.0f));
        b.Add(Box(), V(0, 0, 0), V(0.12f, 0.12f, 1.3f)))

QD_MESH(PlasmaBall, b.Add(Sph(), V(0, 0, 0), V(1.0f, 1.0f, 1.6f)))

QD_MESH(Mine, b.Add(Sph(), V(0, 0, 0), V(1.6f, 1.6f, 1.6f)); b.Add(Cyl(), V(0, 0, 0), V(2.0f, 0.3f, 2.0f)))

QD_MESH(
    MineSpikes, for (int i = 0; i < 3; ++i) {
        V e(0.0f);
        // The three passes give turns of (0, 0, 0), (0, 0, 90) and (90, 0, 0), laying the cone
        // along y, x and z in turn. The third is set by the next line, which replaces the whole
        // vector.
        e[i == 2 ? 0 : 2] = i == 1 ? 90.0f : 0.0f;
        if (i == 2) e = kAlongZ;
        // Centred on the origin, a cone of length 3 reaches 1.5 outward, well past the mine's
        // sphere of radius 0.8.
        b.Add(Cone(), V(0), V(0.35f, 3.0f, 0.35f), e);
        b.Add(Cone(), V(0), V(0.35f, 3.0f, 0.35f), e + V(180.0f, 0.0f, 0.0f));
    })

QD_MESH(HealthCross, b.Add(Box(), V(0), V(0.7f, 2.2f, 0.7f)); b.Add(Box(), V(0), V(2.2f, 0.7f, 0.7f)))

QD_MESH(
    AmmoShells, for (int i = -1; i <= 1; ++i) {
        // Shells 0.5 wide at a spacing of 0.65 leave gaps of 0.15. Case and tip meet at y 0.45.
        b.Add(Cyl(), V(static_cast<float>(i) * 0.65f, -0.2f, 0), V(0.5f, 1.3f, 0.5f));
        b.Add(Cone(), V(static_cast<float>(i) * 0.65f, 0.75f, 0), V(0.5f, 0.6f, 0.5f));
    })

QD_MESH(MissileCrate, b.Add(Cyl(), V(0, 0, 0), V(0.6f, 2.0f, 0.6f));
        b.Add(Cone(), V(0, 1.3f, 0), V(0.6f, 0.7f, 0.6f)); b.Add(Box(), V(0, -0.8f, 0), V(1.6f, 0.5f, 0.08f));
        b.Add(Box(), V(0, -0.8f, 0), V(0.08f, 0.5f, 1.6f)))

QD_MESH(PickupShell, RingOfBoxes(b, 1.9f, 10, V(1.1f, 0.18f, 0.18f)))

QD_MESH(
    StationHub, b.Add(Cyl(), V(0, 0, 0), V(40.0f, 30.0f, 40.0f));
    b.Add(Cone(), V(0, 25.0f, 0), V(40.0f, 20.0f, 40.0f));
    b.Add(Cone(), V(0, -25.0f, 0), V(40.0f, 20.0f, 40.0f), V(180, 0, 0));
    b.Add(Cyl(), V(0, 0, 0), V(8.0f, 110.0f, 8.0f)); b.Add(Sph(), V(0, 56.0f, 0), V(12.0f, 12.0f, 12.0f));
    b.Add(Box(), V(0, -58.0f, 0), V(18.0f, 6.0f, 18.0f)); for (int i = 0; i < 4; ++i) {
        const float a = static_cast<float>(i) * 90.0f;
        // The sine and cosine need radians, while the box's turn takes degrees. Using one angle
        // for both points the spoke's long z side away from the hub.
        const float r = glm::radians(a);
        b.Add(Box(), V(std::sin(r) * 62.0f, 0, std::cos(r) * 62.0f), V(6.0f, 5.0f, 48.0f),
              V(0, a, 0));  // spokes
    })

QD_MESH(StationRing, RingOfBoxes(b, 90.0f, 36, V(17.0f, 10.0f, 12.0f));
        RingOfBoxes(b, 90.0f, 12, V(10.0f, 14.0f, 16.0f)))

QD_MESH(
    StationPanels, for (float s
                        : {-1.0f, 1.0f}) {
        for (int i = 0; i < 3; ++i) {
            // Panel centres lie at 150, 184 and 218 on each side, so panels 30 wide leave gaps of
            // 4.
            b.Add(Box(), V(s * (150.0f + 34.0f * static_cast<float>(i)), -40.0f, 0), V(30.0f, 0.6f, 60.0f));
        }
        // This beam runs from x 110 to 230 and crosses all three panels; being 1.5 thick against
        // 0.6, it shows above and below them.
        b.Add(Box(), V(s * 170.0f, -40.0f, 0), V(120.0f, 1.5f, 2.0f));
    })

QD_MESH(StationWindows, RingOfBoxes(b, 96.05f, 36, V(6.0f, 1.4f, 0.3f), 1.5f);
        RingOfBoxes(b, 20.05f, 16, V(3.0f, 1.0f, 0.3f), 8.0f);
        RingOfBoxes(b, 20.05f, 16, V(3.0f, 1.0f, 0.3f), -8.0f))

QD_MESH(RadarDish, b.Add(Cone(), V(0, 0, 0), V(14.0f, 3.0f, 14.0f), V(180, 0, 0));
        b.Add(Cyl(), V(0, 3.0f, 0), V(0.6f, 8.0f, 0.6f)); b.Add(Sph(), V(0, 7.0f, 0), V(1.5f, 1.5f, 1.5f)))

#undef QD_MESH

MeshPtr Asteroid(int variant) {
    // All four rocks are built together on the first call, whichever variant is asked for.
    static const std::array<MeshPtr, 4> rocks = [] {
        std::array<MeshPtr, 4> a;
        for (int i = 0; i < 4; ++i)
            a[static_cast<size_t>(i)] = Sphere(2, [i](V d) { return Lumps(d, i); });
        return a;
    }();
    // The mask keeps the index within 0 to 3 for any input: 5 gives rock 1, and -1 gives rock 3.
    return rocks[static_cast<size_t>(variant & 3)];
}

MeshPtr SmoothSphere() {
    // A constant bump of 1 leaves a plain sphere; the roundness comes from the 2048 small flat
    // faces.
    static const MeshPtr m = Sphere(4, [](V) { return 1.0f; });
    return m;
}

}  // namespace qd::Hulls
