# A host executable with a version resource, for the user agent test.
add_executable(kv_useragent_host ${CMAKE_CURRENT_LIST_DIR}/useragent_host/UserAgentHost.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/useragent_host/UserAgentHost.rc)
target_link_libraries(kv_useragent_host PRIVATE korvazel_core)
target_link_options(kv_useragent_host PRIVATE -municode)
set_target_properties(kv_useragent_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
if(TARGET test_zel)
  add_dependencies(test_zel kv_useragent_host)
endif()
