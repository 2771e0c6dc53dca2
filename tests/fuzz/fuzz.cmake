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
  # What the targets reach, and what that reaches in turn (a library links only what a target
  # uses). A reader that comes to need another file shows here as an undefined symbol.
  set(VELMORA_FUZZ_SOURCES
  velmora/backup/copies.cpp velmora/backup/copies.h velmora/backup/machine.cpp
  velmora/backup/machine.h velmora/backup/outside_db.cpp velmora/backup/outside_db.h
  velmora/backup/restore.cpp velmora/backup/restore.h velmora/backup/util.cpp velmora/backup/util.h
  velmora/base/csv.cpp velmora/base/csv.h velmora/base/errors.cpp velmora/base/errors.h
  velmora/base/fold.cpp velmora/base/fold.h velmora/base/json.cpp velmora/base/json.h
  velmora/base/log.cpp velmora/base/log.h velmora/base/text.cpp velmora/base/text.h
  velmora/base/thread_name.cpp velmora/base/thread_name.h velmora/base/threads.cpp
  velmora/base/threads.h
  velmora/bgm/analysis.cpp velmora/bgm/analysis.h velmora/bgm/deck_events.cpp velmora/bgm/decks.cpp
  velmora/bgm/engine.cpp velmora/bgm/engine.h velmora/bgm/folder_scan.cpp velmora/bgm/folder_scan.h
  velmora/bgm/handover.cpp velmora/bgm/handover.h velmora/bgm/lrc.cpp
  velmora/bgm/lyric_requests.cpp velmora/bgm/lyrics_cache.cpp velmora/bgm/lyrics_lookup.cpp
  velmora/bgm/lyrics_service.cpp velmora/bgm/names.cpp velmora/bgm/order.cpp
  velmora/bgm/playlist.cpp velmora/bgm/playlist_files.cpp velmora/bgm/requests.cpp
  velmora/bgm/stems.cpp velmora/bgm/stems.h velmora/bgm/tags.cpp velmora/bgm/tags.h
  velmora/bgm/tick.cpp velmora/bgm/track_data.cpp velmora/bgm/track_data.h
  velmora/cdg/decoder.cpp velmora/cdg/decoder.h velmora/cdg/renderer.cpp velmora/cdg/renderer.h
  velmora/cdg/seek.cpp
  velmora/config/defaults.cpp velmora/config/defaults.h velmora/config/paths.cpp
  velmora/config/paths.h velmora/config/settings.cpp velmora/config/settings.h
  velmora/db/connection.cpp velmora/db/connection.h velmora/db/sql.cpp velmora/db/sql.h
  velmora/display/vblank.cpp velmora/display/vblank.h
  velmora/history_import/csv.cpp velmora/history_import/csv.h velmora/history_import/values.cpp
  velmora/history_import/values.h
  velmora/library/durations.cpp velmora/library/durations.h velmora/library/fill.cpp
  velmora/library/fill.h velmora/library/fits.cpp velmora/library/fits.h
  velmora/library/manager.cpp velmora/library/manager.h velmora/library/names.cpp
  velmora/library/names.h velmora/library/nicknames.cpp velmora/library/nicknames.h
  velmora/library/reparse.cpp velmora/library/reparse.h velmora/library/roots.cpp
  velmora/library/roots.h velmora/library/rows.cpp velmora/library/rows.h velmora/library/scan.cpp
  velmora/library/scan.h velmora/library/search.cpp velmora/library/search.h
  velmora/library/search_index.cpp velmora/library/search_index.h
  velmora/library/search_index_find.cpp velmora/library/search_index_order.cpp
  velmora/library/search_like.cpp velmora/library/search_like.h velmora/library/shorthand.cpp
  velmora/library/shorthand.h velmora/library/song_rows.cpp velmora/library/song_rows.h
  velmora/library/song_writes.cpp velmora/library/song_writes.h velmora/library/tags.cpp
  velmora/library/tags.h velmora/library/typos.cpp velmora/library/typos.h
  velmora/library/watch.cpp velmora/library/watch.h velmora/library/zips.cpp velmora/library/zips.h
  velmora/marquee/protocol.cpp velmora/marquee/protocol.h
  velmora/mpvplayer/channel.cpp velmora/mpvplayer/log_filter.cpp velmora/mpvplayer/log_filter.h
  velmora/mpvplayer/mpv_process.cpp velmora/mpvplayer/mpv_process.h velmora/mpvplayer/protocol.cpp
  velmora/mpvplayer/protocol.h
  velmora/net/https.cpp velmora/net/https.h
  velmora/platform/cache_files.cpp velmora/platform/cache_files.h
  velmora/platform/child_process.cpp velmora/platform/child_process.h
  velmora/platform/child_run.cpp velmora/platform/child_run.h velmora/platform/folder_watch.cpp
  velmora/platform/folder_watch.h velmora/platform/local_peer.cpp velmora/platform/local_peer.h
  velmora/platform/memory.cpp velmora/platform/memory.h velmora/platform/priority.cpp
  velmora/platform/priority.h velmora/platform/process.cpp velmora/platform/process.h
  velmora/platform/vblank.cpp velmora/platform/vblank.h velmora/platform/window_owner.cpp
  velmora/platform/window_owner.h
  velmora/requests/sheet.cpp velmora/requests/sheet.h
  velmora/ui/audience/break_layout.cpp velmora/ui/audience/break_layout.h
  velmora/ui/audience/break_screen.cpp velmora/ui/audience/break_screen.h
  velmora/ui/audience/break_screen_paint.cpp velmora/ui/audience/marquee.cpp
  velmora/ui/audience/marquee.h velmora/ui/audience/marquee_pacing.cpp
  velmora/ui/audience/marquee_strip.cpp velmora/ui/audience/marquee_strip.h
  velmora/ui/audience/output_window.h velmora/ui/audience/qr.cpp velmora/ui/audience/qr.h
  velmora/ui/audience/tips.cpp velmora/ui/audience/tips.h velmora/ui/audience/video_surface.cpp
  velmora/ui/audience/video_surface.h
  velmora/ui/audience/output_window/clips.cpp velmora/ui/audience/output_window/placement.cpp
  velmora/ui/audience/output_window/screen_logic.cpp
  velmora/ui/audience/output_window/screen_logic.h velmora/ui/audience/output_window/strip.cpp
  velmora/ui/audience/output_window/window.cpp
  velmora/ui/cdg_view.cpp velmora/ui/cdg_view.h
  velmora/ui/main_window/host_logic_library.cpp velmora/ui/main_window/library_model.cpp
  velmora/ui/main_window/library_model.h
  velmora/ui/settings/format.cpp velmora/ui/settings/format.h
  velmora/zip/deflate64.cpp velmora/zip/deflate64.h velmora/zip/deflate64_tables.cpp
  velmora/zip/deflate64_tables.h
  )
  list(TRANSFORM VELMORA_FUZZ_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  set(fuzz_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_library(velmora_fuzz_core STATIC ${VELMORA_FUZZ_SOURCES})
  target_include_directories(velmora_fuzz_core PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(velmora_fuzz_core PUBLIC QT_NO_KEYWORDS)
  target_compile_options(velmora_fuzz_core PUBLIC ${fuzz_flags} -fsanitize=fuzzer-no-link)
  target_link_options(velmora_fuzz_core PUBLIC -fsanitize=address,undefined)
  target_link_libraries(velmora_fuzz_core PUBLIC
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network
    SQLiteCpp nlohmann_json::nlohmann_json ICU::uc ICU::i18n ZLIB::ZLIB
    PkgConfig::TAGLIB PkgConfig::LIBZIP PkgConfig::QRCODEGEN PkgConfig::LIBMDB
    Threads::Threads ${CMAKE_DL_LIBS})
  add_custom_target(fuzz_targets)
  foreach(name ${VELMORA_FUZZ_TARGETS})
    add_executable(${name}_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp)
    target_compile_options(${name}_fuzz PRIVATE ${VELMORA_WARNINGS} -fsanitize=fuzzer)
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
target_compile_options(fuzz_corpus_check PRIVATE ${VELMORA_WARNINGS})
target_link_libraries(fuzz_corpus_check PRIVATE velmora_core)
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
