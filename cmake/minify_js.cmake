# Writes OUT, the script IN without its comments and spaces (emscripten's own JavaScript
# optimiser, as it minifies mazewalk.js), for the page to load fewer bytes. Run at build
# time with cmake -P, with NODE and OPTIMIZER (emscripten's tools/acorn-optimizer.js).
execute_process(COMMAND ${NODE} ${OPTIMIZER} ${IN} minifyWhitespace OUTPUT_FILE ${OUT}.new
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot minify ${IN}")
endif()
file(RENAME ${OUT}.new ${OUT})
