# Compile units: the files of a module library or a test program compile a few at a time in one unit, which
# parses and generates their shared headers once. A unit should take a few seconds, so that units keep the
# cores busy to the end of a build and a file that is slow to compile has a unit to itself. What a file
# costs is read off its own text, so that nothing has to be measured again after a file is added, renamed
# or grown; the text tells the cost only roughly, and packing needs no more.

# The project's header folders, against which an include is looked for after the including file's folder.
set(VANTAREL_INCLUDE_ROOTS ${CMAKE_CURRENT_LIST_DIR}/../src ${CMAKE_CURRENT_LIST_DIR}/../tests)

# The project's headers that FILE includes directly, as absolute paths (the standard library's and other
# libraries' are not looked for: every file of a target parses about the same of those).
function(vantarel_direct_headers file out)
  get_property(known GLOBAL PROPERTY VANTAREL_DIRECT_HEADERS_${file} SET)
  if(known)
    get_property(headers GLOBAL PROPERTY VANTAREL_DIRECT_HEADERS_${file})
    set(${out} ${headers} PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  cmake_path(GET file PARENT_PATH folder)
  set(headers "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" name "${line}")
    foreach(root IN ITEMS ${folder} ${VANTAREL_INCLUDE_ROOTS})
      if(EXISTS ${root}/${name})
        cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY ${root} NORMALIZE OUTPUT_VARIABLE header)
        list(APPEND headers ${header})
        break()
      endif()
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY VANTAREL_DIRECT_HEADERS_${file} "${headers}")
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# How many of the project's headers SOURCE reaches, through its includes and theirs.
function(vantarel_reached_headers source out)
  string(MD5 visit ${source})
  vantarel_direct_headers(${source} pending)
  set(count 0)
  while(pending)
    list(POP_BACK pending header)
    get_property(seen GLOBAL PROPERTY VANTAREL_VISITED_${header})
    if(seen STREQUAL visit)
      continue()
    endif()
    set_property(GLOBAL PROPERTY VANTAREL_VISITED_${header} ${visit})
    math(EXPR count "${count} + 1")
    vantarel_direct_headers(${header} more)
    list(APPEND pending ${more})
  endwhile()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# What SOURCE is estimated to cost the compiler, in tenths of a second of one core: a fixed part, a part for
# each of the project's headers it reaches (parsing them), one for its own text, and one for each record codec
# it defines (VANTAREL_JSON_CODEC instantiates a record's readers and writers: the records' files of a few
# hundred bytes took up to six seconds each). The weights were fitted to every file compiled alone at the ci
# preset's flags (790 files); the estimate is off by 30 % for the median file, and a file whose headers
# instantiate much (records/world/unreadable_values.cpp walks every record of a world) it misses, which costs
# a longer unit, not a failure. The estimate is read when CMake configures: a file that grows moves to another
# unit at the next configuration, which a new, removed or renamed file brings about anyway.
function(vantarel_estimated_compile_cost source out)
  vantarel_reached_headers(${source} reached)
  file(SIZE ${source} size)
  file(STRINGS ${source} codecs REGEX "VANTAREL_JSON_CODEC\\(")
  list(LENGTH codecs codec_count)
  math(EXPR cost "(60 + ${reached} * 3 + ${size} * 7 / 1000 + ${codec_count} * 35) / 10")
  set(${out} ${cost} PARENT_SCOPE)
endfunction()

# The most a unit's files may cost together by the estimate (tenths of a second); a unit takes less than the
# sum of its files, since they share most of their headers.
set(VANTAREL_UNIT_BUDGET 100)

# Compiles a target's files in units of at most VANTAREL_UNIT_BUDGET by the estimate, the files taken in
# their order: the files of one library or test program share most of their headers, which a unit parses
# and generates once, and a unit that stays short keeps the build spread over the cores (files that spend
# their time generating code gain little from sharing one, and a unit of several such files was the longest
# step of the build). A file estimated above the budget makes a unit alone; a file with an include matching
# `skip_includes` (a regular expression on the text after `#include <` or `#include "`) compiles on its own,
# as does one that the directory marks SKIP_UNITY_BUILD_INCLUSION later (its units are written at the end of
# the directory, vantarel_write_units).
function(vantarel_compile_in_units target skip_includes)
  set(unit 0)
  set(filled 0)
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} skipped_includes REGEX "#include [<\"](${skip_includes})")
    if(skipped_includes)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    vantarel_estimated_compile_cost(${source} cost)
    math(EXPR with_it "${filled} + ${cost}")
    if(filled GREATER 0 AND with_it GREATER VANTAREL_UNIT_BUDGET)
      math(EXPR unit "${unit} + 1")
      set(with_it ${cost})
    endif()
    set(filled ${with_it})
    set_source_files_properties(${source} PROPERTIES VANTAREL_UNIT_${target} ${unit})
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL vantarel_write_units [[${target}]])")
endfunction()

# Writes TARGET's units and compiles them in place of their files (a file may belong to other targets too,
# so it leaves this target's sources and keeps its own properties). CMake's own unity sources include each
# file by its absolute path, so their text differed from one clone to the next and the compiler cache served
# a new clone's units only after preprocessing each again (most of a warm build's processor time); a unit
# here includes its files by their paths from the unit's folder, the same text in every clone of the
# checkout. A unit is rewritten only when its text changes, so that a new configuration compiles nothing
# again.
function(vantarel_write_units target)
  get_target_property(sources ${target} SOURCES)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/units)
  set(units "")
  foreach(source IN LISTS sources)
    get_source_file_property(unit ${source} VANTAREL_UNIT_${target})
    get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(unit STREQUAL "NOTFOUND" OR alone)
      continue()
    endif()
    if(NOT DEFINED text_${unit})
      set(text_${unit} "/* generated: the unit's files, by their paths from this folder */\n")
      list(APPEND units ${unit})
    endif()
    file(RELATIVE_PATH path ${folder} ${source})
    string(APPEND text_${unit} "#include \"${path}\"\n")
    list(APPEND files_${unit} ${source})
  endforeach()
  # A file alone in its unit compiles as itself.
  foreach(unit IN LISTS units)
    list(LENGTH files_${unit} count)
    if(count LESS 2)
      continue()
    endif()
    set(file ${folder}/${target}_${unit}.cpp)
    file(WRITE ${file}.new "${text_${unit}}")
    file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
    file(REMOVE ${file}.new)
    list(REMOVE_ITEM sources ${files_${unit}})
    list(APPEND sources ${file})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${sources})
endfunction()
