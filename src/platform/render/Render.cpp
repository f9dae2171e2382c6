// Materials, mesh renderers, the camera's projection and the scene light; the drawing lists they
// register with. Everything here works without a GL context.
#include <atomic>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/render/RenderLists.h"

namespace qd {

namespace RenderLists {
// A function-local static is built on the first call, so code running during another file's static
// initialisation still finds a constructed list.
std::vector<MeshRenderer*>& MeshRenderers() {
    static std::vector<MeshRenderer*> list;
    return list;
}
std::vector<ParticleBurst*>& Bursts() {
    static std::vector<ParticleBurst*> list;
    return list;
}
std::vector<ParticleEmitter*>& Emitters() {
    static std::vector<ParticleEmitter*> list;
    return list;
}
std::vector<Trail*>& Trails() {
    static std::vector<Trail*> list;
    return list;
}
// An emitter's renderIndex picks its entry here as well as in Emitters(). The streams are held by
// value, so growth of the vector moves them: keep a Stream pointer or reference only until the
// list next changes.
std::vector<ParticleEmitter::Stream>& Streams() {
    static std::vector<ParticleEmitter::Stream> states;
    return states;
}
std::vector<Trail::Ribbon>& Ribbons() {
    static std::vector<Trail::Ribbon> states;
    return states;
}
std::vector<DirectionalLight*>& Lights() {
    static std::vector<DirectionalLight*> list;
    return list;
}
VisualRandom& Visual() {
    static VisualRandom generator;
    return generator;
}
Vec3 VisualRandom::Direction() {
    // Equal steps of z cut equal areas from a sphere, so a uniform z and a uniform angle favour no
    // direction, the poles included. For z = 0.6 the circle's radius r is 0.8, and the result has
    // length 1.
    const float z = Range(-1.0f, 1.0f);
    const float a = Range(0.0f, 6.2831853f);
    // Rounding could take 1 - z * z just below zero near the poles, and the root would then be
    // NaN.
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vec3(r * std::cos(a), r * std::sin(a), z);
}
}  // namespace RenderLists

namespace {
std::atomic<uint32_t> nextMaterialId{1};
}

MaterialPtr MakeMaterial(Vec4 baseColor, Vec3 emission, bool unlit, bool additive) {
    auto m = std::make_shared<Material>();
    m->baseColor = baseColor;
    m->emission = emission;
    m->unlit = unlit;
    m->additive = additive;
    // fetch_add returns the value before the increment, so the first material gets 1 and 0 stays
    // the mark of a Material not made here. Equal arguments still give a new id on each call.
    m->id = nextMaterialId.fetch_add(1);
    return m;
}

// --- mesh renderer ---------------------------------------------------------------------------------

void MeshRenderer::OnEnable() {
    RenderLists::Add(RenderLists::MeshRenderers(), this);
}
void MeshRenderer::OnDisable() {
    RenderLists::Remove(RenderLists::MeshRenderers(), this);
}
// Also unlists here, so that a renderer destroyed while still enabled leaves no dangling pointer
// in the list.
MeshRenderer::~MeshRenderer() {
    RenderLists::Remove(RenderLists::MeshRenderers(), this);
}

// --- camera ----------------------------------------------------------------------------------------

Mat4 Camera::ViewMatrix() const {
    // The inverse of the camera's rotation and position (scale ignored): view space keeps the world's
    // handedness, x right, y up, z along the camera's forward.
    const GameObject& o = Object();
    // The conjugate is the inverse only for a unit quaternion, hence the normalisation first.
    const Quat inv = glm::conjugate(glm::normalize(o.Rotation()));
    // The translation applies first: an unrotated camera at z = -10 sees the world origin at view
    // z = 10.
    return glm::mat4_cast(inv) * glm::translate(Mat4(1.0f), -o.Position());
}

Mat4 Camera::ProjectionMatrix() const {
    const int w = Screen::Width(), h = Screen::Height();
    return ProjectionMatrix((w > 0 && h > 0) ? static_cast<float>(w) / static_cast<float>(h) : 1.0f);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    // Clip w equals view z in this projection. At 60 degrees, a point 10 ahead meets the top edge
    // at y = 10 * tan(30°), about 5.77.
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect > 0.0f ? aspect : 1.0f, nearClip, farClip);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec4 view = ViewMatrix() * Vec4(world, 1.0f);
    const Vec4 clip = ProjectionMatrix() * view;
    // Keeps the divisor off zero for points in the camera's own plane, without changing its sign.
    // Behind the camera w is negative, so x and y come out mirrored: check that z is positive
    // before using them.
    const float w = std::fabs(clip.w) > 1e-6f ? clip.w : (clip.w < 0.0f ? -1e-6f : 1e-6f);
    const Vec2 ndc = Vec2(clip.x, clip.y) / w;
    return Vec3((ndc.x * 0.5f + 0.5f) * static_cast<float>(Screen::Width()),
                (ndc.y * 0.5f + 0.5f) * static_cast<float>(Screen::Height()), view.z);
}

Camera* Camera::Main() {
    GameObject* o = World::Get().FindWithTag("MainCamera");
    return o ? o->GetComponent<Camera>() : nullptr;
}

// --- light -----------------------------------------------------------------------------------------

DirectionalLight* DirectionalLight::Active() {
    auto& lights = RenderLists::Lights();
    return lights.empty() ? nullptr : lights.back();
}
void DirectionalLight::OnEnable() {
    RenderLists::Add(RenderLists::Lights(), this);
}
void DirectionalLight::OnDisable() {
    RenderLists::Remove(RenderLists::Lights(), this);
}
DirectionalLight::~DirectionalLight() {
    RenderLists::Remove(RenderLists::Lights(), this);
}

}  // namespace qd
