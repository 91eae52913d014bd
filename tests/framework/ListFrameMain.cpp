#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

// One application for the run, gone before the process's exit handlers run.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app = std::make_unique<QApplication>(argc, argv); }
    void TearDown() override { app.reset(); }

private:
    int argc = 1;
    char name[16] = "test_list_frame";
    char* argv[2] = { name, nullptr };
    std::unique_ptr<QApplication> app;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace
