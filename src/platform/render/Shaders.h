// The GLSL ES 3.00 programs of the 3D view, and the helper that builds them. Internal to the
// renderer; needs a current GL ES 3 context.
#pragma once

#include <cstdint>
#include <string>

namespace qd::Shaders {

/// Compiles and links a program; 0 with the compiler's log in `error` on failure.
uint32_t Build(const char* name, const char* vertex, const char* fragment, std::string* error);

// Lit or unlit meshes, one instance per renderer: a 3×4 model matrix in attributes 2..4.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// The background over a full-screen triangle: the nebula (clouds and a faint galactic band, baked
// once into a cube map by kNebulaFragment, one face at a time) and the sun's glow.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kNebulaFragment;
// Stars as points at infinity.
extern const char* const kStarVertex;
extern const char* const kStarFragment;
// Camera-facing additive particles, one instance per particle.
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
// Ribbon trails built on the CPU.
extern const char* const kTrailVertex;
extern const char* const kTrailFragment;
// Post-processing over a full-screen triangle.
extern const char* const kPostVertex;
extern const char* const kBrightFragment;
extern const char* const kBlurFragment;
extern const char* const kCompositeFragment;

}  // namespace qd::Shaders
