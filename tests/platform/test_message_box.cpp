// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes shown with Qt: a box without an owner blocks only its caller,
// so the other windows keep answering (their close box included) and a quit
// asked for while it shows ends it; a box with an owner keeps the user from
// its owner's window; a box shown while a modal dialog runs goes above that
// dialog, where the user can answer it.
#include "platform/core/Messages.h"
#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// What the test saw while the box was showing.
struct Seen {
    bool box = false;
    bool modal = true;
    bool mainDestroyed = false;
};

QMessageBox* ShownBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible())
            return box;
    return nullptr;
}

class CMainWnd : public CWnd {};

class MessageBoxes : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_main.CreateEx(0, nullptr, "main", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 10, 10, 200, 100, nullptr, 0));
        ASSERT_NE(m_main.GetHostWidget(), nullptr);
    }
    CMainWnd m_main;
};

TEST_F(MessageBoxes, WithoutOwnerTheMainWindowStillAnswersItsCloseBox)
{
    Seen seen;
    QWidget* host = m_main.GetHostWidget();
    // Runs inside the box's loop: the window manager's close request to the
    // main window, then, once that has been handled, the answer to the box.
    PostToUiThread([&] {
        QMessageBox* box = ShownBox();
        seen.box = box != nullptr;
        seen.modal = QGuiApplication::modalWindow() != nullptr || QApplication::activeModalWidget() != nullptr;
        host->close();
        PostToUiThread([&, box] {
            seen.mainDestroyed = m_main.m_hWnd == nullptr;
            if (box != nullptr)
                box->button(QMessageBox::Ok)->click();
        });
    });
    EXPECT_EQ(::MessageBox(nullptr, "没有主人的消息框", nullptr, MB_OK), IDOK);
    EXPECT_TRUE(seen.box);
    EXPECT_FALSE(seen.modal) << "a box without an owner blocks the other windows";
    EXPECT_TRUE(seen.mainDestroyed) << "the main window did not answer its close box while the box showed";
}

TEST_F(MessageBoxes, WithAnOwnerItKeepsTheUserFromTheOwner)
{
    Seen seen;
    QString ok;
    QString cancel;
    PostToUiThread([&] {
        QMessageBox* box = ShownBox();
        seen.box = box != nullptr;
        QWindow* modal = QGuiApplication::modalWindow();
        seen.modal = modal != nullptr && box != nullptr && modal == box->windowHandle() &&
                     box->windowModality() == Qt::WindowModal && box->parentWidget() == m_main.GetHostWidget();
        if (box != nullptr) {
            ok = box->button(QMessageBox::Ok)->text();
            cancel = box->button(QMessageBox::Cancel)->text();
            box->button(QMessageBox::Cancel)->click();
        }
    });
    EXPECT_EQ(::MessageBox(m_main.m_hWnd, "有主人的消息框", "标题", MB_OKCANCEL), IDCANCEL);
    EXPECT_TRUE(seen.box);
    EXPECT_TRUE(seen.modal);
    // The buttons speak the program's language.
    EXPECT_EQ(ok, QStringLiteral("确定"));
    EXPECT_EQ(cancel, QStringLiteral("取消"));
}

TEST_F(MessageBoxes, ShownWhileADialogIsModalTheUserCanAnswerIt)
{
    // What the modal dialogs do: every other window is blocked until it ends.
    QWidget dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowTitle(QStringLiteral("校准"));
    dialog.resize(160, 80);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    for (HWND owner : {static_cast<HWND>(nullptr), m_main.m_hWnd}) {
        bool clicked = false;
        bool answeredByTimer = false;
        // Runs in the box's loop: a click on its button, as the user's
        // click comes, through the window system, which holds back the input
        // of a blocked window.
        PostToUiThread([&] {
            if (QMessageBox* box = ShownBox()) {
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
                clicked = true;
            }
        });
        // Should the click not reach the box, it is answered after a while so
        // that the test fails instead of hanging.
        QTimer::singleShot(3000, [&] {
            if (QMessageBox* box = ShownBox()) {
                answeredByTimer = true;
                box->button(QMessageBox::Cancel)->click();
            }
        });
        EXPECT_EQ(::MessageBox(owner, "声卡出错", nullptr, MB_OKCANCEL), IDOK) << (owner ? "owned" : "no owner");
        EXPECT_TRUE(clicked);
        EXPECT_FALSE(answeredByTimer) << "the click did not reach a box beside the modal dialog";
        EXPECT_EQ(ShownBox(), nullptr);
    }
}

} // namespace
