# A test program runs as a few whole processes (gtest shards) rather than one process per test case:
# most of a test's cost was starting the process (Qt, ICU, QML and, under the sanitizers, their
# shadow memory), not the test. Run one case with the program itself: bin/NAME --gtest_filter=...
#   quorva_add_gtests(TARGET [SHARDS N] [LABELS ...] [ENVIRONMENT VAR=value ...])
function(quorva_add_gtests target)
  cmake_parse_arguments(arg "" "SHARDS" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT arg_SHARDS)
    set(arg_SHARDS 1)
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(index RANGE 0 ${last})
    set(name ${target})
    if(arg_SHARDS GREATER 1)
      set(name ${target}/${index})
    endif()
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index};GTEST_BRIEF=1;${arg_ENVIRONMENT}")
    if(arg_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
    endif()
  endforeach()
endfunction()
