target_link_libraries(test_zel PRIVATE psapi)   # peak memory of the transfer tests
