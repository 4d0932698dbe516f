#include "harness/harness.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv) {
    // The process-exit test starts this program again as the game that exits.
    if (argc > 1 && std::strcmp(argv[1], "--exit-child") == 0) return run_exit_child(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
