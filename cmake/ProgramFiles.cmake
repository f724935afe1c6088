# The program's own files (net/programfiles/ProgramFiles.def) and the administrator's preset settings
# files (net/programfiles/PresetFiles.def), as the install rules see them.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# The lines of the list `file` that name a file, one name a line in quotes (what the code includes as
# an array's elements), comments ("//") and blank lines between. Fails the configure on any other line,
# which the code would not read as the configure does, and when the list names nothing.
function(tvx_read_name_lines file out)
  file(STRINGS ${file} lines REGEX "^\"")
  file(STRINGS ${file} stray REGEX "^[ \t]*[^\"/ \t]")
  if(stray)
    list(GET stray 0 line)
    message(FATAL_ERROR "${file}: \"${line}\" is no line of the list: a name in quotes and a comma")
  endif()
  if(NOT lines)
    message(FATAL_ERROR "${file} names no file")
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Reads the list `file` of program files: `names_out` every name, `optional_out` "name=target" of each
# optional one.
function(tvx_read_program_files file names_out optional_out)
  tvx_read_name_lines(${file} lines)
  set(names)
  set(optional)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^\"([^\"/]+)\",[ ]*(// optional ([A-Za-z0-9_.+-]+))?")
      message(FATAL_ERROR "${file}: \"${line}\" is no line of the list: a name in quotes and a comma")
    endif()
    list(APPEND names "${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_3)
      list(APPEND optional "${CMAKE_MATCH_1}=${CMAKE_MATCH_3}")
    endif()
  endforeach()
  set(${names_out} "${names}" PARENT_SCOPE)
  set(${optional_out} "${optional}" PARENT_SCOPE)
endfunction()

# Reads the list `file` of preset settings files into `names_out`: each a file of the default settings,
# `defaults_dir`.
function(tvx_read_preset_files file defaults_dir names_out)
  tvx_read_name_lines(${file} lines)
  set(names)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^\"([^\"/]+)\",[ ]*(//.*)?$")
      message(FATAL_ERROR "${file}: \"${line}\" is no line of the list: a name in quotes and a comma")
    endif()
    if(NOT EXISTS ${defaults_dir}/${CMAKE_MATCH_1})
      message(FATAL_ERROR "${file}: ${CMAKE_MATCH_1} is no default settings file of ${defaults_dir}")
    endif()
    list(APPEND names "${CMAKE_MATCH_1}")
  endforeach()
  set(${names_out} "${names}" PARENT_SCOPE)
endfunction()

# Fails the configure when a name of the list `file` is none of `installed` (the names that the install
# rules put into the programs' folder): a user's folder would be laid without it, and silently. An optional
# name may be missing while its target is none of `built` (the optional targets this build makes).
function(tvx_check_program_files file installed built)
  tvx_read_program_files(${file} names optional)
  foreach(name IN LISTS names)
    if(name IN_LIST installed)
      continue()
    endif()
    set(target)
    string(LENGTH "${name}=" length)
    foreach(entry IN LISTS optional)
      string(SUBSTRING "${entry}" 0 ${length} head)
      if(head STREQUAL "${name}=")
        string(SUBSTRING "${entry}" ${length} -1 target)
      endif()
    endforeach()
    if(target AND NOT target IN_LIST built)
      continue()
    endif()
    message(FATAL_ERROR "The program file ${name} (${file}) has no install rule: packaging/CMakeLists.txt "
                        "installs into the programs' folder only ${installed}")
  endforeach()
endfunction()

# The name of the file that the executable or library `target` makes.
function(tvx_target_file_name target out)
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(prefix ${target} PREFIX)
  get_target_property(suffix ${target} SUFFIX)
  if(type STREQUAL "SHARED_LIBRARY")
    set(kind SHARED_LIBRARY)
  elseif(type STREQUAL "MODULE_LIBRARY")
    set(kind SHARED_MODULE)
  else()
    set(kind EXECUTABLE)
  endif()
  if(prefix STREQUAL "prefix-NOTFOUND")
    set(prefix "${CMAKE_${kind}_PREFIX}")
  endif()
  if(suffix STREQUAL "suffix-NOTFOUND")
    set(suffix "${CMAKE_${kind}_SUFFIX}")
  endif()
  set(${out} "${prefix}${name}${suffix}" PARENT_SCOPE)
endfunction()

# As a script: cmake -DLIST=<the list> -DINSTALLED=<names> -DBUILT=<optional targets> -P
# cmake/ProgramFiles.cmake (the test of the check, which plants a name without an install rule).
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tvx_check_program_files(${LIST} "${INSTALLED}" "${BUILT}")
  message(STATUS "Every program file of ${LIST} has an install rule")
endif()
