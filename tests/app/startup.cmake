# Start-up for real: a test host program loads the plug-in from a temporary folder tree.
#   kvtesthost.exe          the host (its product name holds blanks)
#   startup/korvazel_u.dll  the plug-in's code linked whole plus a query export for the host
#   test_startup            the cases; they share the application's registry profile, hence the lock
set(KV_STARTUP_BIN ${KV_TEST_BIN}/startup)

add_executable(kvtesthost ${CMAKE_CURRENT_LIST_DIR}/startup/TestHost.cpp ${CMAKE_CURRENT_LIST_DIR}/startup/TestHost.rc)
target_link_options(kvtesthost PRIVATE -municode)
set_target_properties(kvtesthost PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_STARTUP_BIN})

add_library(korvazel_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/startup/StartupProbe.cpp ${CMAKE_SOURCE_DIR}/res/korvazel_u.rc)
target_link_libraries(korvazel_probe PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,korvazel_core>" ${KV_SYSTEM_LIBS})
target_include_directories(korvazel_probe PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
set_target_properties(korvazel_probe PROPERTIES PREFIX "" OUTPUT_NAME korvazel_u
                      RUNTIME_OUTPUT_DIRECTORY ${KV_STARTUP_BIN})

add_executable(test_startup ${CMAKE_CURRENT_LIST_DIR}/startup/StartupLoadTest.cpp)
target_include_directories(test_startup PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(test_startup PRIVATE gtest_main korvazel_core shell32 advapi32 ws2_32)
set_target_properties(test_startup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
add_dependencies(test_startup kvtesthost korvazel_probe korvazel_u kv_zip_standin ${KV_RESOURCE_DLLS})
gtest_discover_tests(test_startup DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     WORKING_DIRECTORY ${KV_TEST_BIN}
                     PROPERTIES TIMEOUT 300 RESOURCE_LOCK korvazel_profile)

# The resource-library tests of test_app read the libraries beside the program.
add_dependencies(test_app ${KV_RESOURCE_DLLS})
