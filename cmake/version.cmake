# The program's version: major.minor.patch from the VERSION file at the top of the checkout (raised when a
# release is made), and in a development build the commit as `git describe` names it, after a "+"
# ("0.1.207+1a2b3c4d", "0.1.207+v0.1.206-3-g1a2b3c4d-dirty"). A build of the release's own tag
# (v<major.minor.patch>, nothing changed) and a build of sources outside git say the version alone.
# Included by the top CMakeLists.txt, and run as a script at every build
# (cmake -DTOP=<checkout> -DVERSION=<x.y.z> -DOUT=<file.cpp> -P version.cmake), which rewrites the program's
# version source only when the version changed, so that a build after no commit compiles nothing again.

# Records that carry the version (a device's presence, a session snapshot) keep at most 32 characters.
set(VANTAREL_VERSION_LIMIT 32)

function(vantarel_git top out)
  find_package(Git QUIET)
  set(${out} "" PARENT_SCOPE)
  if(NOT GIT_EXECUTABLE)
    return()
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} ${ARGN} WORKING_DIRECTORY ${top} OUTPUT_VARIABLE text
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0)
    set(${out} "${text}" PARENT_SCOPE)
  endif()
endfunction()

# Sets `out` to the full version of the checkout at `top` whose VERSION says `version`, and `date_out` to
# the day of its commit (YYYY-MM-DD; empty outside git).
function(vantarel_full_version top version out date_out)
  set(full ${version})
  # Only a repository of its own counts: sources unpacked inside another checkout say the version alone.
  vantarel_git(${top} toplevel rev-parse --show-toplevel)
  file(REAL_PATH "${top}" real_top)
  if(toplevel AND NOT toplevel STREQUAL real_top)
    set(toplevel "")
  endif()
  set(date "")
  if(toplevel)
    vantarel_git(${top} described describe --tags --always --dirty --abbrev=8 --match "v[0-9]*")
    vantarel_git(${top} date log -1 --format=%cs)
    if(described AND NOT described STREQUAL "v${version}")
      set(full "${version}+${described}")
      string(LENGTH "${full}" length)
      if(length GREATER VANTAREL_VERSION_LIMIT)
        # An older tag's distance makes it too long for the records: the commit alone.
        vantarel_git(${top} described describe --always --dirty --abbrev=8 --exclude=*)
        set(full "${version}+${described}")
      endif()
    endif()
  endif()
  set(${out} "${full}" PARENT_SCOPE)
  set(${date_out} "${date}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND OUT)
  vantarel_full_version(${TOP} ${VERSION} full date)
  string(CONCAT content "// Written by cmake/version.cmake at every build: the program's version.\n"
         "#include \"util/app_version.hpp\"\n\nnamespace vantarel::util {\n\n"
         "std::string_view app_version() { return \"${full}\"; }\n"
         "std::string_view app_version_date() { return \"${date}\"; }\n\n}  // namespace vantarel::util\n")
  set(old "")
  if(EXISTS ${OUT})
    file(READ ${OUT} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${OUT}.tmp "${content}")
    file(RENAME ${OUT}.tmp ${OUT})
  endif()
  if(PRINT)
    message("${full}")
  endif()
endif()
