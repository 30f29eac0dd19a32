# A test program runs as a few whole processes (gtest shards) rather than one process per test case:
# most of a test's cost was starting the process (Qt, ICU, QML and, under the sanitizers, their
# shadow memory), not the test. Run one case with the program itself: bin/NAME --gtest_filter=...
#   quorva_add_gtests(TARGET [SHARDS N] [LABELS ...] [ENVIRONMENT VAR=value ...]
#                     [ZONE_CASES FILTER])
# Every process runs in a home folder of its own (tests/own_home.sh). ZONE_CASES names the cases
# (a gtest filter) that show or pick days: they run again in a zone west of UTC and in one east of
# it, as TARGET/ZONE (their TZ overrides one in ENVIRONMENT).
set(QUORVA_OWN_HOME ${PROJECT_SOURCE_DIR}/tests/own_home.sh)
set(QUORVA_TEST_ZONES America/New_York Pacific/Auckland)

function(quorva_add_gtests target)
  cmake_parse_arguments(arg "" "SHARDS;ZONE_CASES" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT arg_SHARDS)
    set(arg_SHARDS 1)
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  set(names)
  foreach(index RANGE 0 ${last})
    set(name ${target})
    if(arg_SHARDS GREATER 1)
      set(name ${target}/${index})
    endif()
    add_test(NAME ${name} COMMAND ${QUORVA_OWN_HOME} $<TARGET_FILE:${target}>)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index};GTEST_BRIEF=1;${arg_ENVIRONMENT}")
    list(APPEND names ${name})
  endforeach()
  if(arg_ZONE_CASES)
    foreach(zone ${QUORVA_TEST_ZONES})
      set(name ${target}/${zone})
      add_test(NAME ${name} COMMAND ${QUORVA_OWN_HOME} $<TARGET_FILE:${target}>)
      set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "GTEST_FILTER=${arg_ZONE_CASES};GTEST_BRIEF=1;${arg_ENVIRONMENT};TZ=${zone}")
      list(APPEND names ${name})
    endforeach()
  endif()
  if(arg_LABELS)
    set_tests_properties(${names} PROPERTIES LABELS "${arg_LABELS}")
  endif()
endfunction()
