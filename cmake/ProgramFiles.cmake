# The one source of three things that the install rules and the programs must see alike: the program's
# own files, the settings files an administrator may preset, and where a system installation puts what
# each user's program folder is laid from. The install rules (packaging/CMakeLists.txt) use these values,
# and the programs include the headers that tvx_write_installation_headers writes from them (from the
# templates beside the headers' places, "<header>.in"). Nothing reads these values anywhere else: change
# them here.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# The program's own files: every name that the program's packages install into the programs' folder, that
# a user's folder is laid and upgraded with, and that a self-update may replace (no other name). The
# programs see them as net::kProgramFiles (net/programfiles/ProgramFiles.h).
set(TVX_PROGRAM_FILES
    tarvenix
    tarvenix-webview.so
    wenlotrix
    libolvix.so
    libquvadur-client.so
    quvadur)
# The program's files that the programs name one by one, each one of TVX_PROGRAM_FILES: the resident
# program, the diagnosis program (the tray menu starts it) and the web view module (the program loads it
# from beside itself). The programs see them as plat::installed::kResidentProgram, kDiagnosisProgram and
# kWebViewModule (platform/install/ProgramNames.h).
set(TVX_RESIDENT_PROGRAM tarvenix)
set(TVX_DIAGNOSIS_PROGRAM wenlotrix)
set(TVX_WEBVIEW_MODULE tarvenix-webview.so)
# Installed into the programs' folder beside the program's files but none of them: a user's folder is laid
# without them, and a self-update never replaces them (olvixreg registers a library for its user).
set(TVX_PROGRAM_FOLDER_OTHERS olvixreg)
# Those of the program's files that a build makes only where it can, each followed by its target: the
# file is installed where the build makes the target, in the package of its own component. A target's
# folder that does not make it says so (tvx_target_not_built), so a target that is neither made nor said
# to be (a name mistyped here) fails the configure.
set(TVX_OPTIONAL_PROGRAM_FILES
    tarvenix-webview.so tarvenix-webview)

# The settings files an administrator may preset keys of for every user of the machine: default settings
# files of these names (resources/defaults), shipped into the machine's folder with every key commented
# out, whose keys are written over the defaults when a user's program folder is laid. The programs see
# them as net::kPresetFiles (net/programfiles/PresetFiles.h).
set(TVX_PRESET_FILES
    tarvenix.ini
    Sched.ini)

# Where a system installation puts the programs (the program's own files and olvixreg) and the default
# settings, below its prefix, and the machine's folder: the trust anchors an administrator puts there and
# the presets. The programs find the rest from their own folder, so that an installation can be moved
# (plat::installed, platform/install/InstalledLayout.h).
set(TVX_PROGRAM_DIR lib/tarvenix)
set(TVX_DEFAULTS_DIR share/tarvenix/defaults)
set(TVX_ANCHOR_DIR /etc/tarvenix)

# Records that the folder of `target` does not make it in this build (an optional program file's).
function(tvx_target_not_built target)
  set_property(GLOBAL APPEND PROPERTY TVX_TARGETS_NOT_BUILT ${target})
endfunction()

# Fails the configure unless each of `ARGN` is one plain file name, none twice.
function(tvx_check_file_names what)
  set(seen)
  foreach(name IN LISTS ARGN)
    if(NOT name MATCHES "^[A-Za-z0-9_][A-Za-z0-9_.+-]*$")
      message(FATAL_ERROR "${what}: \"${name}\" is no plain file name (letters, digits, '_', '.', '+', '-')")
    endif()
    if(name IN_LIST seen)
      message(FATAL_ERROR "${what}: ${name} is named twice")
    endif()
    list(APPEND seen ${name})
  endforeach()
  if(NOT seen)
    message(FATAL_ERROR "${what} names no file")
  endif()
endfunction()

