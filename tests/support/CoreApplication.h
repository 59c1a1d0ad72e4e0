#pragma once
// One QCoreApplication for the whole test program: serial ports, queued signals and timers need it.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace ultrik2::test {

class CoreApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "ultrik2-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};

inline ::testing::Environment* const coreApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

} // namespace ultrik2::test
