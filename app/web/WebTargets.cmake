# The browser build's two programs, from the same main():
#   sushiya       the page's game (build/web/sushiya.{js,wasm,data}): WebGL 2, content
#                 preloaded into /content, the store on IndexedDB at /save (web/ has the page)
#   sushiya-node  the headless game under node, reading and writing the real file system,
#                 for comparing runs with the desktop build
set(web_out "${CMAKE_BINARY_DIR}")
target_sources(sushiya PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/web/FramePacing.cpp ${CMAKE_CURRENT_SOURCE_DIR}/web/GlContext.cpp)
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
  -Wl,--wrap=SDL_GL_SwapWindow -Wl,--wrap=SDL_GL_SetAttribute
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
add_custom_target(sushiya_page ALL DEPENDS ${page_outputs})
set_target_properties(sushiya sushiya-node PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${web_out}")
