# Fuzzing the readers of outside bytes. Each tests/fuzz/<name>_fuzz.cpp defines the fuzzer
# entry point LLVMFuzzerTestOneInput and calls the program's own reader.
#
# Two uses:
# - VELMORA_FUZZ=ON (scripts/fuzz --make, make fuzz): a clang build of the program's own
#   libraries with the fuzzer's coverage and the address and undefined-behaviour checks, and
#   each target linked against them as a libFuzzer program. A target links the domain library,
#   or the windows' one as well when it reads a header of velmora/ui/.
# - The normal build: the tests that make such a build in <build>/fuzz (Fuzz.Builds) and run
#   each target once over the files of tests/fuzz/corpus/<name>/ (fuzz_corpus.<name>), so a
#   target that no longer compiles or links, or fails on a seed, fails make test.

file(GLOB VELMORA_FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
set(VELMORA_FUZZ_TARGETS "")
foreach(src ${VELMORA_FUZZ_TARGET_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${name})
  list(APPEND VELMORA_FUZZ_TARGETS ${name})
endforeach()

if(VELMORA_FUZZ)
  # -O1 runs a target two to five times as fast as -O0; -O0 compiles in about 60% of the
  # time, and the checks are the same (make test's build uses it: it runs each seed once).
  set(VELMORA_FUZZ_OPT -O1 CACHE STRING "The fuzz build's optimisation (-O0 or -O1)")
  # Line numbers in every report.
  set(fuzz_flags ${VELMORA_FUZZ_OPT} -gline-tables-only -fsanitize=address,undefined
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  foreach(lib velmora_core velmora_ui)
    target_compile_options(${lib} PRIVATE ${fuzz_flags} -fsanitize=fuzzer-no-link)
  endforeach()
  add_custom_target(fuzz_targets)
  foreach(name ${VELMORA_FUZZ_TARGETS})
    set(src ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp)
    add_executable(${name}_fuzz ${src})
    target_compile_options(${name}_fuzz PRIVATE ${VELMORA_WARNINGS} ${fuzz_flags} -fsanitize=fuzzer)
    # No exported symbols: the sanitizers name the functions of a report from the line tables,
    # and every error report the program logs looks its frames up among the exported symbols
    # (thousands in a sanitized program; most inputs are refused with such a report).
    set_target_properties(${name}_fuzz PROPERTIES AUTOMOC OFF ENABLE_EXPORTS OFF)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    file(STRINGS ${src} ui_includes REGEX "#include \"velmora/ui/")
    if(ui_includes)
      target_link_libraries(${name}_fuzz PRIVATE velmora_ui)
    else()
      target_link_libraries(${name}_fuzz PRIVATE velmora_core)
    endif()
    add_dependencies(fuzz_targets ${name}_fuzz)
  endforeach()
  return()
endif()

# The fuzz build of make test: clang at -O0, compiled at the lowest priority, so that it takes
# the processor time the other tests leave while they wait on players and timers. It starts
# first, beside them.
set(VELMORA_FUZZ_TEST_BUILD ${CMAKE_BINARY_DIR}/fuzz)
add_test(NAME Fuzz.Builds
  COMMAND nice -n 19 bash ${CMAKE_SOURCE_DIR}/scripts/fuzz --build ${VELMORA_FUZZ_TEST_BUILD} --make --opt -O0 --no-run)
set_tests_properties(Fuzz.Builds PROPERTIES LABELS unit TIMEOUT 1800 FIXTURES_SETUP velmora_fuzz COST 90000)
foreach(name ${VELMORA_FUZZ_TARGETS})
  add_test(NAME fuzz_corpus.${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz --build ${VELMORA_FUZZ_TEST_BUILD} --corpus ${name})
  set_tests_properties(fuzz_corpus.${name} PROPERTIES LABELS unit TIMEOUT 120 FIXTURES_REQUIRED velmora_fuzz)
endforeach()

# The seed corpus maker (run by hand after a fixture changes):
#   build/tests/fuzz_corpus_maker tests/fuzz/corpus
add_executable(fuzz_corpus_maker EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/fuzz/make_corpus.cpp)
target_compile_options(fuzz_corpus_maker PRIVATE ${VELMORA_WARNINGS})
target_link_libraries(fuzz_corpus_maker PRIVATE velmora_test_support)
set_target_properties(fuzz_corpus_maker PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
