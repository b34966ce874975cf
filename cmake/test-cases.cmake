# Run by ctest (through the test directory's TEST_INCLUDE_FILES) for one test program: lists its
# cases and declares one CTest entry per case, so that a failure names its case, while the program
# itself starts only once per layer.
#
# "<prefix>batch" runs every case in one process with QV_CASE_DIR set; the program then writes one
# file per case (its failures and a last line "qv-case: passed|failed|skipped") and fails only
# when it could not run them all (a crash, a failure outside any case). Each "<prefix><Suite>.<Case>"
# entry reads its file back; it requires the batch as a fixture, so `ctest -R <case>` runs the batch
# first. With QV_SHARDS above 1, "<prefix>batch.<i>" entries share the cases instead (see below).
# QV_COST is the batches' expected seconds: ctest starts the costly ones first, so that the longest
# does not start last. Variables set by the including file: QV_EXE, QV_PREFIX, QV_WORKDIR,
# QV_CASE_DIR, QV_ENV, QV_SHARDS, QV_COST.

if(NOT EXISTS "${QV_EXE}")
  add_test("${QV_PREFIX}NOT_BUILT" "${QV_PREFIX}NOT_BUILT")
  return()
endif()

execute_process(COMMAND "${QV_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${QV_WORKDIR}" OUTPUT_VARIABLE qv_list RESULT_VARIABLE qv_rc TIMEOUT 120)
if(NOT qv_rc EQUAL 0)
  add_test("${QV_PREFIX}LIST_FAILED" "${QV_EXE}" --gtest_list_tests)
  return()
endif()

get_filename_component(qv_fixture "${QV_EXE}" NAME)
if(QV_SHARDS GREATER 1)
  # The cases split into QV_SHARDS processes (gtest's shards: case i goes to shard i modulo the
  # count), which ctest runs side by side; each is a fixture of every case and writes the files of
  # its own cases only.
  math(EXPR qv_last "${QV_SHARDS} - 1")
  foreach(i RANGE ${qv_last})
    add_test("${QV_PREFIX}batch.${i}" "${QV_EXE}")
    set_tests_properties("${QV_PREFIX}batch.${i}" PROPERTIES
      ENVIRONMENT "${QV_ENV};QV_CASE_DIR=${QV_CASE_DIR};GTEST_TOTAL_SHARDS=${QV_SHARDS};GTEST_SHARD_INDEX=${i}"
      WORKING_DIRECTORY "${QV_WORKDIR}"
      FIXTURES_SETUP "${qv_fixture}"
      COST "${QV_COST}")
  endforeach()
else()
  add_test("${QV_PREFIX}batch" "${QV_EXE}")
  set_tests_properties("${QV_PREFIX}batch" PROPERTIES
    ENVIRONMENT "${QV_ENV};QV_CASE_DIR=${QV_CASE_DIR}"
    WORKING_DIRECTORY "${QV_WORKDIR}"
    FIXTURES_SETUP "${qv_fixture}"
    COST "${QV_COST}")
endif()

string(REPLACE ";" "\\;" qv_list "${qv_list}")
string(REPLACE "\n" ";" qv_lines "${qv_list}")
set(qv_suite "")
foreach(line IN LISTS qv_lines)
  # Parameterised suites and cases carry a comment after "  # ".
  string(REGEX REPLACE "  #.*" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    set(qv_suite "${line}")  # "Suite." (with its final dot)
    continue()
  endif()
  string(STRIP "${line}" qv_case)
  set(qv_name "${qv_suite}${qv_case}")
  string(REPLACE "/" "_" qv_file "${qv_name}")
  add_test("${QV_PREFIX}${qv_name}" cat "${QV_CASE_DIR}/${qv_file}.txt")
  set(qv_props
    FIXTURES_REQUIRED "${qv_fixture}"
    PASS_REGULAR_EXPRESSION "qv-case: passed"
    SKIP_REGULAR_EXPRESSION "qv-case: skipped")
  if(qv_name MATCHES "(^|\\.)DISABLED_")
    list(APPEND qv_props DISABLED TRUE)
  endif()
  set_tests_properties("${QV_PREFIX}${qv_name}" PROPERTIES ${qv_props})
endforeach()
