# A compile test of a table's check: compiles SOURCE as it stands (it must compile), then again
# with HEADER changed as a later edit would change it (the text REPLACE_FROM replaced by
# REPLACE_TO, in a copy that comes first on the include path), and passes only when that second
# compile fails with EXPECT in the compiler's messages.
#
# cmake -DCXX=... -DFLAGS_FILE=... -DSOURCE_DIR=... -DWORK_DIR=... -DHEADER=velmora/... \
#       -DSOURCE=velmora/... -DREPLACE_FROM=... -DREPLACE_TO=... -DEXPECT=... -P table_check.cmake
# REPLACE_FROM and REPLACE_TO may hold several replacements separated by "|".

file(STRINGS "${FLAGS_FILE}" flags)
# The compiler's own folder of system headers stays a system folder (#include_next needs it so).
list(REMOVE_ITEM flags "-I/usr/include" "-I/usr/include/")
execute_process(COMMAND "${CXX}" ${flags} -fsyntax-only "${SOURCE_DIR}/${SOURCE}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SOURCE} does not compile as it stands:\n${err}")
endif()

file(READ "${SOURCE_DIR}/${HEADER}" text)
string(REPLACE "|" ";" froms "${REPLACE_FROM}")
string(REPLACE "|" ";" tos "${REPLACE_TO}")
foreach(from to IN ZIP_LISTS froms tos)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${HEADER} no longer holds \"${from}\": the compile test needs updating")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/${HEADER}" "${text}")

execute_process(COMMAND "${CXX}" "-I${WORK_DIR}" ${flags} -fsyntax-only "${SOURCE_DIR}/${SOURCE}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "${SOURCE} still compiles with the changed ${HEADER}")
endif()
string(FIND "${err}" "${EXPECT}" hit)
if(hit EQUAL -1)
  message(FATAL_ERROR "${SOURCE} fails with the changed ${HEADER}, but not at the table's check:\n${err}")
endif()
string(REGEX MATCH "[^\n]*error:[^\n]*" first "${err}")
message(STATUS "${SOURCE} fails to compile at the table's check, as it should: ${first}")
