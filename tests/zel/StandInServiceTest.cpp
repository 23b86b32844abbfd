#include <gtest/gtest.h>

#include "support/StandInService.h"

namespace {

TEST(StandInService, StartsAnswersAndLogsRequests)
{
    StandInService service;
    ASSERT_TRUE(service.IsRunning());
    EXPECT_EQ("{}", service.Control(L"/control/frobs"));
    service.Control(L"/services/rest/?method=flickr.auth.getFrob");
    EXPECT_NE(std::string::npos,
              service.RequestLog().find("GET /services/rest/?method=flickr.auth.getFrob"));
}

} // namespace
