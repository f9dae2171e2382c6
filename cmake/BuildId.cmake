# Writes the build's identity for the replays: the build's kind (IDENTITY_PREFIX) and a hash of every
# game and engine source, so that a replay recorded by one build of the game is known to another.
# Run at build time: cmake -DOUTPUT=FILE -DIDENTITY_PREFIX=TEXT -DSOURCE_DIR=DIR -P BuildId.cmake
file(GLOB_RECURSE sources "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h")
# The build files at their places only: a recursive look for CMakeLists.txt would walk the build
# folders too (and hash what a build or a test wrote there).
file(GLOB build_files "${SOURCE_DIR}/CMakeLists.txt" "${SOURCE_DIR}/cmake/*.cmake")
list(APPEND sources ${build_files})
list(SORT sources)
set(digests "")
foreach(source ${sources})
    file(SHA256 "${source}" digest)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    string(APPEND digests "${name}:${digest}\n")
endforeach()
string(SHA256 hash "${digests}")
string(SUBSTRING "${hash}" 0 16 hash)
# Rewritten only when it changes, so that an unchanged build recompiles nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "\"${IDENTITY_PREFIX}-${hash}\"\n")
