# The browser build's two programs, from the same main():
#   sushiya       the page's game (build/web/sushiya.{js,wasm,data}): WebGL 2, content
#                 preloaded into /content, the store on IndexedDB at /save (web/ has the page)
#   sushiya-node  the headless game under node, reading and writing the real file system,
#                 for comparing runs with the desktop build
# and the page around them (web/): its own files, the home-screen icons (drawn here), and
# index.html and the service worker, named by the build's content.
set(web_out "${CMAKE_BINARY_DIR}")
target_sources(sushiya PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/web/FramePacing.cpp ${CMAKE_CURRENT_SOURCE_DIR}/web/GlContext.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/web/HighDpiWindow.cpp)
set_target_properties(sushiya PROPERTIES SUFFIX ".js")
target_link_options(sushiya PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain','UTF8ToString','addRunDependency','removeRunDependency']"
  "-sEXPORTED_FUNCTIONS=['_main','_sushiya_state_json']"
  # Only the call chain from main() down to the frame wait unwinds to the browser;
  # everything else stays uninstrumented (small and fast).
  -sASYNCIFY=1
  "-sASYNCIFY_IMPORTS=['sushiya_wait_for_animation_frame','emscripten_sleep','invoke_*']"
  "-sASYNCIFY_ONLY=['main','app::RunSession*','app::RunWindow*','__wrap_SDL_GL_SwapWindow','SDL_Delay']"
  -Wl,--wrap=SDL_GL_SwapWindow -Wl,--wrap=SDL_GL_SetAttribute -Wl,--wrap=SDL_CreateWindow
  "SHELL:--js-library ${CMAKE_CURRENT_SOURCE_DIR}/web/library_sushiya.js")
set_property(TARGET sushiya APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/web/library_sushiya.js")

add_executable(sushiya-node ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(sushiya-node PRIVATE sushiya_app sushiya_warnings)
set_target_properties(sushiya-node PROPERTIES SUFFIX ".js")
target_link_options(sushiya-node PRIVATE
  # Synchronous start: node has fetch(), which cannot read the module from a path.
  -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB)

# The page's own files beside the game's.
file(GLOB page_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/page/*")
set(page_outputs "")
foreach(file ${page_files})
  get_filename_component(name "${file}" NAME)
  add_custom_command(OUTPUT "${web_out}/${name}" COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${web_out}/${name}"
                     DEPENDS "${file}" VERBATIM)
  list(APPEND page_outputs "${web_out}/${name}")
endforeach()

find_program(SUSHIYA_NODE NAMES node nodejs REQUIRED)
set(icon_outputs "")
foreach(name icon-192.png icon-512.png icon-maskable-512.png apple-touch-icon.png)
  list(APPEND icon_outputs "${web_out}/${name}")
endforeach()
add_custom_command(OUTPUT ${icon_outputs}
                   COMMAND ${SUSHIYA_NODE} "${CMAKE_SOURCE_DIR}/web/tools/make-icons.mjs" "${CMAKE_SOURCE_DIR}/content" "${web_out}"
                   DEPENDS "${CMAKE_SOURCE_DIR}/web/tools/make-icons.mjs" "${CMAKE_SOURCE_DIR}/content/sprites/FoodIcons/三文鱼.json"
                   COMMENT "Drawing the home-screen icons" VERBATIM)

# After everything it names: the build's name is a hash of the files.
add_custom_command(OUTPUT "${web_out}/index.html" "${web_out}/sw.js"
                   COMMAND ${SUSHIYA_NODE} "${CMAKE_SOURCE_DIR}/web/tools/stamp-build.mjs" "${CMAKE_SOURCE_DIR}/web/templates" "${web_out}"
                   DEPENDS sushiya ${page_outputs} ${icon_outputs} "${CMAKE_SOURCE_DIR}/web/tools/stamp-build.mjs"
                           "${CMAKE_SOURCE_DIR}/web/templates/index.html" "${CMAKE_SOURCE_DIR}/web/templates/sw.js"
                   VERBATIM)
add_custom_target(sushiya_page ALL DEPENDS ${page_outputs} ${icon_outputs} "${web_out}/index.html" "${web_out}/sw.js")
set_target_properties(sushiya sushiya-node PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${web_out}")
