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
# QV_CASE_DIR, QV_ENV, QV_SHARDS, QV_COST, QV_COST_FILE (a sharded layer's case costs, if it has
# them) and QV_CMAKE (the cmake program, which runs the shards' check).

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

include("${CMAKE_CURRENT_LIST_DIR}/gtest-list.cmake")
qv_listed_cases("${qv_list}" qv_cases)

get_filename_component(qv_fixture "${QV_EXE}" NAME)
if(QV_SHARDS GREATER 1)
  # The cases split into QV_SHARDS processes, which ctest runs side by side; each is a fixture of
  # every case and writes the files of its own cases only. The split evens out the shards' costs:
  # QV_COST_FILE (when the layer has one) gives cases their CPU-seconds, "<Suite>.<Case> <s>" a
  # line, named as their case files are ("/" as "_"; scripts/case-costs.sh writes it from a run's
  # case files); a case it lacks costs the mean of those it has, a disabled one nothing. Longest
  # first, each case goes to the shard with the least cost so far (the lowest index on a tie), so
  # the split is the same on every machine. Each shard names its cases in a filter;
  # "<prefix>shards" checks that the filters select every case exactly once.
  set(qv_known 0)
  set(qv_known_sum 0)
  if(QV_COST_FILE AND EXISTS "${QV_COST_FILE}")
    file(STRINGS "${QV_COST_FILE}" qv_cost_lines REGEX "^[^#]")
    foreach(line IN LISTS qv_cost_lines)
      # Seconds to milliseconds, as CMake's arithmetic has integers only.
      if(line MATCHES "^([^ ]+) +([0-9]+)(\\.([0-9]*))?$")
        set(qv_name "${CMAKE_MATCH_1}")
        string(SUBSTRING "${CMAKE_MATCH_4}000" 0 3 qv_ms)
        math(EXPR qv_ms "${CMAKE_MATCH_2} * 1000 + 1${qv_ms} - 1000")
        set("qv_cost_of_${qv_name}" ${qv_ms})
      endif()
    endforeach()
    foreach(qv_name IN LISTS qv_cases)
      string(REPLACE "/" "_" qv_file "${qv_name}")
      if(DEFINED "qv_cost_of_${qv_file}")
        math(EXPR qv_known "${qv_known} + 1")
        math(EXPR qv_known_sum "${qv_known_sum} + ${qv_cost_of_${qv_file}}")
      endif()
    endforeach()
  endif()
  set(qv_mean 1000)
  if(qv_known GREATER 0)
    math(EXPR qv_mean "${qv_known_sum} / ${qv_known}")
  endif()
  # "<cost, zero-padded>~<name>", sorted so that the costliest come first.
  set(qv_order "")
  foreach(qv_name IN LISTS qv_cases)
    string(REPLACE "/" "_" qv_file "${qv_name}")
    if(qv_name MATCHES "(^|\\.)DISABLED_")
      set(qv_ms 0)
    elseif(DEFINED "qv_cost_of_${qv_file}")
      set(qv_ms ${qv_cost_of_${qv_file}})
    else()
      set(qv_ms ${qv_mean})
    endif()
    set("qv_ms_of_${qv_name}" ${qv_ms})
    string(LENGTH "${qv_ms}" qv_digits)
    math(EXPR qv_pad "12 - ${qv_digits}")
    string(REPEAT "0" ${qv_pad} qv_zeros)
    list(APPEND qv_order "${qv_zeros}${qv_ms}~${qv_name}")
  endforeach()
  list(SORT qv_order ORDER DESCENDING)
  math(EXPR qv_last "${QV_SHARDS} - 1")
  foreach(i RANGE ${qv_last})
    set(qv_load_${i} 0)
    set(qv_filter_${i} "")
  endforeach()
  foreach(item IN LISTS qv_order)
    string(REGEX REPLACE "^[0-9]+~" "" qv_name "${item}")
    set(qv_ms ${qv_ms_of_${qv_name}})
    set(qv_best 0)
    foreach(i RANGE ${qv_last})
      if(qv_load_${i} LESS qv_load_${qv_best})
        set(qv_best ${i})
      endif()
    endforeach()
    math(EXPR qv_load_${qv_best} "${qv_load_${qv_best}} + ${qv_ms}")
    if(qv_filter_${qv_best} STREQUAL "")
      set(qv_filter_${qv_best} "${qv_name}")
    else()
      string(APPEND qv_filter_${qv_best} ":${qv_name}")
    endif()
  endforeach()
  set(qv_filters "")
  foreach(i RANGE ${qv_last})
    if(qv_filter_${i} STREQUAL "")
      set(qv_filter_${i} "-*")  # more shards than cases: this one runs none
    endif()
    add_test("${QV_PREFIX}batch.${i}" "${QV_EXE}" "--gtest_filter=${qv_filter_${i}}")
    set_tests_properties("${QV_PREFIX}batch.${i}" PROPERTIES
      ENVIRONMENT "${QV_ENV};QV_CASE_DIR=${QV_CASE_DIR};QV_SHARD=${i}"
      WORKING_DIRECTORY "${QV_WORKDIR}"
      FIXTURES_SETUP "${qv_fixture}"
      COST "${QV_COST}")
    string(APPEND qv_filters "|${qv_filter_${i}}")  # "|" between the shards' filters
  endforeach()
  add_test("${QV_PREFIX}shards" "${QV_CMAKE}" "-DQV_EXE=${QV_EXE}" "-DQV_FILTERS=${qv_filters}"
    -P "${CMAKE_CURRENT_LIST_DIR}/check-shards.cmake")
  set_tests_properties("${QV_PREFIX}shards" PROPERTIES WORKING_DIRECTORY "${QV_WORKDIR}")
else()
  add_test("${QV_PREFIX}batch" "${QV_EXE}")
  set_tests_properties("${QV_PREFIX}batch" PROPERTIES
    ENVIRONMENT "${QV_ENV};QV_CASE_DIR=${QV_CASE_DIR}"
    WORKING_DIRECTORY "${QV_WORKDIR}"
    FIXTURES_SETUP "${qv_fixture}"
    COST "${QV_COST}")
endif()

foreach(qv_name IN LISTS qv_cases)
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
