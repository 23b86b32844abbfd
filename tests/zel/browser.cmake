# The login dialog tests run the template of the English resource library.
add_dependencies(test_zel korvazel_res_EN)
