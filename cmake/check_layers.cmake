# The include wall between the layers, run in script mode:
#
#   cmake -DROOT=<source tree> [-DAREAS=<area>;...] [-DSTAMP=<file> -DDEPFILE=<file>]
#         -P cmake/check_layers.cmake
#
# Every #include "..." of the tree's sources must name a file of its own layer or of a layer
# below it; the program reaches the layers below only through the platform services'
# headers. Tests follow their layer, and may include the tests of layers below and the test
# support. Under platform/ no includes run in a circle, a header and its source counting as
# one unit (a.h and a.cpp including each other is no circle; a.cpp including b.h and b.cpp
# including a.h is one). Prints each include that breaks the wall or closes a circle and
# fails; AREAS limits the check to the
# files of those areas (the names below), the default is all of them. With DEPFILE, writes
# what the check read (the files checked and the folders, which change as files come and
# go) as a Makefile rule for STAMP, so that the build runs it again when any of that changes.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "check_layers: set ROOT to the source tree")
endif()
cmake_path(ABSOLUTE_PATH ROOT NORMALIZE)

# The areas, most specific folder first: folder, area name, library or tests, rank (1 the
# virtual PC, 2 the host, 3 the platform services, 4 the program, 5 the whole binary).
set(kAreas
  "platform/pc/"    pc             library 1
  "platform/host/"  host           library 2
  "platform/"       platform       library 3
  "flow/"           program        library 4
  "snapshot/"       program        library 4
  "tests/support/"  test_support   tests   1
  "tests/pc/"       pc_tests       tests   1
  "tests/host/"     host_tests     tests   2
  "tests/terminal/" host_tests     tests   2
  "tests/window/"   host_tests     tests   2
  "tests/screen/"   host_tests     tests   2
  "tests/platform/" platform_tests tests   3
  "tests/flow/"     program_tests  tests   4
  "tests/snapshot/" program_tests  tests   4
  "tests/e2e/"      e2e_tests      tests   5
)
# Folders under the scanned ones that belong to no area (the checker's own test trees).
set(kUnscanned "tests/layers/")
# The lowest rank a library may include: the program sees only the platform services.
set(kFloor_program 3)
# Headers internal to their library: no other library includes them (tests may).
set(kInternal "platform/session.h" "platform/fast_path.h" "platform/string_space.h")

# Sets <out_area>, <out_kind>, <out_rank> for a path relative to ROOT; the area is empty for
# a path outside every area.
function(_layer_of path out_area out_kind out_rank)
  set(area "")
  set(kind "")
  set(rank 0)
  set(entries ${kAreas})
  while(entries)
    list(POP_FRONT entries folder name entryKind entryRank)
    if(path MATCHES "^${folder}")
      set(area ${name})
      set(kind ${entryKind})
      set(rank ${entryRank})
      break()
    endif()
  endwhile()
  set(${out_area} "${area}" PARENT_SCOPE)
  set(${out_kind} "${kind}" PARENT_SCOPE)
  set(${out_rank} ${rank} PARENT_SCOPE)
endfunction()

# The line of the first occurrence of text in content, counting from 1.
function(_line_of content text out_line)
  string(FIND "${content}" "${text}" at)
  string(SUBSTRING "${content}" 0 ${at} before)
  string(REGEX REPLACE "[^\n]" "" newlines "${before}")
  string(LENGTH "${newlines}" line)
  math(EXPR line "${line} + 1")
  set(${out_line} ${line} PARENT_SCOPE)
endfunction()

set(kScanned platform flow snapshot tests)
set(patterns "")
foreach(folder IN LISTS kScanned)
  list(APPEND patterns "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" ${patterns})
list(SORT sources)
set(readPaths "")

set(faults "")
set(checked 0)
foreach(source IN LISTS sources)
  set(skip FALSE)
  foreach(folder IN LISTS kUnscanned)
    if(source MATCHES "^${folder}")
      set(skip TRUE)
    endif()
  endforeach()
  if(skip)
    continue()
  endif()
  _layer_of("${source}" area kind rank)
  if(area STREQUAL "")
    list(APPEND faults "${source}: belongs to no layer (add its folder to cmake/check_layers.cmake)")
    continue()
  endif()
  if(DEFINED AREAS AND NOT area IN_LIST AREAS)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  list(APPEND readPaths "${ROOT}/${source}")

  file(READ "${ROOT}/${source}" content)
  string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*\"[^\"\n]*\"" includes "${content}")
  cmake_path(GET source PARENT_PATH folder)
  foreach(directive IN LISTS includes)
    string(REGEX REPLACE ".*\"([^\"]*)\"$" "\\1" included "${directive}")
    # As the compiler looks: beside the including file first, then from the root.
    set(target "${included}")
    if(EXISTS "${ROOT}/${folder}/${included}" AND NOT folder STREQUAL "")
      set(target "${folder}/${included}")
    endif()
    cmake_path(NORMAL_PATH target)

    _layer_of("${target}" targetArea targetKind targetRank)
    set(fault "")
    if(targetArea STREQUAL "")
      set(fault "a file outside every layer")
    elseif(kind STREQUAL "library" AND targetKind STREQUAL "tests")
      set(fault "tests (${targetArea}) from a library")
    elseif(targetRank GREATER rank)
      set(fault "${targetArea}, a layer above ${area}")
    elseif(kind STREQUAL "library" AND DEFINED kFloor_${area}
           AND targetRank LESS kFloor_${area})
      set(fault "${targetArea} directly: ${area} includes only the platform services' headers")
    elseif(kind STREQUAL "library" AND NOT targetArea STREQUAL area AND target IN_LIST kInternal)
      set(fault "a header internal to ${targetArea}")
    endif()
    string(REGEX REPLACE "^\n" "" directiveText "${directive}")
    if(NOT fault STREQUAL "")
      _line_of("${content}" "${directiveText}" line)
      list(APPEND faults "${source}:${line}: includes \"${included}\": ${fault}")
    endif()
    # The unit graph under platform/, of the includes the wall lets through: the first
    # include that joins two units stands for them.
    string(REGEX REPLACE "\\.(h|cpp)$" "" sourceUnit "${source}")
    string(REGEX REPLACE "\\.(h|cpp)$" "" targetUnit "${target}")
    if(fault STREQUAL "" AND source MATCHES "^platform/" AND target MATCHES "^platform/"
       AND NOT sourceUnit STREQUAL targetUnit AND NOT targetUnit IN_LIST _out_${sourceUnit})
      list(APPEND _out_${sourceUnit} "${targetUnit}")
      list(APPEND _in_${targetUnit} "${sourceUnit}")
      _line_of("${content}" "${directiveText}" line)
      set("_at_${sourceUnit}+${targetUnit}" "${source}:${line}: includes \"${included}\"")
      list(APPEND units "${sourceUnit}" "${targetUnit}")
    endif()
  endforeach()
endforeach()

# The units on a circle: what is left once every unit that includes none of the others left,
# and every unit that none of the others left includes, has been taken away, again and again.
if(units)
  list(REMOVE_DUPLICATES units)
endif()
set(pruned TRUE)
while(pruned)
  set(pruned FALSE)
  set(kept "")
  foreach(unit IN LISTS units)
    set(out FALSE)
    set(in FALSE)
    foreach(other IN LISTS _out_${unit})
      if(other IN_LIST units)
        set(out TRUE)
        break()
      endif()
    endforeach()
    foreach(other IN LISTS _in_${unit})
      if(other IN_LIST units)
        set(in TRUE)
        break()
      endif()
    endforeach()
    if(out AND in)
      list(APPEND kept "${unit}")
    else()
      set(pruned TRUE)
    endif()
  endforeach()
  set(units "${kept}")
endwhile()
if(units)
  list(JOIN units ", " circle)
  foreach(unit IN LISTS units)
    foreach(other IN LISTS _out_${unit})
      if(other IN_LIST units)
        list(APPEND faults "${_at_${unit}+${other}}: a circle of includes (the units on circles: ${circle})")
        break()
      endif()
    endforeach()
  endforeach()
endif()

if(DEFINED DEPFILE)
  foreach(folder IN LISTS kScanned)
    if(IS_DIRECTORY "${ROOT}/${folder}")
      list(APPEND readPaths "${ROOT}/${folder}")
      file(GLOB_RECURSE folders LIST_DIRECTORIES true "${ROOT}/${folder}/*")
      foreach(path IN LISTS folders)
        if(IS_DIRECTORY "${path}")
          list(APPEND readPaths "${path}")
        endif()
      endforeach()
    endif()
  endforeach()
  list(TRANSFORM readPaths REPLACE " " "\\\\ ")
  list(JOIN readPaths " \\\n  " rule)
  file(WRITE "${DEPFILE}" "${STAMP}: \\\n  ${rule}\n")
endif()

if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes across the layers' wall (${count}):\n  ${text}\n"
                      "See ARCHITECTURE.md: each layer includes only itself and the layers below, "
                      "and no includes run in a circle.")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "check_layers: no sources found under ${ROOT}")
endif()
