# ".CRP" files checked by 7-Zip on the build host: wrapped as an AES zip entry and tested, and
# an entry that 7-Zip enciphered deciphered by the module's code.
add_executable(kv_crp_tool ${CMAKE_CURRENT_LIST_DIR}/crptool/KvCrpTool.cpp)
target_link_libraries(kv_crp_tool PRIVATE korvazel_core)
target_include_directories(kv_crp_tool PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(kv_crp_tool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
find_program(KV_7ZZ 7zz REQUIRED DOC "7zip")
find_program(KV_PYTHON3 python3 REQUIRED DOC "python3")
add_test(NAME CrpFilesAgreeWith7Zip
         COMMAND ${KV_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/check_crp_with_7zip.py
                 ${CMAKE_SOURCE_DIR}/tools/wine-run.sh $<TARGET_FILE:kv_crp_tool> ${KV_7ZZ}
                 ${CMAKE_CURRENT_BINARY_DIR}/crp-7zip)
set_tests_properties(CrpFilesAgreeWith7Zip PROPERTIES TIMEOUT 120)
# The log tests decipher stored logs with the tool, as a user would.
add_dependencies(test_logging kv_crp_tool)
