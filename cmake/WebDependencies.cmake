# Libraries of the browser build (Emscripten): SDL2, Bullet, Recast/Detour, SQLite and
# Dear ImGui built for WebAssembly by scripts/web.sh into SUSHIYA_WEB_DEPS; GLM,
# nlohmann/json, CLI11 and stb are headers from the system's -dev packages.
set(SUSHIYA_WEB_DEPS "" CACHE PATH "prefix that scripts/web.sh built the WebAssembly libraries into")
if(NOT EXISTS "${SUSHIYA_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "SUSHIYA_WEB_DEPS='${SUSHIYA_WEB_DEPS}' holds no WebAssembly libraries: "
                      "build with scripts/web.sh, which makes them first, or set the environment "
                      "variable SUSHIYA_WEB_DEPS to the prefix it names")
endif()
set(web_lib "${SUSHIYA_WEB_DEPS}/lib")
set(web_inc "${SUSHIYA_WEB_DEPS}/include")

function(sushiya_web_library name)
  add_library(${name} INTERFACE)
  set(libs "")
  foreach(lib ${ARGN})
    list(APPEND libs "${web_lib}/lib${lib}.a")
  endforeach()
  target_link_libraries(${name} INTERFACE ${libs})
endfunction()

sushiya_web_library(sushiya_web_bullet BulletDynamics BulletCollision LinearMath)
target_include_directories(sushiya_web_bullet SYSTEM INTERFACE "${web_inc}/bullet")
sushiya_web_library(sushiya_web_recast DetourCrowd Detour Recast)
target_include_directories(sushiya_web_recast SYSTEM INTERFACE "${web_inc}/recastnavigation")
sushiya_web_library(sushiya_web_sqlite sqlite3)
target_include_directories(sushiya_web_sqlite SYSTEM INTERFACE "${web_inc}")
sushiya_web_library(sushiya_web_sdl2 SDL2)
target_include_directories(sushiya_web_sdl2 SYSTEM INTERFACE "${web_inc}/SDL2")
add_library(sushiya_sdl INTERFACE)
target_link_libraries(sushiya_sdl INTERFACE sushiya_web_sdl2)
sushiya_web_library(sushiya_web_imgui imgui)
target_include_directories(sushiya_web_imgui SYSTEM INTERFACE "${web_inc}/imgui")

# Header-only libraries from the system (the same versions the desktop build uses).
find_path(STB_INCLUDE_DIR stb_image_write.h PATHS /usr/include PATH_SUFFIXES stb REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_path(NLOHMANN_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_path(GLM_INCLUDE_DIR glm/glm.hpp PATHS /usr/include REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp PATHS /usr/include REQUIRED NO_CMAKE_FIND_ROOT_PATH)
# Each in a folder of its own: /usr/include itself must not reach the compiler
# (its C library headers would shadow Emscripten's).
set(web_headers "${CMAKE_BINARY_DIR}/system-headers")
file(MAKE_DIRECTORY "${web_headers}")
foreach(entry "nlohmann=${NLOHMANN_INCLUDE_DIR}/nlohmann" "glm=${GLM_INCLUDE_DIR}/glm" "CLI=${CLI11_INCLUDE_DIR}/CLI"
              "stb=${STB_INCLUDE_DIR}")
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 link)
  list(GET pair 1 target)
  if(NOT EXISTS "${web_headers}/${link}")
    file(CREATE_LINK "${target}" "${web_headers}/${link}" SYMBOLIC)
  endif()
endforeach()

add_library(sushiya_deps INTERFACE)
target_include_directories(sushiya_deps SYSTEM INTERFACE
  # Small stand-ins for what Emscripten's C++ library lacks (bit_cast, float to_chars, <coroutine>).
  "${CMAKE_SOURCE_DIR}/engine/platform/web/compat"
  "${web_headers}" "${web_headers}/stb")
target_link_libraries(sushiya_deps INTERFACE sushiya_web_sqlite sushiya_web_bullet sushiya_web_sdl2 sushiya_web_recast)
# libc++ marks std::filesystem::u8path deprecated (C++20 does); libstdc++ does not.
target_compile_definitions(sushiya_deps INTERFACE GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL
                           _LIBCPP_DISABLE_DEPRECATION_WARNINGS)
# The loader and the command line report errors with exceptions.
target_compile_options(sushiya_deps INTERFACE -fexceptions)
target_link_options(sushiya_deps INTERFACE -fexceptions)
