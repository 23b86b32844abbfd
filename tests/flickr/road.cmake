# The road of a first use through the shipped plug-in, driven by a test acting as its host, against
# the stand-in service. Loading the plug-in starts the module up for real, hence the lock it
# shares with the other tests that load it.
add_executable(test_flickr_road ${CMAKE_CURRENT_LIST_DIR}/dll/UploadRoadTest.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/StandInService.cpp)
target_include_directories(test_flickr_road PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests
                           ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(test_flickr_road PRIVATE KV_SOURCE_DIR=L"${CMAKE_SOURCE_DIR}")
target_link_libraries(test_flickr_road PRIVATE gtest_main ole32 uuid user32 advapi32 wininet ws2_32)
set_target_properties(test_flickr_road PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
add_dependencies(test_flickr_road korvazel_u korvahost ${KV_RESOURCE_DLLS})
gtest_discover_tests(test_flickr_road DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     WORKING_DIRECTORY ${KV_TEST_BIN}
                     PROPERTIES TIMEOUT 120 RESOURCE_LOCK korvazel_profile)

# The stand-in's upload endpoint itself: strict about framing, length, signature and token.
add_test(NAME StandInUploadEndpointIsStrict COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/flickr_standin_check.py)
