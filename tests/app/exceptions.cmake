# Resource-only libraries for the exception tests: all strings, no detail strings, and detail
# strings whose placeholders do not fit their arguments.
foreach(variant full bare skewed)
  set(target kvexc_res_${variant})
  add_library(${target} SHARED ${CMAKE_CURRENT_LIST_DIR}/fixtures/exc_${variant}.rc)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME kvexc_res_${variant}
                        LINKER_LANGUAGE C RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
  target_link_options(${target} PRIVATE -nostdlib -Wl,-e,0 -Wl,--no-insert-timestamp)
  add_dependencies(test_app ${target})
endforeach()

# The exception tests of test_app run in a program without version resource; this one has one.
kv_add_test(test_app_versioned ${CMAKE_CURRENT_LIST_DIR}/versioned/KvExceptionVersionTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/fixtures/version.rc)
add_dependencies(test_app_versioned kvexc_res_full)
