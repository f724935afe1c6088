# Precompiled headers, with clang. Most of a translation unit's compile time goes to parsing the
# standard library, Qt and GoogleTest headers, which are the same in every file; these functions parse
# them once per target (the layers' libraries) or once for every test program. scripts/sanitize builds
# with clang for this: its two folders build in about half the time that g++ takes.
#
# g++ (12) gets none by default (TVX_PCH): its precompiled headers are memory images of a few hundred
# megabytes that every file loads whole, which on the machines here cost as much as the parse they
# save, and they drop the #pragma GCC diagnostic state of the library headers, so that the standard
# library's own silenced -Warray-bounds and -Wstringop-overflow false positives fail a -Werror build.
#
# - tvx_precompile_targets(<folder>...): every library and program of those folders (and their
#   subfolders) with several C++ sources gets a header of its own, made from:
#     the standard library headers the code uses most (TVX_PCH_STD), always;
#     the Qt Core headers (TVX_PCH_QTCORE) when the target is a Qt target (it links a Qt module itself or
#     runs moc), so that a folder that keeps Qt out (core/, the records) does not see Qt without asking;
#     the Qt Gui and Widgets headers (TVX_PCH_QTWIDGETS) when such a target links Qt Widgets.
# - tvx_use_test_pch(<target>): a test program takes the one header of the test programs (the above
#   with GoogleTest and QtTest), compiled once by tvx_test_pch. A compiler refuses a precompiled header
#   made with a macro defined otherwise than in the file, so every test program links tvx_test_common
#   (the same Qt modules and GoogleTest) and the macros that differ between them are their own.
#
# A header that a file uses but does not include still compiles with these; the main build (g++) has
# none, so a file's own includes stay checked. Files keep including what they use.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_tvx_pch_default ON)
else()
  set(_tvx_pch_default OFF)
endif()
option(TVX_PCH "Precompile the standard library, Qt and GoogleTest headers (on with clang)" ${_tvx_pch_default})

set(TVX_PCH_STD algorithm array atomic chrono condition_variable cstdint cstdio cstdlib cstring filesystem
                functional limits map memory mutex optional set string string_view thread utility vector)
set(TVX_PCH_QTCORE QtCore/QByteArray QtCore/QCoreApplication QtCore/QDateTime QtCore/QObject QtCore/QPointer
                   QtCore/QString QtCore/QStringList QtCore/QThread QtCore/QTimer QtCore/QVariant)
set(TVX_PCH_QTWIDGETS QtGui/QFont QtGui/QFontMetrics QtGui/QKeyEvent QtGui/QPainter QtWidgets/QApplication
                      QtWidgets/QComboBox QtWidgets/QDialog QtWidgets/QHBoxLayout QtWidgets/QHeaderView
                      QtWidgets/QLabel QtWidgets/QLineEdit QtWidgets/QPushButton QtWidgets/QTableView
                      QtWidgets/QVBoxLayout QtWidgets/QWidget)
set(TVX_PCH_TESTS gtest/gtest.h deque fstream sstream QtCore/QDir QtCore/QEventLoop QtCore/QFile QtCore/QProcess
                  QtCore/QRegularExpression QtCore/QTemporaryDir QtCore/QUrl QtDBus/QDBusConnection QtGui/QImage
                  QtGui/QScreen QtWidgets/QTabWidget QtTest/QTest)
# A target with fewer C++ sources than this compiles them faster than a header of its own.
set(TVX_PCH_MIN_SOURCES 4)

# clang records the headers' times in its precompiled header and refuses it when they differ, which they
# do for one that a compiler cache brings from another build folder.
function(_tvx_pch_options target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
endfunction()

# The headers as target_precompile_headers takes them: <name>, for C++ only (a target's C sources, such
# as the version note, get none), written without a path so that a compiler cache sees the same header
# in every build folder.
function(_tvx_pch_entries out)
  set(entries "")
  foreach(header IN LISTS ARGN)
    list(APPEND entries "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# Whether <target> links a Qt module itself (qt_direct) and whether Qt Widgets is among everything it
# links (qt_widgets), following the link interfaces of the project's own targets.
function(_tvx_qt_links target qt_direct qt_widgets)
  set(direct OFF)
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(lib IN LISTS links)
    if(lib MATCHES "^Qt6::")
      set(direct ON)
    endif()
  endforeach()
  set(widgets OFF)
  set(seen "")
  set(queue ${links})
  while(queue)
    list(POP_FRONT queue lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL "Qt6::Widgets")
      set(widgets ON)
      break()
    endif()
    get_target_property(imported ${lib} IMPORTED)
    if(NOT imported)
      get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND queue ${more})
      endif()
    endif()
  endwhile()
  set(${qt_direct} ${direct} PARENT_SCOPE)
  set(${qt_widgets} ${widgets} PARENT_SCOPE)
endfunction()

function(_tvx_precompile_target target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS TVX_PCH_MIN_SOURCES)
    return()
  endif()
  set(headers ${TVX_PCH_STD})
  _tvx_qt_links(${target} qt_direct qt_widgets)
  get_target_property(automoc ${target} AUTOMOC)
  if(qt_direct OR automoc)
    list(APPEND headers ${TVX_PCH_QTCORE})
    if(qt_widgets)
      list(APPEND headers ${TVX_PCH_QTWIDGETS})
    endif()
  endif()
  _tvx_pch_entries(entries ${headers})
  target_precompile_headers(${target} PRIVATE ${entries})
  _tvx_pch_options(${target})
endfunction()

function(tvx_precompile_targets)
  if(NOT TVX_PCH)
    return()
  endif()
  set(dirs "")
  foreach(dir IN LISTS ARGN)
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND dirs ${dir})
  endforeach()
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      _tvx_precompile_target(${target})
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
endfunction()

# The test programs' common compile settings and their precompiled header (tests/CMakeLists.txt).
function(tvx_add_test_pch)
  if(NOT TVX_PCH)
    return()
  endif()
  add_library(tvx_test_common INTERFACE)
  target_include_directories(tvx_test_common INTERFACE ${PROJECT_SOURCE_DIR})
  target_link_libraries(tvx_test_common INTERFACE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::DBus Qt6::Network
                                                  Qt6::Test GTest::gtest)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/tvx_test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The test programs' precompiled header is made for this target.\n")
  add_library(tvx_test_pch OBJECT ${source})
  target_link_libraries(tvx_test_pch PRIVATE tvx_test_common)
  _tvx_pch_entries(entries ${TVX_PCH_STD} ${TVX_PCH_QTCORE} ${TVX_PCH_QTWIDGETS} ${TVX_PCH_TESTS})
  target_precompile_headers(tvx_test_pch PRIVATE ${entries})
  _tvx_pch_options(tvx_test_pch)
endfunction()

function(tvx_use_test_pch target)
  if(TVX_PCH)
    target_link_libraries(${target} PRIVATE tvx_test_common)
    target_precompile_headers(${target} REUSE_FROM tvx_test_pch)
  endif()
endfunction()
