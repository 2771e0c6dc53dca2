# Fuzzing the readers of outside bytes. Each tests/fuzz/<name>_fuzz.cpp defines the fuzzer
# entry point LLVMFuzzerTestOneInput and calls the program's own reader.
#
# Two uses:
# - VELMORA_FUZZ=ON (make fuzz, by hand): a clang build of the targets alone, as libFuzzer
#   programs with the address and undefined-behaviour checks, over only the sources they need.
# - The normal build: every target compiled into one program, fuzz_corpus_check, each entry point
#   under a name of its own, that feeds each target the files of tests/fuzz/corpus/<name>/
#   (a regression check registered with ctest, seconds).

file(GLOB VELMORA_FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
set(VELMORA_FUZZ_TARGETS "")
foreach(src ${VELMORA_FUZZ_TARGET_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${name})
  list(APPEND VELMORA_FUZZ_TARGETS ${name})
endforeach()

if(VELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz build needs clang (configure with CXX=clang++)")
  endif()
  # What the targets reach, and what that reaches in turn (a target links only what it uses). A
  # reader that comes to need another file shows here as an undefined symbol.
  set(VELMORA_FUZZ_SOURCES
    velmora/backup/copies.cpp velmora/backup/copies.h velmora/backup/machine.cpp
    velmora/backup/machine.h velmora/backup/outside_db.cpp velmora/backup/outside_db.h
    velmora/backup/own_tables.cpp velmora/backup/own_tables.h
    velmora/backup/restore.cpp velmora/backup/restore.h velmora/backup/util.cpp
    velmora/backup/util.h
    velmora/base/csv.cpp velmora/base/csv.h velmora/base/errors.cpp velmora/base/errors.h
    velmora/base/fold.cpp velmora/base/fold.h velmora/base/json.cpp velmora/base/json.h
    velmora/base/log.cpp velmora/base/log.h velmora/base/read_up_to.cpp velmora/base/read_up_to.h
    velmora/base/text.cpp velmora/base/text.h
    velmora/base/thread_name.cpp velmora/base/thread_name.h velmora/base/threads.cpp
    velmora/base/threads.h
    velmora/bgm/file_kinds.cpp velmora/bgm/lrc.cpp velmora/bgm/playlist_text.cpp
    velmora/cdg/decoder.cpp velmora/cdg/decoder.h velmora/cdg/seek.cpp
    velmora/config/counts.h velmora/config/defaults.cpp velmora/config/defaults.h
    velmora/config/paths.cpp velmora/config/paths.h velmora/config/settings.cpp
    velmora/config/settings.h velmora/config/theme.cpp velmora/config/theme.h
    velmora/db/connection.cpp velmora/db/connection.h velmora/db/schema.cpp velmora/db/schema.h
    velmora/db/sql.cpp velmora/db/sql.h
    velmora/history_import/csv.cpp velmora/history_import/csv.h velmora/history_import/values.cpp
    velmora/history_import/values.h
    velmora/library/columns.h velmora/library/song_rows.cpp velmora/library/song_rows.h
    velmora/library/zips.cpp velmora/library/zips.h
    velmora/marquee/protocol.cpp velmora/marquee/protocol.h
    velmora/mpvplayer/log_filter.cpp velmora/mpvplayer/log_filter.h velmora/mpvplayer/protocol.cpp
    velmora/mpvplayer/protocol.h
    velmora/platform/cache_files.cpp velmora/platform/cache_files.h velmora/platform/memory.cpp
    velmora/platform/memory.h velmora/platform/private_files.cpp velmora/platform/private_files.h
    velmora/platform/process.cpp velmora/platform/process.h
    velmora/requests/sheet.cpp velmora/requests/sheet.h
    velmora/ui/main_window/show/host_logic_library.cpp velmora/ui/main_window/show/library_model.cpp
    velmora/ui/main_window/show/library_model.h
    velmora/ui/settings/format.cpp velmora/ui/settings/format.h
    velmora/ui/widgets/tooltip.cpp velmora/ui/widgets/tooltip.h
    velmora/zip/archive.cpp velmora/zip/archive.h
    velmora/zip/deflate64.cpp velmora/zip/deflate64.h velmora/zip/deflate64_tables.cpp
    velmora/zip/deflate64_tables.h velmora/zip/members.cpp velmora/zip/members.h
    velmora/zip/unpack_claims.cpp velmora/zip/unpack_claims.h
  )
  list(TRANSFORM VELMORA_FUZZ_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  # Quick to build, and line numbers in every report.
  set(fuzz_flags -O1 -gline-tables-only -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer -fsanitize=fuzzer-no-link)
  add_library(velmora_fuzz_core STATIC ${VELMORA_FUZZ_SOURCES})
  target_include_directories(velmora_fuzz_core PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(velmora_fuzz_core PUBLIC QT_NO_KEYWORDS)
  target_compile_options(velmora_fuzz_core PUBLIC ${fuzz_flags})
  target_link_options(velmora_fuzz_core PUBLIC -fsanitize=address,undefined)
  target_link_libraries(velmora_fuzz_core PUBLIC
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network
    SQLiteCpp nlohmann_json::nlohmann_json ICU::uc ICU::i18n ZLIB::ZLIB
    PkgConfig::TAGLIB PkgConfig::LIBZIP PkgConfig::QRCODEGEN PkgConfig::LIBMDB
    Threads::Threads ${CMAKE_DL_LIBS})
  # The library model's checked casts would need the host window's type information, which
  # lives with the whole window.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/velmora/ui/main_window/show/library_model.cpp
    PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
  add_custom_target(fuzz_targets)
  foreach(name ${VELMORA_FUZZ_TARGETS})
    add_executable(${name}_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp)
    # The host window's header, which the drag target reads, leaves some overrides unmarked.
    target_compile_options(${name}_fuzz PRIVATE ${VELMORA_WARNINGS} -Wno-inconsistent-missing-override -fsanitize=fuzzer)
    # No exported symbols: the sanitizers name the functions of a report from the line tables,
    # and every error report the program logs looks its frames up among the exported symbols
    # (thousands in a sanitized program; most inputs are refused with such a report).
    set_target_properties(${name}_fuzz PROPERTIES AUTOMOC OFF ENABLE_EXPORTS OFF)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzz PRIVATE velmora_fuzz_core)
    add_dependencies(fuzz_targets ${name}_fuzz)
  endforeach()
  return()
endif()

set(entries "")
foreach(name ${VELMORA_FUZZ_TARGETS})
  string(APPEND entries "VELMORA_FUZZ_ENTRY(${name})\n")
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp PROPERTIES
    COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=velmora_fuzz_${name}")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/fuzz_entries.inc CONTENT "${entries}")
add_executable(fuzz_corpus_check ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus_check.cpp ${VELMORA_FUZZ_TARGET_SOURCES})
target_include_directories(fuzz_corpus_check PRIVATE ${CMAKE_BINARY_DIR}/fuzz)
target_compile_options(fuzz_corpus_check PRIVATE ${VELMORA_WARNINGS}
  "$<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og;-g0>")
set_target_properties(fuzz_corpus_check PROPERTIES AUTOMOC OFF)
target_link_libraries(fuzz_corpus_check PRIVATE velmora_ui)
velmora_pch(fuzz_corpus_check ${VELMORA_PCH_CORE} ${VELMORA_PCH_WIDGETS})
set_target_properties(fuzz_corpus_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
foreach(name ${VELMORA_FUZZ_TARGETS})
  add_test(NAME fuzz_corpus.${name}
           COMMAND fuzz_corpus_check ${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set_tests_properties(fuzz_corpus.${name} PROPERTIES LABELS unit TIMEOUT 120)
endforeach()

# The seed corpus maker (run by hand after a fixture changes):
#   build/tests/fuzz_corpus_maker tests/fuzz/corpus
add_executable(fuzz_corpus_maker EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/fuzz/make_corpus.cpp)
target_compile_options(fuzz_corpus_maker PRIVATE ${VELMORA_WARNINGS})
target_link_libraries(fuzz_corpus_maker PRIVATE velmora_test_support)
set_target_properties(fuzz_corpus_maker PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
