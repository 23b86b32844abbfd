# The community and user-data tests load the localisation resource libraries beside the test
# program (the English one gives the display texts of the user-data services).
add_dependencies(test_flickr ${KV_RESOURCE_DLLS})
# The test program stands in for the host executable: its product name goes into uploaded items.
target_sources(test_flickr PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fixtures/test_flickr_version.rc)
