#pragma once

#include "NetnsPair.h"
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QString>
#include <memory>

// A test with a virtual cable of its own: the pair is made before each test and removed with the fixture,
// whatever the test's outcome; the test is skipped with the reason where namespaces cannot be made.
// A fixture that sets up more calls SetUp() first and stops when IsSkipped().
class NetnsPairTest : public ::testing::Test
{
protected:
    // `skipped` names the tests in the skip message ("adapter tests"), none when null.
    explicit NetnsPairTest(const char* skipped = nullptr)
        : skipped_(skipped)
    {
    }

    void SetUp() override
    {
        EnsureCoreApplication();
        pair = std::make_unique<NetnsPair>();
        QString why;
        if (!pair->Create(why))
            GTEST_SKIP() << "network namespaces cannot be made here"
                         << (skipped_ ? ", " + std::string(skipped_) + " skipped" : std::string()) << ": "
                         << why.toStdString();
    }

    std::unique_ptr<NetnsPair> pair;

private:
    const char* skipped_;
};
