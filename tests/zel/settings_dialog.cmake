# The Internet settings dialog runs the template of the English resource library.
add_dependencies(test_zel korvazel_res_EN)
