# The "<layer>.shards" CTest entry (cmake/test-cases.cmake): the shards' filters, as the batch
# entries pass them, select every case of the test program exactly once, so that no case is
# left out of a run nor run twice.
#   cmake -DQV_EXE=<test program> -DQV_FILTERS=|<filter of shard 0>|<filter of shard 1>... -P check-shards.cmake

include("${CMAKE_CURRENT_LIST_DIR}/gtest-list.cmake")

# The cases a listing names, "Suite.Case" each, in the list named by `out`.
function(qv_listed out)
  execute_process(COMMAND "${QV_EXE}" --gtest_list_tests ${ARGN}
    OUTPUT_VARIABLE text RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${QV_EXE} --gtest_list_tests ${ARGN} failed (${rc})")
  endif()
  qv_listed_cases("${text}" names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

qv_listed(all)
list(LENGTH all count)
string(REGEX REPLACE "^\\|" "" filters "${QV_FILTERS}")
string(REPLACE "|" ";" filters "${filters}")
set(taken "")
set(shard 0)
foreach(filter IN LISTS filters)
  qv_listed(mine "--gtest_filter=${filter}")
  foreach(name IN LISTS mine)
    if(DEFINED "shard_of_${name}")
      message(SEND_ERROR "${name} is in shard ${shard_of_${name}} and shard ${shard}")
    endif()
    set("shard_of_${name}" ${shard})
  endforeach()
  list(APPEND taken ${mine})
  math(EXPR shard "${shard} + 1")
endforeach()
set(missing 0)
foreach(name IN LISTS all)
  if(NOT DEFINED "shard_of_${name}")
    message(SEND_ERROR "${name} is in no shard")
    math(EXPR missing "${missing} + 1")
  endif()
endforeach()
list(LENGTH taken taken_count)
message("${count} cases, ${taken_count} taken by ${shard} shards, ${missing} in none")
