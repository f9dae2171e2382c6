/*
 * Turns GLSL source text into linked programs and holds that text for each pass of the 3D view.
 * Build compiles both stages through Compile and links them, handing back one program name that
 * the caller then owns. The sources work in vertex and fragment pairs: the outputs of one stage
 * must match the inputs of the next by name and type, and the attribute locations must match the
 * vertex layouts set up by the drawing code. The full-screen passes make their triangle from
 * gl_VertexID and need no vertex buffer.
 */
#include "platform/render/Shaders.h"

#include <GLES3/gl3.h>

#include <vector>

namespace qd::Shaders {

namespace {
// On failure the shader object is deleted and 0 returned, a name GL never gives to a real shader,
// so the caller has nothing to free.
GLuint Compile(GLenum type, const char* source, const char* name, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The buffer holds at least one zeroed char, so a driver that reports a log length of 0
        // still leaves a valid empty string to append.
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        if (error) {
            *error =
                std::string(name) + (type == GL_VERTEX_SHADER ? " vertex: " : " fragment: ") + log.data();
        }
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

// Each early return frees what was made before it, so a failed build leaves no GL objects behind.
// `error` may be null.
uint32_t Build(const char* name, const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here; GL keeps them until the program goes, so
    // deleting the program later frees all three.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, log.data());
        if (error) *error = std::string(name) + " link: " + log.data();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The cofactor columns equal the inverse transpose times the determinant. With scale (2, 1, 1) a
// normal (1, 1, 0) becomes (1, 2, 0), still perpendicular to the stretched surface. A mirroring
// matrix has a negative determinant, and the sign turns its normals back outwards. The result is
// not unit length; the fragment stage normalizes it.
const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vWorld = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
    // Normals go through the cofactor matrix, which stays right under non-uniform scale.
    vec3 c0 = vec3(aRow0.x, aRow1.x, aRow2.x);
    vec3 c1 = vec3(aRow0.y, aRow1.y, aRow2.y);
    vec3 c2 = vec3(aRow0.z, aRow1.z, aRow2.z);
    vec3 n = cross(c1, c2) * aNormal.x + cross(c2, c0) * aNormal.y + cross(c0, c1) * aNormal.z;
    vNormal = n * sign(dot(c0, cross(c1, c2)));
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
)";

// uLightDir must be unit length, as it is used without normalizing. Diffuse is 1 facing the light,
// 0.05 edge-on (ndl = 0) and 0 facing away; the step removes highlights from faces turned away
// from the light. The rim term is 0 where the surface faces the camera and 1 where it is seen
// edge-on.
const char* const kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uBase;
uniform vec3 uEmission;
uniform int uUnlit;
uniform vec3 uLightDir;     // direction the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
out vec4 fragColor;
void main() {
    if (uUnlit == 1) {
        fragColor = vec4(uBase.rgb + uEmission, uBase.a);
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorld);
    vec3 l = -uLightDir;
    float ndl = dot(n, l);
    // Half-wrapped diffuse keeps the shadowed side from going flat black.
    float diffuse = max(ndl, 0.0) * 0.9 + max(ndl * 0.5 + 0.5, 0.0) * 0.1;
    // Sky-and-ground ambient: a cool fill from above, a warmer bounce from below.
    vec3 ambient = uAmbient * mix(vec3(0.75, 0.7, 0.8), vec3(1.1, 1.15, 1.3), n.y * 0.5 + 0.5);
    vec3 h = normalize(l + v);
    float specular = pow(max(dot(n, h), 0.0), 48.0) * step(0.0, ndl) * 0.45;
    // Rim light picks the silhouette out of the dark of space, stronger on the side facing the sun.
    float rim = pow(1.0 - max(dot(n, v), 0.0), 4.0);
    vec3 rimColor = vec3(0.3, 0.42, 0.7) * 0.3 + uLightColor * 0.25 * max(dot(v, uLightDir), 0.0);
    vec3 color = uBase.rgb * (ambient + uLightColor * diffuse) + uLightColor * specular + rimColor * rim + uEmission;
    fragColor = vec4(color, uBase.a);
}
)";

// Drawn as three vertices: IDs 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), one triangle that
// covers the whole screen without a diagonal seam.
const char* const kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Noise is sampled by direction, not by face position, so neighbouring cube faces agree along
// their shared edges. The four octaves weigh 0.5, 0.25, 0.125 and 0.0625, so fbm stays below
// 0.9375; the smoothstep limits are tuned to that range and need retuning if the octave count
// changes.
const char* const kNebulaFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat3 uFace;  // from the face's (x, y, 1) to the direction it shows
out vec4 fragColor;

float hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash(i), hash(i + vec3(1, 0, 0)), f.x), mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x), mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}
float fbm(vec3 p) {
    float v = 0.0;
    float a = 0.5;
    for (int i = 0; i < 4; ++i) {
        v += a * noise(p);
        p = p * 2.03 + vec3(1.7, 9.2, 4.1);
        a *= 0.5;
    }
    return v;
}
void main() {
    vec3 d = normalize(uFace * vec3(vNdc, 1.0));
    // Warped noise gives the clouds wisps and dark lanes rather than smooth blobs.
    vec3 q = d * 2.2;
    float w = fbm(q);
    float n = fbm(q * 1.7 + vec3(w * 2.5));
    float clouds = smoothstep(0.35, 0.8, n);
    float lanes = smoothstep(0.45, 0.7, fbm(q * 3.1 + 7.0));
    float a = pow(max(dot(d, normalize(vec3(0.6, 0.35, 0.7))) * 0.5 + 0.5, 0.0), 5.0);
    float b = pow(max(dot(d, normalize(vec3(-0.7, -0.2, -0.4))) * 0.5 + 0.5, 0.0), 6.0);
    float band = exp(-pow(dot(d, normalize(vec3(0.25, 1.0, -0.3))), 2.0) * 10.0);
    vec3 magenta = mix(vec3(0.30, 0.07, 0.32), vec3(0.10, 0.09, 0.34), smoothstep(0.3, 0.7, w));
    vec3 teal = vec3(0.03, 0.18, 0.26);
    vec3 color = magenta * a * (0.15 + clouds * 1.1) * (1.0 - lanes * 0.6);
    color += teal * b * (0.15 + clouds * 1.2) * (1.0 - lanes * 0.5);
    color += vec3(0.09, 0.08, 0.12) * band * (0.25 + n * 0.9) * (1.0 - lanes * 0.7);
    fragColor = vec4(color, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat3 uCameraBasis;  // columns: right, up, forward
uniform vec2 uTanHalf;      // tan of half the field of view, x and y
uniform vec3 uClear;
uniform vec3 uSunDir;       // towards the sun
uniform vec3 uSunColor;
uniform samplerCube uNebula;
out vec4 fragColor;
void main() {
    vec3 d = normalize(uCameraBasis * vec3(vNdc * uTanHalf, 1.0));
    vec3 color = uClear + texture(uNebula, d).rgb;
    // The sun: a small hot disc in a wide soft halo.
    float s = max(dot(d, uSunDir), 0.0);
    color += uSunColor * (pow(s, 900.0) * 3.0 + pow(s, 60.0) * 0.18 + pow(s, 8.0) * 0.04);
    fragColor = vec4(color, 1.0);
}
)";

// A w of 0 drops any translation, so stars never shift as the camera moves. Writing w into z puts
// them at depth 1, the far plane, where a GL_LESS test against a buffer cleared to 1 would reject
// them.
const char* const kStarVertex = R"(#version 300 es
layout(location = 0) in vec4 aStar;   // direction, size in pixels
layout(location = 1) in vec4 aColor;
uniform mat4 uViewRotProj;
uniform float uPointScale;
out vec4 vColor;
void main() {
    vec4 p = uViewRotProj * vec4(aStar.xyz, 0.0);
    gl_Position = p.xyww;
    gl_PointSize = aStar.w * uPointScale;
    vColor = aColor;
}
)";

