// Runs GoogleTest with the data folder (and so the run library) of this test process alone.
#include <gtest/gtest.h>

#include "DataHome.h"

int main(int argc, char* argv[])
{
    kestrion::testing::IsolateDataHome();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
