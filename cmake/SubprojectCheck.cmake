# Configures a small outer project that adds the game with add_subdirectory(), as a project that ships
# the game inside itself would, and fails when that does not configure. It also refuses the top-level
# folder variables in the build's own files: inside another project they name the outer one's folders.
# Run as a test: cmake -DSOURCE_DIR=DIR -DWORK_DIR=DIR -DGENERATOR=NAME -P SubprojectCheck.cmake
file(GLOB build_files "${SOURCE_DIR}/CMakeLists.txt" "${SOURCE_DIR}/cmake/*.cmake")
foreach(build_file ${build_files})
    file(STRINGS "${build_file}" uses REGEX "CMAKE_(SOURCE|BINARY)_DIR")
    if(uses)
        message(FATAL_ERROR "${build_file} uses the top-level folders (take PROJECT_SOURCE_DIR, "
            "PROJECT_BINARY_DIR or the CURRENT ones):\n${uses}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/outer/CMakeLists.txt" "cmake_minimum_required(VERSION 3.20)\n"
    "project(Outer LANGUAGES C CXX)\nadd_subdirectory(\"${SOURCE_DIR}\" game)\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/outer" -B "${WORK_DIR}/build" -G "${GENERATOR}"
        -DQUADRANT_BENCH=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the game does not configure inside another project:\n${output}")
endif()
if(NOT EXISTS "${WORK_DIR}/build/game/CMakeFiles")
    message(FATAL_ERROR "the outer project configured, but the game's build folder is not where it was asked")
endif()
