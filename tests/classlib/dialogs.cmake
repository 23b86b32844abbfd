# The dialog tests run the templates of the English resource library.
add_dependencies(test_classlib korvazel_res_EN)
