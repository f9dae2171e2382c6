// The wall between the game and the engine's libraries. The build force-includes this header
// (-include) into every game source, before anything else, so that a game file that includes an SDL,
// OpenGL ES / EGL, Bullet, Dear ImGui or stb header fails to compile: each identifier poisoned
// here is one that those headers define or test in their first lines (an include guard, the
// calling-convention macro every header of the library pulls in, a version macro), and GCC and
// Clang stop with "attempt to use poisoned" wherever a poisoned identifier appears after this point,
// system headers included. Include paths alone cannot wall anything: /usr/include already reaches
// <SDL2/SDL.h>, <GLES3/gl3.h>, <bullet/...> and <imgui/imgui.h>.
//
// Only the engine (src/platform/) and the tests and benchmarks, which test the engine, are compiled
// without it. The wall tests in CMakeLists.txt compile a game-side file against each library, with
// the game's own flags, and expect this error; a control file with every public engine header must
// compile.
#pragma once

// SDL 2: SDL.h's guard, SDL_config.h's guard (every SDL header reaches it through SDL_stdinc.h) and
// the calling convention begin_code.h defines for every SDL header.
#pragma GCC poison SDL_h_ SDL_config_h_ SDLCALL
// OpenGL ES 2/3 and EGL: the headers' guards, and the Khronos calling convention that gl2platform.h,
// gl3platform.h and eglplatform.h all take from khrplatform.h; desktop GL's guard and export macro.
#pragma GCC poison __gles2_gl2_h_ __gles2_gl3_h_ __egl_h_ KHRONOS_APICALL GL_APICALL __gl_h_ GLAPI
// Bullet: btScalar.h, which every Bullet header includes first, its version and the two common
// headers' guards.
#pragma GCC poison BT_SCALAR_H BT_BULLET_VERSION BULLET_COLLISION_COMMON_H BULLET_DYNAMICS_COMMON_H
// Dear ImGui: imgui.h's version and export macro (the backends include imgui.h).
#pragma GCC poison IMGUI_VERSION IMGUI_API
// stb (screenshots): stb_image_write.h's guard and declaration macro.
#pragma GCC poison INCLUDE_STB_IMAGE_WRITE_H STBIWDEF
