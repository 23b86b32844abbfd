# LzhEncode's streams read back by the field's own decoders on the build host: a program under
# Wine writes an LHA archive per case, then lhasa and 7-Zip test and extract each.
add_executable(lzh_stream_writer ${CMAKE_CURRENT_LIST_DIR}/lzh/LzhStreamWriter.cpp)
target_link_libraries(lzh_stream_writer PRIVATE korvazel_core)
set_target_properties(lzh_stream_writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TEST_BIN})
set(KV_LZH_FOLDER ${CMAKE_BINARY_DIR}/lzh-streams)
add_test(NAME LzhStreamsAreWritten COMMAND lzh_stream_writer ${KV_LZH_FOLDER} WORKING_DIRECTORY ${KV_TEST_BIN})
set_tests_properties(LzhStreamsAreWritten PROPERTIES FIXTURES_SETUP lzh_streams TIMEOUT 120)
add_test(NAME LzhStreamsDecodeWithLhasaAnd7Zip
         COMMAND ${CMAKE_SOURCE_DIR}/tools/check-lzh-streams.sh ${KV_LZH_FOLDER})
set_tests_properties(LzhStreamsDecodeWithLhasaAnd7Zip PROPERTIES FIXTURES_REQUIRED lzh_streams TIMEOUT 120)
