# Build helpers shared by every folder.
#
# Each source folder holds its platform-free files at the top and its Windows-only
# files in win/ (and POSIX-only backends in posix/); these helpers pick them up, so
# adding a file needs no CMake edit.

# sln_sources(<out> <dir>): the folder's .cpp files for this platform.
function(sln_sources out dir)
  file(GLOB _common CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(WIN32)
    file(GLOB _platform CONFIGURE_DEPENDS ${dir}/win/*.cpp)
  else()
    file(GLOB _platform CONFIGURE_DEPENDS ${dir}/posix/*.cpp)
  endif()
  set(${out} ${_common} ${_platform} PARENT_SCOPE)
endfunction()

# sln_library(<name> <dir> [NO_EXCEPTIONS] [LIBS ...]): a static library from a folder.
# A folder with no sources yet still gives a target (an interface library), so
# dependents can link it from the first day.
function(sln_library name dir)
  cmake_parse_arguments(A "NO_EXCEPTIONS" "" "LIBS;EXCLUDE" ${ARGN})
  sln_sources(_src ${dir})
  foreach(_x IN LISTS A_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "${_x}")
  endforeach()
  if(_src)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    if(A_NO_EXCEPTIONS)
      target_compile_options(${name} PRIVATE -fno-exceptions)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${A_LIBS})
  endif()
endfunction()

# GoogleTest: Debian's packaged build natively, its sources compiled for Windows.
if(WIN32)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(SLN_GTEST_LIBS gtest gmock)
else()
  find_package(GTest REQUIRED)
  set(SLN_GTEST_LIBS GTest::gtest GTest::gmock)
endif()

# sln_test_binary(<name> DIRS <dir>... [PLATFORM_DIRS <dir>...] [WINDOWS_ONLY] LIBS ...
#                 [LAUNCHER <command>...]):
# a test executable from tests/<dir>/*.cpp; PLATFORM_DIRS are added in the Windows
# build only. Under Windows, ctest runs it through the Wine wrapper, or through the
# LAUNCHER command (given the program's path and arguments) when one is named.
function(sln_test_binary name)
  cmake_parse_arguments(A "WINDOWS_ONLY" "" "DIRS;PLATFORM_DIRS;LIBS;LAUNCHER" ${ARGN})
  if(A_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  set(_dirs ${A_DIRS})
  if(WIN32)
    list(APPEND _dirs ${A_PLATFORM_DIRS})
  endif()
  set(_src)
  foreach(_d IN LISTS _dirs)
    file(GLOB _found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${_d}/*.cpp)
    list(APPEND _src ${_found})
  endforeach()
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE sln_test_support ${A_LIBS} ${SLN_GTEST_LIBS})
  target_compile_definitions(${name} PRIVATE SLN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # Wine sees the Linux root as drive Z:.
  set(_results ${PROJECT_BINARY_DIR}/test-results/${name}.xml)
  if(WIN32)
    set(_results Z:${_results})
  endif()
  if(A_LAUNCHER)
    add_test(NAME ${name} COMMAND ${A_LAUNCHER} $<TARGET_FILE:${name}> --gtest_brief=1 --gtest_output=xml:${_results})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_output=xml:${_results})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()
