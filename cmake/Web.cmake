# The browser build's libraries: SDL2, Bullet and the Dear ImGui core built from Debian's source
# packages by tools/web/build-libs.sh, linked into QUADRANT_WEB_PREFIX (one folder each), presented under the desktop build's
# target names (PkgConfig::SDL2, PkgConfig::BULLET, glm::glm, quadrant_imgui) so that the rest of the
# build reads the same for both. GL ES 3.0 is WebGL 2, which emscripten links itself.
set(QUADRANT_WEB_PREFIX "" CACHE PATH "Where tools/web/build-libs.sh put the browser's libraries")
if(NOT EXISTS "${QUADRANT_WEB_PREFIX}/sdl2/lib/libSDL2.a")
    message(FATAL_ERROR "no browser libraries in '${QUADRANT_WEB_PREFIX}': build with tools/web/build.sh")
endif()
set(P ${QUADRANT_WEB_PREFIX})

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${P}/sdl2/include/SDL2"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${P}/sdl2/include/SDL2"
    INTERFACE_LINK_LIBRARIES "${P}/sdl2/lib/libSDL2.a")

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
set_target_properties(PkgConfig::BULLET PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${P}/bullet/include/bullet"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${P}/bullet/include/bullet"
    INTERFACE_LINK_LIBRARIES
        "${P}/bullet/lib/libBulletDynamics.a;${P}/bullet/lib/libBulletCollision.a;${P}/bullet/lib/libLinearMath.a")

# zlib for the replays, built from Debian's source package as the others are.
add_library(ZLIB::ZLIB INTERFACE IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${P}/zlib/include"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${P}/zlib/include"
    INTERFACE_LINK_LIBRARIES "${P}/zlib/lib/libz.a")

# Header-only: each in a folder of its own under the prefix, never the host's /usr/include.
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${P}/include"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${P}/include")

set(IMGUI_DIR ${P}/imgui)
file(WRITE ${PROJECT_BINARY_DIR}/stb_image_write.c
    "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
add_library(quadrant_imgui STATIC
    ${IMGUI_DIR}/imgui.cpp ${IMGUI_DIR}/imgui_draw.cpp ${IMGUI_DIR}/imgui_tables.cpp
    ${IMGUI_DIR}/imgui_widgets.cpp ${IMGUI_DIR}/imgui_stdlib.cpp
    ${IMGUI_DIR}/backends/imgui_impl_sdl.cpp ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp
    ${PROJECT_BINARY_DIR}/stb_image_write.c)
target_include_directories(quadrant_imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/backends ${P}/include/stb)
target_compile_definitions(quadrant_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_link_libraries(quadrant_imgui PUBLIC PkgConfig::SDL2)
set(GLES_LIB "")
set(EGL_LIB "")

# The page: the game, its one font face (cut to the characters the game draws: tools/web/font-cut.py,
# with Debian's python3-fonttools, which tools/web/install-deps.sh installs), the shell and the page's
# script.
set(QUADRANT_WEB_FONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(QUADRANT_WEB_FONT ${PROJECT_BINARY_DIR}/font/DejaVuSans.ttf)
set(QUADRANT_WEB_FONT_DIR /fonts)
find_program(QUADRANT_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)  # Debian's, with fontTools
find_program(QUADRANT_NODE NAMES node nodejs REQUIRED)
set(QUADRANT_WEB_LINK_OPTIONS
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
    -lidbfs.js -sMINIFY_HTML=0 -sENVIRONMENT=web
    "-sEXPORTED_FUNCTIONS=_main,_quadrant_status,_quadrant_test_set_high_score,_quadrant_copy_again,_quadrant_keyboard_buffer,_quadrant_keyboard_changed,_quadrant_keyboard_submitted,_quadrant_keyboard_closed"
    "-sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8"
    "@${PROJECT_SOURCE_DIR}/web/library-funcs.rsp"
    --shell-file ${PROJECT_SOURCE_DIR}/web/shell.html
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/page.js" "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/pre.js"
    --preload-file ${QUADRANT_WEB_FONT}@${QUADRANT_WEB_FONT_DIR}/DejaVuSans.ttf)
# Unit tests run under node: one synchronous start, no page.
set(QUADRANT_WEB_TEST_LINK_OPTIONS -sWASM_ASYNC_COMPILATION=0 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node
    -sEXIT_RUNTIME=1 -sNODERAWFS=1)
