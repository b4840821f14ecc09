// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/ZelkDlg.h"

#include "app/measure/MeasurePage.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/Action.h"
#include "audio/AudioManager.h"
#include "platform/gdi/Icon.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CMenu.h"
#include "platform/wnd/CPaintDC.h"
#include "platform/wnd/Resources.h"
#include "res/ResourceIds.h"
#include "views/AudioManagerWnd.h"

#include <iterator>

// Builds the main window around one shared audio window: OnInitDialog creates that window first,
// then the two tab pages, which are both handed a pointer to it. From then on the tab's selection
// decides which page is visible. OnDestroy takes everything down in reverse, pages before the
// audio window they point to, while the icon lives on until the destructor.
CZelkDlg::CZelkDlg(CWnd* pParent) : CDialog(IDD_ZELK_DIALOG, pParent)
{
    // The dialog decodes and owns icon 128 itself: icons the application
    // object loads are freed when it is destroyed at exit, later than the
    // list that holds them, which crashes the process on its way out.
    const BYTE* pData = nullptr;
    size_t nBytes = 0;
    // Without an icon image the handle stays null and the dialog is still built.
    m_hIcon = FindIconImage(IDR_MAINFRAME, &pData, &nBytes) ? CreateIconFromImageData(pData, nBytes) : nullptr;
}

CZelkDlg::~CZelkDlg()
{
    // The window shows the icon until it is gone.
    DestroyWindow();
    DestroyIcon(m_hIcon);
}

void CZelkDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TAB, m_tab);
}

const CMessageMap* CZelkDlg::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_SYSCOMMAND, &CZelkDlg::OnSysCommand>(),           MapMessage<WM_PAINT, &CZelkDlg::OnPaint>(),
        MapMessage<WM_QUERYDRAGICON, &CZelkDlg::OnQueryDragIcon>(),     MapMessage<WM_DESTROY, &CZelkDlg::OnDestroy>(),
        MapNotify<TCN_SELCHANGE, IDC_TAB, &CZelkDlg::OnSelchangeTab>(),
    };
    static const CMessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

BOOL CZelkDlg::OnInitDialog()
{
    // The base call comes first because its data exchange attaches m_tab, which the code below
    // fills.
    CDialog::OnInitDialog();

    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    RECT rc;
    CWnd* pFrame = GetDlgItem(IDC_DISPLAY_FRAME);
    pFrame->GetClientRect(&rc);
    // Has to exist before either page is constructed, since both keep this pointer without owning
    // it.
    m_pAudioWnd = new CAudioManagerWnd;
    m_pAudioWnd->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, pFrame, 101);
    m_pAudioWnd->CreateContents(&rc);

    m_tab.InsertItem(0, "行为控制");
    m_pAction = new CAction(g_pAudioManager, m_pAudioWnd);
    m_pAction->Create(IDD_ACTION, &m_tab);
    // Beside the control panel: the measurement page, shown while its tab is
    // selected.
    m_tab.InsertItem(1, "测量");
    m_pMeasure = new CMeasurePage(g_pAudioManager, m_pAudioWnd);
    m_pMeasure->Create(IDD_MEASURE, &m_tab);
    m_pMeasure->ShowWindow(SW_HIDE);
    return TRUE;
}

void CZelkDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // Windows uses the low four bits of a system command internally, so they are masked off before
    // comparing: 0x0013 still matches 0x0010.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CZelkDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect;
        GetClientRect(&rect);
        // The + 1 rounds an odd remainder up: a client width of 101 with a 32-pixel icon gives
        // (101 - 32 + 1) / 2 = 35.
        const int x = (rect.right - rect.left - cxIcon + 1) / 2;
        const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CZelkDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CZelkDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The page stops its test tone and leaves the audio manager window
    // before either goes.
    delete m_pMeasure;
    // Cleared after each delete because OnSelchangeTab tests the page pointers before using them.
    m_pMeasure = nullptr;
    delete m_pAction;
    m_pAction = nullptr;
    delete m_pAudioWnd;
    m_pAudioWnd = nullptr;
}

void CZelkDlg::OnSelchangeTab(NMHDR* /*pNMHDR*/, LRESULT* pResult)
{
    // Index 1 is the position OnInitDialog gave the measurement tab; inserting a tab before it
    // means changing this number.
    const bool bMeasure = m_tab.GetCurSel() == 1;
    if (m_pAction != nullptr)
        m_pAction->ShowWindow(bMeasure ? SW_HIDE : SW_SHOW);
    if (m_pMeasure != nullptr) {
        m_pMeasure->ShowWindow(bMeasure ? SW_SHOW : SW_HIDE);
        // Refreshed only on being shown, so the page doesn't open with old readings.
        if (bMeasure)
            m_pMeasure->UpdateNow();
    }
    *pResult = 0;
}
