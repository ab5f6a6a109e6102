# The interface's build (Vite in its own folder, output in dist/): whether it is missing or older than its
# sources, and building it. Included by src/shell/module.cmake at configure time and run as a script
# (cmake -DINTERFACE_DIR=<folder> -DNPM=<npm> -P interface.cmake) by the build.

# The interface's sources: its src/ and public/ folders and the files at its top (the page, the package
# and build settings).
function(vantarel_interface_sources dir out)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false ${dir}/src/* ${dir}/public/*)
  file(GLOB top_files LIST_DIRECTORIES false ${dir}/*)
  set(${out} ${sources} ${top_files} PARENT_SCOPE)
endfunction()

# Sets `out` to a reason when <dir>/dist/index.html is missing or not newer than every source of the
# interface; to "" when the build is current.
function(vantarel_interface_staleness dir out)
  set(built ${dir}/dist/index.html)
  if(NOT EXISTS ${built})
    set(${out} "${built} is missing" PARENT_SCOPE)
    return()
  endif()
  vantarel_interface_sources(${dir} sources)
  file(TIMESTAMP ${built} built_at "%s")
  foreach(source IN LISTS sources)
    file(TIMESTAMP ${source} source_at "%s")
    # Whole seconds: a source changed in the second of the build counts as newer.
    if(source_at GREATER_EQUAL built_at)
      set(${out} "${source} is newer than ${built}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND INTERFACE_DIR)
  vantarel_interface_staleness(${INTERFACE_DIR} stale)
  if(NOT stale)
    return()
  endif()
  message(STATUS "Building the interface (${stale})")
  if(NOT EXISTS ${INTERFACE_DIR}/node_modules)
    execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${INTERFACE_DIR} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "npm ci failed in ${INTERFACE_DIR} (${status})")
    endif()
  endif()
  execute_process(COMMAND ${NPM} run build WORKING_DIRECTORY ${INTERFACE_DIR} RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${INTERFACE_DIR}/dist/index.html)
    message(FATAL_ERROR "the interface's build failed in ${INTERFACE_DIR} (${status})")
  endif()
endif()
