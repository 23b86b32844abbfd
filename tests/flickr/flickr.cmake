# The display texts of the user-data services come from the English resource library.
if(TARGET korvazel_res_EN)
  add_dependencies(test_flickr korvazel_res_EN)
endif()
