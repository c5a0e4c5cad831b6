// Creates the one QApplication that the window tests need, before the first test runs.
// Listing the tests (as the build does to register them) runs no environment, so it needs
// no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "ui/application.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tessaline_ui_test";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
    tessaline::PrepareApplication();
  }
  void TearDown() override { application_.reset(); }

 private:
  std::unique_ptr<QApplication> application_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
