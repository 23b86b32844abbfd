# The community tests load the localisation resource libraries beside the test program.
add_dependencies(test_flickr ${KV_RESOURCE_DLLS})
