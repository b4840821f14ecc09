// SPDX-License-Identifier: GPL-3.0-or-later
// Test main: runs every test inside a Qt application on the offscreen
// platform, so that window and drawing tests need no display.
#include "platform/core/Messages.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    InitUiThread();
    return RUN_ALL_TESTS();
}
