# The web build (emcmake cmake, driven by tools/build-web.sh): every target is
# compiled with C++ exceptions caught (the runtime ends programs and reports
# failures through them), and each program links to P.js + P.wasm for a page
# that sets window.Module before loading it (web/ringcall.js).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# SDL's audio needs two JavaScript library functions that nothing else pulls
# in; their names start with '$', which Makefiles mangle, so they come from a file.
set(RINGCALL_WEB_LIBRARY_FUNCS ${CMAKE_CURRENT_LIST_DIR}/emscripten-library-funcs.json)

# - ASYNCIFY: the program's waits give the page's one thread back to the
#   browser (emscripten_sleep and the platform's own sleep), so that keys and
#   sound arrive while the program's code reads as a plain loop.
# - The page mounts IndexedDB at /saves and /libsdl (IDBFS), loads the data
#   package into /ringcall, and is told of the end through Module.onExit.
set(RINGCALL_WEB_PROGRAM_LINK_OPTIONS
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sEXIT_RUNTIME=1
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${RINGCALL_WEB_LIBRARY_FUNCS}
)

function(ringcall_web_program target)
  target_link_options(${target} PRIVATE ${RINGCALL_WEB_PROGRAM_LINK_OPTIONS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${RINGCALL_WEB_LIBRARY_FUNCS} ${RINGCALL_WEB_PLATFORM_JS})
endfunction()
