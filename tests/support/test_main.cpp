// Test entry point for the tests without a display.
#include <gtest/gtest.h>

#include "test_environment.h"

int main(int argc, char** argv) {
  quill::testing::pinTestEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
