# Shared compile settings and small helpers, so that each folder's CMakeLists stays a few lines.

add_library(vlx_options INTERFACE)
target_compile_options(vlx_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wimplicit-fallthrough
  # GCC 12 reports false -Wrestrict hits inside std::string at -O2 (a known compiler fault).
  $<$<CONFIG:Release>:-Wno-restrict>)
if(VLX_SANITIZE)
  target_compile_options(vlx_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(vlx_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_features(vlx_options INTERFACE cxx_std_20)

# vlx_library(NAME DIRS dir... DEPS target...)
# A static library of every source file directly in the given folders below src/.
function(vlx_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC vlx_options ${ARG_DEPS})
  else()
    # A layer that has no sources yet is still a target the layers above can name.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE vlx_options ${ARG_DEPS})
  endif()
endfunction()

# vlx_test(NAME DIRS dir... DEPS target...)
# One GoogleTest program of every test source in the given folders below tests/.
function(vlx_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VLX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VLX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}")
endfunction()

# vlx_program_resources(TARGET)
# Tells a program where the build tree's resource folders lie relative to its own folder
# (host/InstallLayout), so that it needs no absolute path into the build or source tree.
function(vlx_program_resources target)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    set(dir "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  file(RELATIVE_PATH built "${dir}" "${PROJECT_BINARY_DIR}/resources")
  file(RELATIVE_PATH sources "${dir}" "${PROJECT_SOURCE_DIR}/resources")
  target_compile_definitions(${target} PRIVATE VLX_BUILD_RESOURCES="${built}" VLX_SOURCE_RESOURCES="${sources}")
endfunction()
