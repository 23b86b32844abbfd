# The dialogs are looked at in every language.
add_dependencies(test_zel korvazel_res_EN korvazel_res_DE)