# The optional program files: `names_out` their names, `targets_out` their targets, in the same order.
function(tvx_optional_program_files names_out targets_out)
  list(LENGTH TVX_OPTIONAL_PROGRAM_FILES length)
  math(EXPR odd "${length} % 2")
  if(odd)
    message(FATAL_ERROR "TVX_OPTIONAL_PROGRAM_FILES (cmake/ProgramFiles.cmake): each name is followed by "
                        "its target")
  endif()
  set(names)
  set(targets)
  set(rest ${TVX_OPTIONAL_PROGRAM_FILES})
  while(rest)
    list(POP_FRONT rest name target)
    if(NOT name IN_LIST TVX_PROGRAM_FILES)
      message(FATAL_ERROR "TVX_OPTIONAL_PROGRAM_FILES (cmake/ProgramFiles.cmake): ${name} is none of the "
                          "program's files (TVX_PROGRAM_FILES)")
    endif()
    list(APPEND names ${name})
    list(APPEND targets ${target})
  endwhile()
  set(${names_out} "${names}" PARENT_SCOPE)
  set(${targets_out} "${targets}" PARENT_SCOPE)
endfunction()

# Fails the configure when a program file is none of `installed` (the names that the install rules put
# into the programs' folder): a user's folder would be laid without it, and silently. An optional file may
# be missing while its target is not built (one of `not_built`); its target must be one of `built` or of
# `not_built`, else it is no target at all. Fails it too when one of `installed` is no program file (a
# name dropped from TVX_PROGRAM_FILES) and none of TVX_PROGRAM_FOLDER_OTHERS.
function(tvx_check_program_files installed built not_built)
  foreach(name IN LISTS installed)
    if(NOT name IN_LIST TVX_PROGRAM_FILES AND NOT name IN_LIST TVX_PROGRAM_FOLDER_OTHERS)
      message(FATAL_ERROR "${name}, which packaging/CMakeLists.txt installs into the programs' folder, is none "
                          "of the program's files (TVX_PROGRAM_FILES, cmake/ProgramFiles.cmake): a user's "
                          "folder would be laid without it and a self-update would never replace it. Name it "
                          "there, or in TVX_PROGRAM_FOLDER_OTHERS when it is no program file")
    endif()
  endforeach()
  tvx_optional_program_files(optional_names optional_targets)
  foreach(target IN LISTS optional_targets)
    if(NOT target IN_LIST built AND NOT target IN_LIST not_built)
      message(FATAL_ERROR "TVX_OPTIONAL_PROGRAM_FILES (cmake/ProgramFiles.cmake): ${target} is no target "
                          "of the build (a folder says tvx_target_not_built of a target it does not make)")
    endif()
  endforeach()
  foreach(name IN LISTS TVX_PROGRAM_FILES)
    if(name IN_LIST installed)
      continue()
    endif()
    list(FIND optional_names ${name} at)
    if(at GREATER -1)
      list(GET optional_targets ${at} target)
      if(target IN_LIST not_built)
        continue()
      endif()
    endif()
    message(FATAL_ERROR "The program file ${name} (TVX_PROGRAM_FILES, cmake/ProgramFiles.cmake) has no "
                        "install rule: packaging/CMakeLists.txt installs into the programs' folder only "
                        "${installed}")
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

# `out` a C++ braced list of the texts of `ARGN`: {"a", "b"}.
function(tvx_cxx_texts out)
  list(TRANSFORM ARGN PREPEND "\"")
  list(TRANSFORM ARGN APPEND "\"")
  list(JOIN ARGN ", " texts)
  set(${out} "{${texts}}" PARENT_SCOPE)
endfunction()

