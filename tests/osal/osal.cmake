# String resources that the osal tests load from their own executable.
target_sources(test_osal PRIVATE ${CMAKE_CURRENT_LIST_DIR}/osal_test.rc)
target_include_directories(test_osal PRIVATE ${CMAKE_CURRENT_LIST_DIR})
