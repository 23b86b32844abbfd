# The stand-in for the maker's zip library, beside the test programs (the module's folder).
add_library(kv_zip_standin SHARED ${CMAKE_CURRENT_LIST_DIR}/zipdll/KvZipStandIn.cpp)
target_include_directories(kv_zip_standin PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(kv_zip_standin PROPERTIES PREFIX "" OUTPUT_NAME KvZip_u
                      RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
add_dependencies(test_logging kv_zip_standin)

