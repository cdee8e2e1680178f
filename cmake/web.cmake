# The WebAssembly build with Debian's emscripten (emcmake cmake -S . -B build-web): the same
# program, virtual PC and host as the native build, with the web frontend
# (platform/host/web/), as a static folder build-web/site/ (index.html, mazewalk.js,
# mazewalk.wasm and the page's own script and style) that any web server can serve.
#
# The run is one long call; it gives the page its turns through Asyncify, which unwinds and
# rewinds the call's stack (platform/host/web/page_turns.h). Asyncify goes with emscripten's
# JavaScript exceptions: wasm-opt cannot yet transform wasm exceptions with it.
#
# Asyncify instruments every function that may be on the stack at a turn, and with
# JavaScript exceptions every call through an invoke_ wrapper counts as one that may be.
# The functions below never are (the command line, the start, the outputs, the drawing
# of frames, the end): left as they are, the module is about 12 KB (gzipped) smaller. One that was wrongly left out would
# end the run with "unreachable" at its first turn; the page's tests take turns in every
# part of a run.
add_compile_options(-fexceptions)
# emcc's JavaScript optimiser, run when it links, finds Debian's acorn only there.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(notAtATurn
  *HelpText* *ApplyOption* *ParseNumber* *StartSession* *StartFrontend* *CaptureScreen*
  *CellsOfText* *TraceEvent* *DrawFrame* *FrontendCounts* *StopHost*)
list(JOIN notAtATurn "\",\"" notAtATurn)
add_link_options(
  -fexceptions
  -sASYNCIFY=1
  # The frames between main and a turn, saved while the page has it.
  -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_REMOVE=[\"${notAtATurn}\"]"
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
  set(pageFiles index.html page.css page.js)
  set(copied "")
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
endfunction()
