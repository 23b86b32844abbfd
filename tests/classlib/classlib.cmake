# Resource-only library with the strings the class library tests load.
add_library(kvclasslib_strings SHARED ${CMAKE_CURRENT_LIST_DIR}/fixtures/strings.rc)
set_target_properties(kvclasslib_strings PROPERTIES PREFIX "" OUTPUT_NAME kvclasslib_strings
                      LINKER_LANGUAGE C RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
target_link_options(kvclasslib_strings PRIVATE -nostdlib -Wl,-e,0 -Wl,--no-insert-timestamp)
add_dependencies(test_classlib kvclasslib_strings)
