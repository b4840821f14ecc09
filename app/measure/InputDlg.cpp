// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/measure/InputDlg.h"

#include "audio/SoundDevices.h"
#include "platform/core/Messages.h"
#include "platform/wnd/CDataExchange.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// These two arrays run side by side: entry i of the format list reads kFormatTexts[i] and stands
// for kFormats[i]. OnInitDialog, ShowNote and OnOK index them together, so a new format goes into
// both at the same place.
constexpr SampleFormat kFormats[] = {SampleFormat::S16, SampleFormat::S24, SampleFormat::F32};
constexpr const char* kFormatTexts[] = {"16 bit", "24 bit", "32-bit float"};

} // namespace

CInputDlg::CInputDlg(CWnd* pParent, const InputChoice& choice, std::vector<WaveDeviceDetails> inputs,
                     std::vector<WaveDeviceDetails> outputs)
    : CDialog(IDD_INPUT, pParent), m_choice(choice), m_devices(std::move(inputs)), m_outputs(std::move(outputs)),
      m_pSelf(std::make_shared<CInputDlg*>(this))
{
}

// The order matters. With the listener removed first, no further notice is asked for; dropping
// m_pSelf then makes lock() fail in closures already posted to the user-interface thread, which so
// do nothing. A listener number of 0 means OnInitDialog never registered one.
CInputDlg::~CInputDlg()
{
    if (m_nListener != 0)
        RemoveWaveDeviceListener(m_nListener);
    m_pSelf.reset();
}

void CInputDlg::Relist()
{
    // The listener stays registered until the destructor, so a posted call can arrive while the
    // object lives but its window does not.
    if (m_hWnd == nullptr)
        return;
    // What is selected is remembered by device name, since a card that comes or goes shifts the
    // indexes. Both names must be read before the lists and their name vectors are emptied.
    const std::string device = DeviceAt(m_cbDevice.GetCurSel());
    const std::string output = NameAt(m_outputEntries, m_cbOutput.GetCurSel());
    m_devices = SoundDevices::List(true);
    m_outputs = SoundDevices::List(false);
    m_cbDevice.ResetContent();
    m_cbOutput.ResetContent();
    // FillDevices appends to these vectors; old names left in them would put every index out of
    // step with the combo box.
    m_entries.clear();
    m_outputEntries.clear();
    FillDevices(m_cbDevice, kFollowText, m_devices, device, m_entries);
    FillDevices(m_cbOutput, kDefaultOutputText, m_outputs, output, m_outputEntries);
    // A selected device may have gone or come back, which changes the note although the selection
    // is the same.
    ShowNote();
}

const CMessageMap* CInputDlg::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapCommand<IDC_IN_DEVICE, &CInputDlg::OnDeviceChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_IN_OUTPUT, &CInputDlg::OnDeviceChanged, CBN_SELCHANGE>(),
    };
    static const CMessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

void CInputDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IN_DEVICE, m_cbDevice);
    DDX_Control(pDX, IDC_IN_CHANNEL, m_cbChannel);
    DDX_Control(pDX, IDC_IN_RATE, m_cbRate);
    DDX_Control(pDX, IDC_IN_FORMAT, m_cbFormat);
    DDX_Control(pDX, IDC_IN_OUTPUT, m_cbOutput);
}

// Entry 0 of the box has no name in rNames, so box entry n belongs to rNames[n - 1], and rNames
// must come in empty. With devices a and b and b chosen, rNames has two names once b is pushed,
// and nSelect becomes 2, the box index of b.
void CInputDlg::FillDevices(CComboBox& cb, const char* pszFirst, const std::vector<WaveDeviceDetails>& devices,
                            const std::string& chosen, std::vector<std::string>& rNames)
{
    cb.AddString(pszFirst);
    int nSelect = 0;
    for (const WaveDeviceDetails& d : devices) {
        // The count includes d itself, so more than 1 means that another device has the same
        // description.
        const bool bShared = std::count_if(devices.begin(), devices.end(), [&d](const WaveDeviceDetails& o) {
                                 return o.description == d.description;
                             }) > 1;
        std::string text = d.description.empty() ? d.name : d.description;
        if (bShared)
            text += " (" + d.name + ")";
        cb.AddString(text.c_str());
        rNames.push_back(d.name);
        if (d.name == chosen)
            nSelect = static_cast<int>(rNames.size());
    }
    // An empty choice rightly stays on entry 0; a named one still at 0 was not found among the
    // devices.
    if (!chosen.empty() && nSelect == 0) {
        cb.AddString((chosen + kGoneMark).c_str());
        rNames.push_back(chosen);
        nSelect = static_cast<int>(rNames.size());
    }
    cb.SetCurSel(nSelect);
}

// Index 2 gives names[1]. Index 0, the -1 of a box without a selection and an index past the end
// all give an empty name, which callers read as the first entry.
std::string CInputDlg::NameAt(const std::vector<std::string>& names, int nIndex)
{
    return nIndex >= 1 && static_cast<size_t>(nIndex) <= names.size() ? names[static_cast<size_t>(nIndex) - 1]
                                                                      : std::string();
}

