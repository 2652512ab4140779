# The build of one program, the same for all five, and of the tests and benchmarks of
# a directory. Included by the top-level CMakeLists.txt before the programs' directories.
# Tests, benchmarks and fuzz targets link common_testing (the tests' console, made in
# common/); the programs and their NAME_core libraries never do.
include(GNUInstallDirs)

# bbs_test(NAME PREFIX prefix SOURCES files... LIBS libs...): one GoogleTest executable
# in <build>/tests, its cases registered with CTest as "<prefix>.<Suite>.<Case>" so that
# `ctest -R <prefix>` selects them.
function(bbs_test name)
  cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS" ${ARGN})
  if(NOT BBS_TESTS OR NOT T_SOURCES)
    return()
  endif()
  if(NOT T_PREFIX)
    message(FATAL_ERROR "bbs_test(${name}): PREFIX names the tests in CTest")
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} common_testing GTest::gtest GTest::gtest_main GTest::gmock)
  # A parameterised case is named by its name generator alone, without the printed value.
  gtest_discover_tests(${name} TEST_PREFIX "${T_PREFIX}." DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "BBS_BIN=${CMAKE_BINARY_DIR}/bin;BBS_SOURCE=${CMAKE_SOURCE_DIR}")
endfunction()

# bbs_module_checks(NAME LIB): the current directory's *_test.cpp as the unit tests
# NAME_tests ("NAME.<Suite>.<Case>"), and with BBS_BENCHMARKS its *_bench.cpp as the
# benchmark NAME_bench; both link LIB.
function(bbs_module_checks name lib)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  bbs_test(${name}_tests PREFIX ${name} SOURCES ${tests} LIBS ${lib})
  if(BBS_BENCHMARKS)
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
    if(benches)
      add_executable(${name}_bench ${benches})
      target_link_libraries(${name}_bench PRIVATE ${lib} common_testing benchmark::benchmark
                            benchmark::benchmark_main)
    endif()
  endif()
endfunction()

# bbs_program(NAME [OWN_LINK] [NO_INSTALL] [COMPONENT component]), called in the
# program's directory NAME/:
#   NAME_core   the static library of the program's modules: every NAME/*.cpp but the
#               tests, benchmarks, fuzz target and main.cpp; links common
#   NAME        the executable, main.cpp linked with NAME_core
#   NAME_tests  the unit tests NAME/*_test.cpp, in CTest as "NAME.<Suite>.<Case>"
#   NAME_bench  the benchmarks NAME/*_bench.cpp (BBS_BENCHMARKS)
#   NAME_fuzz   the libFuzzer target NAME/NAME_fuzz.cpp (BBS_FUZZ): the core carries the
#               coverage hooks, the target links libFuzzer, with the build's sanitizers
#   install     the executable into <prefix>/bin, in COMPONENT if given
# OWN_LINK: the directory links the executable itself, here it is not linked to NAME_core.
# NO_INSTALL: the executable is installed elsewhere (cmake/Release.cmake).
function(bbs_program name)
  cmake_parse_arguments(P "OWN_LINK;NO_INSTALL" "COMPONENT" "" ${ARGN})
  if(P_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "bbs_program(${name}): unknown arguments ${P_UNPARSED_ARGUMENTS}")
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|_bench|_fuzz|/main)\\.cpp$")
  if(sources)
    add_library(${name}_core STATIC ${sources})
    target_include_directories(${name}_core PUBLIC ${dir})
    target_link_libraries(${name}_core PUBLIC common)
  else()
    add_library(${name}_core INTERFACE)
    target_include_directories(${name}_core INTERFACE ${dir})
    target_link_libraries(${name}_core INTERFACE common)
  endif()

  add_executable(${name} main.cpp)
  if(NOT P_OWN_LINK)
    target_link_libraries(${name} PRIVATE ${name}_core)
  endif()

  bbs_module_checks(${name} ${name}_core)

  if(BBS_FUZZ AND EXISTS ${dir}/${name}_fuzz.cpp)
    if(sources)
      target_compile_options(${name}_core PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    add_executable(${name}_fuzz ${name}_fuzz.cpp)
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,${BBS_SANITIZERS})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,${BBS_SANITIZERS})
    target_link_libraries(${name}_fuzz PRIVATE ${name}_core common_testing)
  endif()

  if(NOT P_NO_INSTALL)
    if(P_COMPONENT)
      install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${P_COMPONENT})
    else()
      install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endif()
endfunction()