# Checks the values above and writes the headers the programs include into `out_dir` (an include folder
# of the programs), each from its template "<header>.in" of `source_dir`:
# net/programfiles/ProgramFiles.h, net/programfiles/PresetFiles.h, platform/install/InstalledLayout.h and
# platform/install/ProgramNames.h.
# The default settings files are those of `source_dir`/resources/defaults.
function(tvx_write_installation_headers source_dir out_dir)
  tvx_check_file_names("TVX_PROGRAM_FILES (cmake/ProgramFiles.cmake)" ${TVX_PROGRAM_FILES})
  tvx_optional_program_files(optional_names optional_targets)
  tvx_check_file_names("TVX_PRESET_FILES (cmake/ProgramFiles.cmake)" ${TVX_PRESET_FILES})
  foreach(name IN LISTS TVX_PRESET_FILES)
    if(NOT EXISTS ${source_dir}/resources/defaults/${name})
      message(FATAL_ERROR "TVX_PRESET_FILES (cmake/ProgramFiles.cmake): ${name} is no default settings file "
                          "of resources/defaults")
    endif()
  endforeach()
  foreach(role TVX_RESIDENT_PROGRAM TVX_DIAGNOSIS_PROGRAM TVX_WEBVIEW_MODULE)
    if(NOT "${${role}}" IN_LIST TVX_PROGRAM_FILES)
      message(FATAL_ERROR "${role} (cmake/ProgramFiles.cmake): \"${${role}}\" is none of the program's files "
                          "(TVX_PROGRAM_FILES)")
    endif()
  endforeach()
  # A folder is compared and joined as it is written: "/etc/tarvenix/" would be no folder below /etc.
  foreach(folder TVX_PROGRAM_DIR TVX_DEFAULTS_DIR TVX_ANCHOR_DIR)
    if("${${folder}}" STREQUAL "" OR "${${folder}}" MATCHES "[\"\\\\]|(^|/)\\.\\.?(/|$)|/$|//")
      message(FATAL_ERROR "${folder} (cmake/ProgramFiles.cmake): \"${${folder}}\" is no folder (no quote, "
                          "backslash, '.' or '..', no '/' at its end or twice)")
    endif()
  endforeach()
  if(IS_ABSOLUTE "${TVX_PROGRAM_DIR}" OR IS_ABSOLUTE "${TVX_DEFAULTS_DIR}" OR NOT IS_ABSOLUTE "${TVX_ANCHOR_DIR}")
    message(FATAL_ERROR "cmake/ProgramFiles.cmake: TVX_PROGRAM_DIR and TVX_DEFAULTS_DIR lie below the "
                        "installation's prefix, TVX_ANCHOR_DIR is absolute")
  endif()
  tvx_cxx_texts(TVX_PROGRAM_FILES_CXX ${TVX_PROGRAM_FILES})
  tvx_cxx_texts(TVX_PRESET_FILES_CXX ${TVX_PRESET_FILES})
  file(RELATIVE_PATH TVX_DEFAULTS_FROM_PROGRAMS /${TVX_PROGRAM_DIR} /${TVX_DEFAULTS_DIR})
  foreach(header net/programfiles/ProgramFiles.h net/programfiles/PresetFiles.h
                 platform/install/InstalledLayout.h platform/install/ProgramNames.h)
    configure_file(${source_dir}/${header}.in ${out_dir}/${header} @ONLY)
  endforeach()
endfunction()

# As a script, for the test of these values (tests/scripts/program-files-test):
#   cmake -DSOURCE_DIR=<the repository> -DOUT_DIR=<folder> -DINSTALLED=<names> -DBUILT=<optional targets>
#         -DNOT_BUILT=<optional targets> -P cmake/ProgramFiles.cmake
# checks them as the configure does, writes the headers into OUT_DIR and prints the program files, the
# preset files and the three folders as the install rules take them, and the programs named one by one.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tvx_write_installation_headers(${SOURCE_DIR} ${OUT_DIR})
  tvx_check_program_files("${INSTALLED}" "${BUILT}" "${NOT_BUILT}")
  message(STATUS "program files: ${TVX_PROGRAM_FILES}")
  message(STATUS "preset files: ${TVX_PRESET_FILES}")
  message(STATUS "folders: ${TVX_PROGRAM_DIR} ${TVX_DEFAULTS_DIR} ${TVX_ANCHOR_DIR}")
  message(STATUS "named programs: ${TVX_RESIDENT_PROGRAM};${TVX_DIAGNOSIS_PROGRAM};${TVX_WEBVIEW_MODULE}")
endif()
