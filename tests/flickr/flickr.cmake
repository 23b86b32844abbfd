# The community and user-data tests load the localisation resource libraries beside the test
# program (the English one gives the display texts of the user-data services).
add_dependencies(test_flickr ${KV_RESOURCE_DLLS})