const char* const kStarFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() {
    vec2 c = gl_PointCoord * 2.0 - 1.0;
    float r = dot(c, c);
    float a = clamp(1.0 - r, 0.0, 1.0);
    a = a * a * (0.6 + 0.4 * a);
    fragColor = vec4(vColor.rgb * vColor.a * a, 1.0);
}
)";

const char* const kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenter;    // position, size
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aVelocity;  // world units per second; fast sparks stretch along it
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec4 c = uView * vec4(aCenter.xyz, 1.0);
    vec2 v = (mat3(uView) * aVelocity).xy;
    float speed = length(v);
    vec2 along = speed > 0.001 ? v / speed : vec2(1.0, 0.0);
    vec2 across = vec2(-along.y, along.x);
    float stretch = 1.0 + min(speed * 0.12, 6.0);
    float radius = aCenter.w * 0.5;
    c.xy += along * aCorner.x * radius * stretch + across * aCorner.y * radius;
    gl_Position = uProj * c;
    vCorner = aCorner;
    // A stretched spark spreads its light over a longer streak.
    vColor = vec4(aColor.rgb, aColor.a / sqrt(stretch));
}
)";

// The white core is multiplied by the glow too, so both fade to zero at r = 1 and the discard
// leaves no visible edge.
const char* const kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = dot(vCorner, vCorner);
    if (r > 1.0) discard;
    float glow = (1.0 - r) * (1.0 - r);
    float core = exp(-r * 9.0);
    vec3 c = vColor.rgb * glow + vec3(1.0, 0.95, 0.85) * core * 0.3 * glow;
    fragColor = vec4(c * vColor.a, 1.0);
}
)";

