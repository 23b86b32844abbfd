# The magic-word hook's tests send keys with SendInput to a window of their own: the keyboard
# and the foreground window are the display's, so these run alone.
add_executable(test_app_hook ${CMAKE_CURRENT_LIST_DIR}/hook/KvHookTest.cpp)
target_link_libraries(test_app_hook PRIVATE korvazel_core gtest_main)
target_include_directories(test_app_hook PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
set_target_properties(test_app_hook PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
gtest_discover_tests(test_app_hook DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     WORKING_DIRECTORY ${KV_TEST_BIN} PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
list(APPEND KV_SERIAL_TESTS test_app_hook)
