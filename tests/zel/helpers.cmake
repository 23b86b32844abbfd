# The test program carries a version resource so that it can stand in for the host executable.
target_sources(test_zel PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fixtures/test_zel_version.rc)

# A resource-only library whose version resource has no translation table.
add_library(kvhelpers_notrans SHARED ${CMAKE_CURRENT_LIST_DIR}/fixtures/kvhelpers_notrans.rc)
set_target_properties(kvhelpers_notrans PROPERTIES PREFIX "" OUTPUT_NAME kvhelpers_notrans
                      LINKER_LANGUAGE C RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
target_link_options(kvhelpers_notrans PRIVATE -nostdlib -Wl,-e,0 -Wl,--no-insert-timestamp)
add_dependencies(test_zel kvhelpers_notrans)

# The upload tests read the process's memory counters.
target_link_libraries(test_zel PRIVATE psapi)