// The w component carries the ribbon coordinate, so it must be replaced by 1 before the transform.
const char* const kTrailVertex = R"(#version 300 es
layout(location = 0) in vec4 aPosition;  // position, across the ribbon -1..1
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out float vAcross;
out vec4 vColor;
void main() {
    gl_Position = uViewProj * vec4(aPosition.xyz, 1.0);
    vAcross = aPosition.w;
    vColor = aColor;
}
)";

const char* const kTrailFragment = R"(#version 300 es
precision mediump float;
in float vAcross;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float x = 1.0 - abs(vAcross);
    float a = x * x;
    vec3 c = vColor.rgb * a + vec3(1.0) * pow(x, 8.0) * 0.5;
    fragColor = vec4(c * vColor.a, 1.0);
}
)";

// The corners get UVs (0, 0), (2, 0) and (0, 2), so the visible part spans exactly 0 to 1.
const char* const kPostVertex = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// uThreshold must stay below 1, or the division breaks down. With a threshold of 0.6, a brightest
// channel of 0.8 gives k = 0.5 and keeps a quarter of the colour.
const char* const kBrightFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
uniform float uThreshold;
out vec4 fragColor;
void main() {
    // Four taps: the pass also halves the resolution without flicker on thin bright lines.
    vec3 c = texture(uScene, vUv + uTexel * vec2(-0.5, -0.5)).rgb + texture(uScene, vUv + uTexel * vec2(0.5, -0.5)).rgb +
             texture(uScene, vUv + uTexel * vec2(-0.5, 0.5)).rgb + texture(uScene, vUv + uTexel * vec2(0.5, 0.5)).rgb;
    c *= 0.25;
    float l = max(c.r, max(c.g, c.b));
    float k = clamp((l - uThreshold) / (1.0 - uThreshold), 0.0, 1.0);
    fragColor = vec4(c * k * k, 1.0);
}
)";

// Blurs along one axis, so a full blur takes two passes. Offset 1.3846 lies between texels 1 and 2
// and blends them; the source needs linear filtering for that. The weights sum to 1, which keeps
// brightness unchanged.
const char* const kBlurFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;  // one texel along the blur direction
out vec4 fragColor;
void main() {
    // Nine-tap Gaussian folded into five fetches through linear filtering.
    vec3 c = texture(uSource, vUv).rgb * 0.2270270;
    c += texture(uSource, vUv + uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv - uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv + uStep * 3.2307692).rgb * 0.0702703;
    c += texture(uSource, vUv - uStep * 3.2307692).rgb * 0.0702703;
    fragColor = vec4(c, 1.0);
}
)";

// The vignette comes after the bloom and darkens both: corners keep 0.775 of their light, the
// middle of an edge 0.8875.
const char* const kCompositeFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloomNear;
uniform sampler2D uBloomWide;
uniform float uStrength;
out vec4 fragColor;
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    vec3 b = texture(uBloomNear, vUv).rgb * 0.9 + texture(uBloomWide, vUv).rgb * 1.3;
    c += b * uStrength;
    // A light vignette draws the eye to the middle of the battle.
    vec2 q = vUv - 0.5;
    c *= 1.0 - dot(q, q) * 0.45;
    fragColor = vec4(c, 1.0);
}
)";

}  // namespace qd::Shaders
