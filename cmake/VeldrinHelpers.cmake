# vd_add_gtest(NAME source... LIBS lib...): one GoogleTest executable whose
# tests are registered with CTest. Tests run in the build folder of the test.
# A parameterised case is named by its suite's name generator alone
# (NO_PRETTY_VALUES): the printed parameter would make names that change with
# every build.
# The executable of tests/TIER/FOLDER is named TIER_FOLDER_tests, or
# TIER_FOLDER_PART_tests where a folder has more than one.
function(vd_add_gtest name)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  get_filename_component(tier_dir ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  get_filename_component(tier ${tier_dir} NAME)
  if(NOT name MATCHES "^${tier}_${folder}(_[a-z0-9_]+)?_tests$")
    message(FATAL_ERROR "test executable ${name} in tests/${tier}/${folder}: "
                        "name it ${tier}_${folder}_tests (or ${tier}_${folder}_PART_tests)")
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
endfunction()

# vd_link_runtime(TARGET): links the C++ runtime into a program when
# VELDRIN_STATIC_RUNTIME is on. Most of a short run (--check, a batch run, the
# report) is the dynamic loader binding libstdc++, libgcc_s and libm; linked
# in, a run costs about a millisecond less. A distribution's package turns it
# off, so that the system's runtime and its fixes are used.
function(vd_link_runtime target)
  if(VELDRIN_STATIC_RUNTIME AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT VELDRIN_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
