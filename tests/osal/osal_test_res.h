// String resources of the osal tests. Long texts are the letters a..z repeated, cut to the
// length named in the id's name.
#pragma once
#define IDS_TEST_FIVE      5
#define IDS_TEST_LEN_254   1254
#define IDS_TEST_LEN_255   1255
#define IDS_TEST_LEN_256   1256
#define IDS_TEST_LEN_511   1511
#define IDS_TEST_LEN_600   1600
#define IDS_TEST_LEN_2000  3000
#define IDS_TEST_MISSING   4242
