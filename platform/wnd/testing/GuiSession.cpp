// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/testing/GuiSession.h"

#include "platform/core/Messages.h"

#include <QApplication>

#include <cstdlib>

// QApplication keeps references to argc and argv, so they live beside it and are declared first,
// to be destroyed after it.
struct CGuiSession::Impl {
    int argc = 1;
    char name[16] = "soundlab";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
};

CGuiSession::CGuiSession() : m_pImpl(std::make_unique<Impl>())
{
    if (QCoreApplication::instance() == nullptr) {
        // Set before the application is constructed, because Qt chooses its platform there.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
            std::getenv("WAYLAND_DISPLAY") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_pImpl->app = std::make_unique<QApplication>(m_pImpl->argc, m_pImpl->argv);
    }
    InitUiThread();
}

// Defaulted here, where Impl is complete, as unique_ptr needs to delete it.
CGuiSession::~CGuiSession() = default;