BOOL CInputDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillDevices(m_cbDevice, kFollowText, m_devices, m_choice.device, m_entries);
    FillDevices(m_cbOutput, kDefaultOutputText, m_outputs, m_choice.output, m_outputEntries);
    std::weak_ptr<CInputDlg*> self = m_pSelf;
    // The listener holds a weak pointer, so it does not keep m_pSelf alive. The lock is tried when
    // the posted closure runs, not when it is posted, because the dialog may have ended in
    // between.
    m_nListener = AddWaveDeviceListener([self] {
        PostToUiThread([self] {
            if (auto p = self.lock())
                (*p)->Relist();
        });
    });
    m_cbChannel.AddString("左");
    m_cbChannel.AddString("右");
    m_cbChannel.SetCurSel(m_choice.channel == 1 ? 1 : 0);
    for (const int rate : InputChoice::kRates) {
        CString text;
        text.Format("%d Hz", rate);
        m_cbRate.AddString(text);
        // A rate that is not in kRates leaves the box without a selection, and OnOK then keeps the
        // rate the choice came with.
        if (rate == m_choice.rate)
            m_cbRate.SetCurSel(m_cbRate.GetCount() - 1);
    }
    for (size_t i = 0; i < std::size(kFormats); ++i) {
        m_cbFormat.AddString(kFormatTexts[i]);
        if (kFormats[i] == m_choice.format)
            m_cbFormat.SetCurSel(static_cast<int>(i));
    }
    ShowNote();
    return TRUE;
}

void CInputDlg::OnDeviceChanged()
{
    ShowNote();
}

// Runs after each change of either device list, and works from the selection in the boxes;
// m_choice still holds the old choice until OnOK.
void CInputDlg::ShowNote()
{
    const std::string name = DeviceAt(m_cbDevice.GetCurSel());
    const bool bFollow = name.empty();
    // Following and playing on the default output, the main window's mode
    // sets rate and resolution.
    const bool bOwnFormat = !bFollow || !NameAt(m_outputEntries, m_cbOutput.GetCurSel()).empty();
    if (CWnd* p = GetDlgItem(IDC_IN_RATE))
        p->EnableWindow(bOwnFormat);
    if (CWnd* p = GetDlgItem(IDC_IN_FORMAT))
        p->EnableWindow(bOwnFormat);
    CString note;
    if (bFollow) {
        note = "测量主窗口视图显示的一端，采样率和分辨率随主窗口的模式。";
    } else {
        const auto it = std::find_if(m_devices.begin(), m_devices.end(),
                                     [&name](const WaveDeviceDetails& d) { return d.name == name; });
        // Reached for the entry FillDevices marked as gone: its name is in m_entries but not in
        // m_devices.
        if (it == m_devices.end()) {
            note = "这个设备现在不在：接上后自动开始测量。";
        } else {
            std::string kinds;
            for (size_t i = 0; i < std::size(kFormats); ++i)
                if ((it->sampleKinds & SampleFormatBit(kFormats[i])) != 0)
                    kinds += std::string(kinds.empty() ? "" : "、") + kFormatTexts[i];
            // What the server does not say is said to be unknown, not 0 Hz.
            CString native = "未知", range = "—";
            if (it->nativeRate > 0)
                native.Format("%u Hz", static_cast<unsigned>(it->nativeRate));
            // The range is the first and the last rate, which counts on the device's rates being
            // in rising order.
            if (!it->rates.empty())
                range.Format("%u 到 %u Hz", static_cast<unsigned>(it->rates.front()),
                             static_cast<unsigned>(it->rates.back()));
            note.Format("设备本身：%s；可用：%s，%s。", native.GetString(), kinds.empty() ? "—" : kinds.c_str(),
                        range.GetString());
        }
    }
    SetDlgItemText(IDC_IN_NOTE, note);
}

void CInputDlg::OnOK()
{
    // The name comes from m_entries, so a device that is gone is kept under its plain name,
    // without kGoneMark.
    m_choice.device = DeviceAt(m_cbDevice.GetCurSel());
    m_choice.output = NameAt(m_outputEntries, m_cbOutput.GetCurSel());
    m_choice.channel = m_cbChannel.GetCurSel() == 1 ? 1 : 0;
    // Rate and format are taken even when ShowNote has disabled their lists, so that they are kept
    // for the next time a device is chosen.
    const int nRate = m_cbRate.GetCurSel();
    if (nRate >= 0 && static_cast<size_t>(nRate) < std::size(InputChoice::kRates))
        m_choice.rate = InputChoice::kRates[nRate];
    const int nFormat = m_cbFormat.GetCurSel();
    if (nFormat >= 0 && static_cast<size_t>(nFormat) < std::size(kFormats))
        m_choice.format = kFormats[nFormat];
    CDialog::OnOK();
}
