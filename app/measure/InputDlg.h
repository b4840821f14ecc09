// SPDX-License-Identifier: GPL-3.0-or-later
// "输入…" on the "测量" tab: the input every instrument measures from
// ("跟随主窗口", the side the main window's views show, or one of the sound
// server's capture devices by its description), the channel measured, and
// the rate and resolution a chosen device is captured at, and the output the
// test tone plays on ("默认输出", or one of the server's playback devices, at
// that rate and resolution). A chosen device
// that is not there now stays in the list, said to be disconnected, so that
// the choice is kept until the user makes another. The lists follow the
// server while the dialog is open: a card plugged in or pulled out comes or
// goes, what is selected stays. Modal; opened by
// CMeasurePage, which applies and keeps what it returns.
#pragma once

#include "app/input/InputChoice.h"
#include "platform/waveaudio/WaveAudio.h"
#include "platform/wnd/CComboBox.h"
#include "platform/wnd/CDialog.h"

#include <memory>
#include <string>
#include <vector>

class CInputDlg : public CDialog {
  public:
    // inputs, outputs: the server's devices now (SoundDevices::List).
    CInputDlg(CWnd* pParent, const InputChoice& choice, std::vector<WaveDeviceDetails> inputs,
              std::vector<WaveDeviceDetails> outputs);
    ~CInputDlg() override;

    // Lists the server's devices anew, keeping what is selected (called when
    // the server's lists change).
    void Relist();

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // What the user chose, once the dialog ended with IDOK.
    const InputChoice& Choice() const { return m_choice; }

    // The device list's entries: "跟随主窗口", then a device by what the
    // desktop calls it, with its name where two share a description, and a
    // chosen device that is gone, marked so.
    static constexpr const char* kFollowText = "跟随主窗口";
    static constexpr const char* kDefaultOutputText = "默认输出";
    static constexpr const char* kGoneMark = "（已断开）";

    CComboBox m_cbDevice, m_cbChannel, m_cbRate, m_cbFormat, m_cbOutput;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDeviceChanged();

  private:
    // Fills a device list: pszFirst, then the devices, then the chosen one
    // marked gone when it is not among them; selects the chosen one. The
    // name of each entry after the first goes to rNames.
    static void FillDevices(CComboBox& cb, const char* pszFirst, const std::vector<WaveDeviceDetails>& devices,
                            const std::string& chosen, std::vector<std::string>& rNames);
    // The device entry nIndex of a list stands for: empty for the first.
    static std::string NameAt(const std::vector<std::string>& names, int nIndex);
    std::string DeviceAt(int nIndex) const { return NameAt(m_entries, nIndex); }
    // What the chosen device takes, beside the lists.
    void ShowNote();

    InputChoice m_choice;
    std::vector<WaveDeviceDetails> m_devices, m_outputs;
    std::vector<std::string> m_entries, m_outputEntries; // the device of each entry after the first
    // Told on the server's threads that the lists changed; reaches the
    // dialog on the user-interface thread while it lives.
    std::shared_ptr<CInputDlg*> m_pSelf;
    int m_nListener = 0;
};
