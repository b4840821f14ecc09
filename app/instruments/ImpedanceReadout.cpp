// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ImpedanceReadout.h"

#include "analysis/SweepResponse.h"

// Builds the impedance window's texts from analysis results, without touching a window. Where a
// result is marked invalid, the parameter texts give the reason from ProblemText in place of
// figures. Each switch lets one status break out to the code after it, which also catches a value
// not listed.
CString CImpedanceReadout::ProblemText(ThieleSmall::Problem problem)
{
    switch (problem) {
    case ThieleSmall::Problem::TooFewPoints:
        return "曲线的点太少。";
    case ThieleSmall::Problem::NoResonance:
        return "曲线在 1 kHz 以下没有谐振峰（接的是扬声器，还是电阻？）。";
    case ThieleSmall::Problem::TooFewInPeak:
        return "谐振峰太窄，曲线上落在峰内的点不足三个。";
    case ThieleSmall::Problem::CurveMissing:
        return "两条曲线中有一条没有参数。";
    case ThieleSmall::Problem::NotPositive:
        return "附加质量、箱体容积和 Sd 都必须大于零。";
    case ThieleSmall::Problem::TooLittleChange:
        return "附加质量或箱体使 fs 的变化不到 5%：请加大质量或换小箱体。";
    case ThieleSmall::Problem::None:
        break;
    }
    return "曲线给不出参数。";
}

CString CImpedanceReadout::Electrical(const ThieleSmall::Electrical& e)
{
    if (!e.valid)
        return "无扬声器参数：" + ProblemText(e.problem);
    CString s;
    // Le is multiplied by 1000 for mH: 0.0005 is shown as 0.5.
    s.Format("Re  %.3g Ω\nfs  %.3g Hz\nQms %.3g\nQes %.3g\nQts %.3g\nLe  %.3g mH（1 kHz）", e.re, e.fs, e.qms, e.qes,
             e.qts, e.le1k * 1000);
    // The model's line is added only when it gave a positive L2.
    if (e.l2 > 0) {
        CString l2;
        l2.Format("\nL2/R2 模型：Le %.3g mH，L2 %.3g mH，R2 %.3g Ω", e.le2 * 1000, e.l2 * 1000, e.r2);
        s += l2;
    }
    return s;
}

CString CImpedanceReadout::Mechanical(const ThieleSmall::Mechanical& m)
{
    if (!m.valid)
        return "无机械参数：" + ProblemText(m.problem);
    CString s;
    // Three values are scaled by 1000 to suit the units printed, so an mms of 0.0125 reads 12.5 g;
    // BL is printed as it is.
    s.Format("Mms %.3g g\nCms %.3g mm/N\nBL  %.3g T·m\nVas %.3g L", m.mms * 1000, m.cms * 1000, m.bl, m.vas * 1000);
    return s;
}

CString CImpedanceReadout::Calibrations(const ImpedanceCurve::Corrections& c, int nRate)
{
    CString s;
    s.Format("两输入并联：%s  器件短路：%s（%d Hz）", c.joined.empty() ? "未做" : "已做",
             c.leads.empty() ? "未做" : "已做", nRate);
    return s;
}

CString CImpedanceReadout::SweepProblem(const ResponseResult& result)
{
    switch (result.status) {
    case ResponseResult::Status::Ok:
        return CString();
    case ResponseResult::Status::Overload:
        return "输入过载（样本达到满量程）：请降低电平后再测。";
    case ResponseResult::Status::Truncated:
        return "扫频信号回来得太晚，没能完整录下。";
    case ResponseResult::Status::TooWeak:
        break;
    }
    // A weak result whose signal-to-noise ratio still reaches the minimum points to the left
    // input; below the minimum, the right one is named.
    if (result.snrDb >= SweepResponse::kMinSnrDb)
        return "左输入没有收到扫频信号：它是否接在参考电阻的输出一侧？";
    return "右输入没有收到扫频信号，或太弱：它是否跨接在器件两端，器件是否接到参考电阻和输出的地？";
}
