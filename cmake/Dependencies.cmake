# System libraries from Debian packages (scripts/setup-deps.sh installs them).
# The browser build has its own list.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)

# Debian's Recast/Detour ships no CMake or pkg-config files.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)
find_library(DETOUR_CROWD_LIB DetourCrowd REQUIRED)

find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb REQUIRED)

add_library(sushiya_deps INTERFACE)
target_include_directories(sushiya_deps SYSTEM INTERFACE ${RECAST_INCLUDE_DIR} ${STB_INCLUDE_DIR})
target_link_libraries(sushiya_deps INTERFACE
  SQLite::SQLite3 nlohmann_json::nlohmann_json glm::glm CLI11::CLI11
  PkgConfig::BULLET ${DETOUR_CROWD_LIB} ${DETOUR_LIB} ${RECAST_LIB} Threads::Threads)
target_compile_definitions(sushiya_deps INTERFACE GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL)
# Only the window front-end and the engine's SDL backends use SDL: not in sushiya_deps,
# so the headless program does not load it (nor the display and sound clients it needs).
add_library(sushiya_sdl INTERFACE)
target_link_libraries(sushiya_sdl INTERFACE PkgConfig::SDL2)


find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
