# The include wall between the layers (cmake/check_layers.cmake), enforced twice: when CMake
# configures, over the whole tree, and as a build step that the targets of an area wait for,
# run again whenever a file or folder it read changes, so that a new include across the wall
# fails the build.
set(MAZEWALK_LAYER_CHECKER ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${MAZEWALK_LAYER_CHECKER}
  RESULT_VARIABLE layerWallResult)
if(NOT layerWallResult EQUAL 0)
  message(FATAL_ERROR "The layers' include wall is broken: see the includes above.")
endif()

# mazewalk_layer_wall(<area> <target>...): the targets build only once the includes of the
# area's files (an area of cmake/check_layers.cmake) have passed the check.
function(mazewalk_layer_wall area)
  set(stamp ${PROJECT_BINARY_DIR}/layer_wall/${area}.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DAREAS=${area} -DSTAMP=${stamp}
            -DDEPFILE=${stamp}.d -P ${MAZEWALK_LAYER_CHECKER}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${MAZEWALK_LAYER_CHECKER}
    DEPFILE ${stamp}.d
    COMMENT "Checking the includes of ${area} against the layers' wall"
    VERBATIM)
  add_custom_target(layer_wall_${area} DEPENDS ${stamp})
  foreach(target IN LISTS ARGN)
    add_dependencies(${target} layer_wall_${area})
  endforeach()
endfunction()
