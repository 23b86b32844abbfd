# The shipped plug-in loaded by a test acting as its host. Loading it starts the module up for
# real, with the application's registry profile, hence the lock it shares with the start-up tests.
add_executable(test_flickr_dll ${CMAKE_CURRENT_LIST_DIR}/dll/CreateCommunityExportTest.cpp)
target_include_directories(test_flickr_dll PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests
                           ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(test_flickr_dll PRIVATE gtest_main ole32 uuid user32)
set_target_properties(test_flickr_dll PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
add_dependencies(test_flickr_dll korvazel_u ${KV_RESOURCE_DLLS})
gtest_discover_tests(test_flickr_dll DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     WORKING_DIRECTORY ${KV_TEST_BIN}
                     PROPERTIES TIMEOUT 120 RESOURCE_LOCK korvazel_profile)
