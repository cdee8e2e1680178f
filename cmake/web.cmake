# The WebAssembly build with Debian's emscripten (emcmake cmake -S . -B build-web): the same
# program, virtual PC and host as the native build, with the web frontend
# (platform/host/web/), as a static folder build-web/site/ (index.html, mazewalk.js,
# mazewalk.wasm and the page's own script and style) that any web server can serve.
#
# The run is one long call; it gives the page its turns through Asyncify, which unwinds and
# rewinds the call's stack (platform/host/web/page_turns.h). Asyncify goes with emscripten's
# JavaScript exceptions: wasm-opt cannot yet transform wasm exceptions with it.
#
# Asyncify instruments only the functions that can be on the stack at a turn (ASYNCIFY_ONLY):
# from main through the program and the services that call the host's Service, which
# presents frames, feeds keys and waits for the page's clock. Left out, the rest of the
# module (the command line, the start, the outputs, the drawing of frames, the x86 core's
# own steps) runs as it is compiled, and the module is about 20 KB (gzipped) smaller. The
# list is of the functions the linked module has, after inlining: a function that calls
# one of these (directly or through an invoke_ wrapper) and is not listed ends the run with
# "unreachable" at its first turn through it. The page's tests take turns in every part of
# a run; scripts/asyncify_callers.py lists the callers of the turn from a module built with
# --profiling-funcs, to compare with this list after a change.
add_compile_options(-fexceptions)
# emcc's JavaScript optimiser, run when it links, finds Debian's acorn only there.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(atATurn
  main platform::*Run* platform::*ErrorReport* platform::*WaitForAnyKey* RunDriver* ClearScreen*
  ReadBiosByte* SetDisplayMode* StridedCopy* *PrepareScreenAccess* *Probe* platform::*FullPath*
  host::Service* host::Spend* host::Sync* host::Idle* host::FeedKeyboard* host::PresentFrame*
  host::PresentLastFrame* host::WaitForWallClock* host::web::Turn*)
list(JOIN atATurn "\",\"" atATurn)
add_link_options(
  -fexceptions
  -sASYNCIFY=1
  # The frames between main and a turn, saved while the page has it.
  -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_ONLY=[\"${atATurn}\"]"
  -sSUPPORT_LONGJMP=0
  -sWASM_BIGINT=1
  -sMALLOC=emmalloc
  -sMODULARIZE=1
  -sEXPORT_NAME=createMazewalk
  -sENVIRONMENT=web,node
  -sALLOW_MEMORY_GROWTH=1
  # The end of main is the end of the run: the page is told (onExit), output flushed.
  -sEXIT_RUNTIME=1
  # The node tests read the run's captures and trace from its file system; the page reads
  # its run (platform/page_readings.cpp), on a module of its own for the largest maze.
  -sEXPORTED_RUNTIME_METHODS=FS
  -sEXPORTED_FUNCTIONS=_main,_mazewalk_emulated_s,_mazewalk_polls,_mazewalk_largest_maze
  -sINCOMING_MODULE_JS_API=arguments,wasmBinary,instantiateWasm,print,printErr,stdin,stdout,stderr,preRun,onExit,onAbort,noInitialRun
  -sTEXTDECODER=2
  -sDYNAMIC_EXECUTION=0
)
# Link-time optimisation: about 3 KB smaller, and as fast.
if(MAZEWALK_LTO AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-flto)
  add_link_options(-flto)
endif()

# mazewalk_web_site(<executable>): the executable as site/<name>.js and .wasm, with the
# page's files from web/ beside it.
function(mazewalk_web_site target)
  set(site ${PROJECT_BINARY_DIR}/site)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site} SUFFIX .js)
  set(copied "")
  # The page's script without its comments and spaces: 1.7 KB (gzipped) fewer to load.
  find_program(MAZEWALK_WEB_NODE node REQUIRED)
  add_custom_command(
    OUTPUT ${site}/page.js
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${CMAKE_COMMAND}
            -DNODE=${MAZEWALK_WEB_NODE} -DOPTIMIZER=${EMSCRIPTEN_ROOT_PATH}/tools/acorn-optimizer.js
            -DIN=${PROJECT_SOURCE_DIR}/web/page.js -DOUT=${site}/page.js
            -P ${PROJECT_SOURCE_DIR}/cmake/minify_js.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/web/page.js ${PROJECT_SOURCE_DIR}/cmake/minify_js.cmake
    VERBATIM)
  list(APPEND copied ${site}/page.js)
  # Its style sheet without comments and indentation: 0.2 KB (gzipped) fewer.
  add_custom_command(
    OUTPUT ${site}/page.css
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/web/page.css -DOUT=${site}/page.css
            -P ${PROJECT_SOURCE_DIR}/cmake/minify_css.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/web/page.css ${PROJECT_SOURCE_DIR}/cmake/minify_css.cmake
    VERBATIM)
  list(APPEND copied ${site}/page.css)
  set(pageFiles index.html)
  foreach(file IN LISTS pageFiles)
    add_custom_command(
      OUTPUT ${site}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file} ${site}/${file}
      DEPENDS ${PROJECT_SOURCE_DIR}/web/${file}
      VERBATIM)
    list(APPEND copied ${site}/${file})
  endforeach()
  add_custom_target(web_page ALL DEPENDS ${copied})
  add_dependencies(${target} web_page)
  # Everything but the program for size: the walk's steps are the program's own code with
  # the platform's inline services in it, which stay at -O3; the rest (the services' full
  # paths, the host, the PC, the snapshot) runs at most once a service call's deadline, and
  # at -Oz the module is about 18 KB (gzipped) smaller and as fast.
  foreach(library mazewalk_platform mazewalk_host mazewalk_pc mazewalk_snapshot)
    target_compile_options(${library} PRIVATE -Oz)
  endforeach()
endfunction()
