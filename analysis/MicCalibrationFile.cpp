// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/MicCalibrationFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace {

// Six significant digits at most and no trailing zeros, so 1000.0 reads "1000" in a message. The
// longest results, such as "-1.79769e+308", fit well within the 32 bytes.
std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string LineText(size_t nLine)
{
    return "第 " + std::to_string(nLine) + " 行：";
}

// Carriage return and line feed are left out because Parse has already cut the text at them.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The result is a view into the caller's characters, not a copy, so it lasts only as long as they
// do. A string of blanks gives an empty view.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A number in the C locale's form, "+" allowed, all of `s`; nullopt for
// anything else. NaN and infinity come back as such for the caller to name.
std::optional<double> ToNumber(std::string_view s)
{
    // std::from_chars refuses a leading plus sign, so it is taken off first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Checking the end pointer refuses trailing text such as "12dB". A magnitude too large for a
    // double sets ec and so counts as not a number, while "inf" and "nan" parse and pass through.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Runs of separators count as one and empty fields are dropped: "1000;;-0.5" gives two fields, and
// a string of separators alone gives none.
std::vector<std::string> SplitOn(std::string_view s, std::string_view separators)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : s) {
        if (separators.find(c) != std::string_view::npos) {
            if (!field.empty())
                fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

// The fields of a line by the rules in the header.
std::vector<std::string> Fields(std::string_view line)
{
    // Commas stay inside the parts in this first split, since their meaning depends on whether
    // anything else divides the line.
    std::vector<std::string> parts = SplitOn(line, " \t\v\f;");
    if (parts.size() == 1)
        return SplitOn(parts.front(), ",");
    std::vector<std::string> fields;
    for (const std::string& part : parts) {
        const size_t commas = static_cast<size_t>(std::count(part.begin(), part.end(), ','));
        // A comma at either end of a part is a separator: "1000, -0.5" gives the parts "1000," and
        // "-0.5", and the first falls through to the split below and becomes "1000". SplitOn
        // returns no empty part, so front() and back() are valid.
        const bool inner = commas == 1 && part.front() != ',' && part.back() != ',';
        if (inner && part.find('.') == std::string::npos) {
            std::string decimal = part;
            decimal[decimal.find(',')] = '.';
            fields.push_back(decimal);
        } else {
            for (const std::string& f : SplitOn(part, ","))
                fields.push_back(f);
        }
    }
    return fields;
}

// The sensitivity factor a comment or header states, if it states one.
// False with `error` set for a factor that is there but not a sane number.
bool ReadSensitivity(std::string_view line, size_t nLine, std::optional<double>& sensitivity, std::string& error)
{
    std::string lower(line);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Lowercasing byte by byte keeps the length, so the position found in the copy also holds in
    // the original line. The 11 below is the length of "sens factor".
    const size_t at = lower.find("sens factor");
    if (at == std::string::npos)
        return true;
    std::string_view rest = Trim(line.substr(at + 11));
    // Without = or : the words are ordinary text, not a stated factor, and the line is accepted.
    if (rest.empty() || (rest.front() != '=' && rest.front() != ':'))
        return true;
    rest = Trim(rest.substr(1));
    size_t n = 0;
    // Collects only characters a plain number can hold, so "-1.2dB, SERNO" stops at the "d" and
    // leaves "-1.2".
    while (n < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[n])) || rest[n] == '.' || rest[n] == ',' ||
                               rest[n] == '-' || rest[n] == '+'))
        ++n;
    std::string number(rest.substr(0, n));
    // "-1,2dB," : a comma before the digits end is a decimal comma; one at
    // the end separates the next entry.
    while (!number.empty() && number.back() == ',')
        number.pop_back();
    std::replace(number.begin(), number.end(), ',', '.');
    const std::optional<double> v = ToNumber(number);
    // An = or : with no number after it leaves an empty string, which ToNumber refuses, so the
    // whole file is rejected.
    if (!v || !std::isfinite(*v) || std::fabs(*v) > MicCalibrationFile::kMaxDb) {
        error = LineText(nLine) + "灵敏度系数（Sens Factor）不是合理的 dB 数值";
        return false;
    }
    // A later line stating a factor replaces an earlier one.
    sensitivity = *v;
    return true;
}

// What is carried from line to line during one Parse. The first failure ends the parse, so the
// state is not used after an error apart from its message.
struct Reader {
    std::vector<MicPoint> points;
    size_t columns = 0;   // of the first point's line
    size_t firstLine = 0; // the first point's line
    size_t lastLine = 0;  // the latest point's line
    std::optional<double> sensitivity;
    std::string error;

    bool Fail(size_t nLine, const std::string& why)
    {
        error = LineText(nLine) + why;
        return false;
    }
    bool Line(std::string_view raw, size_t nLine);
    bool Point(const std::vector<std::string>& fields, size_t nLine);
};

bool Reader::Line(std::string_view raw, size_t nLine)
{
    // Measured in bytes before trimming, which also bounds the length of any field quoted in a
    // message.
    if (raw.size() > MicCalibrationFile::kMaxLineChars)
        return Fail(nLine, "这一行太长（超过 " + std::to_string(MicCalibrationFile::kMaxLineChars) + " 个字符）");
    const std::string_view line = Trim(raw);
    if (line.empty())
        return true;
    if (line.front() == '*' || line.front() == '#' || line.front() == '"')
        return ReadSensitivity(line, nLine, sensitivity, error);
    const std::vector<std::string> fields = Fields(line);
    // A line of separators alone, such as ";;", is not empty after trimming yet has no fields; it
    // must leave here, before front() is called.
    if (fields.empty())
        return true;
    // Only the first field decides: before any point a non-number makes the line a header,
    // afterwards it is an error. A line such as "1000 abc" goes on to Point and fails there.
    if (!ToNumber(fields.front())) {
        if (points.empty())
            return ReadSensitivity(line, nLine, sensitivity, error);
        return Fail(nLine, "“" + fields.front() + "”不是数字");
    }
    return Point(fields, nLine);
}

bool Reader::Point(const std::vector<std::string>& fields, size_t nLine)
{
    if (fields.size() < 2)
        return Fail(nLine, "只有一个数，每行应为“频率 dB [相位]”");
    if (fields.size() > 3)
        return Fail(nLine, "数值太多（" + std::to_string(fields.size()) + " 列），每行应为“频率 dB [相位]”");
    // With two columns v[2] stays 0, which passes the phase check and is stored as the point's
    // phase. The limit of three fields above keeps the index in bounds.
    double v[3] = {0, 0, 0};
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::optional<double> x = ToNumber(fields[i]);
        if (!x)
            return Fail(nLine, "“" + fields[i] + "”不是数字");
        // NaN has to be caught here, since it compares false with everything and would slip
        // through the range checks below.
        if (!std::isfinite(*x))
            return Fail(nLine, "数值无效（非数或无穷大）");
        v[i] = *x;
    }
    if (points.empty()) {
        columns = fields.size();
        firstLine = nLine;
    } else if (fields.size() != columns) {
        return Fail(nLine, "有 " + std::to_string(fields.size()) + " 列，而第 " + std::to_string(firstLine) + " 行有 " +
                               std::to_string(columns) + " 列");
    }
    if (v[0] <= 0 || v[0] > MicCalibrationFile::kMaxHz)
        return Fail(nLine, "频率 " + Num(v[0]) + " Hz 不合理（应大于 0 Hz、不超过 1 MHz）");
    if (std::fabs(v[1]) > MicCalibrationFile::kMaxDb)
        return Fail(nLine, "修正值 " + Num(v[1]) + " dB 不合理（应在 ±60 dB 以内）");
    if (std::fabs(v[2]) > MicCalibrationFile::kMaxPhaseDeg)
        return Fail(nLine, "相位 " + Num(v[2]) + "° 不合理（应在 ±3600° 以内）");
    // Strict ascent is what MicCalibration relies on: it searches the points in order and divides
    // by the logarithm of neighbouring frequencies' ratio, which is 0 for equal ones.
    if (!points.empty()) {
        const double before = points.back().frequencyHz;
        const std::string where = "第 " + std::to_string(lastLine) + " 行";
        if (v[0] == before)
            return Fail(nLine, "频率 " + Num(v[0]) + " Hz 与" + where + "重复");
        if (v[0] < before)
            return Fail(nLine, "频率 " + Num(v[0]) + " Hz 低于" + where + "的 " + Num(before) + " Hz，频率应升序排列");
    }
    if (points.size() >= MicCalibrationFile::kMaxPoints)
        return Fail(nLine, "数据超过 " + std::to_string(MicCalibrationFile::kMaxPoints) + " 行，不像传声器校准文件");
    points.push_back({v[0], v[1], v[2]});
    lastLine = nLine;
    return true;
}

} // namespace

bool MicCalibrationFile::Parse(std::string_view text, MicCalibration& out, std::string& error)
{
    if (text.size() > kMaxBytes) {
        error = "文件太大（超过 1 MB），不像传声器校准文件";
        return false;
    }
    // Left in place, the mark would stick to the first field, and a data line there would be
    // skipped as a header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.find_first_not_of(" \t\v\f\r\n") == std::string_view::npos) {
        error = "文件是空的";
        return false;
    }
    Reader reader;
    size_t nLine = 1;
    size_t start = 0;
    // With <=, text ending in a line break gives one last empty line, which Line accepts; substr
    // at exactly size() is valid and empty.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (!reader.Line(text.substr(start, end - start), nLine)) {
            error = reader.error;
            return false;
        }
        // CRLF ends one line, as LF and CR alone do.
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        // Blank and comment lines count too, so the numbers in messages match those of a text
        // editor.
        ++nLine;
    }
    if (reader.points.empty()) {
        error = "文件中没有“频率 dB”数据行";
        return false;
    }
    // The only write to out, reached once every line has passed.
    out = MicCalibration(std::move(reader.points), reader.columns == 3, reader.sensitivity);
    return true;
}

bool MicCalibrationFile::Load(const std::string& path, MicCalibration& out, std::string& error)
{
    // A pipe or device would block or never end: only a regular file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "无法打开文件：" + path;
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // A failed size query is not an error here, as the capped read below still enforces the limit.
    if (!ec && size > kMaxBytes) {
        error = "文件太大（超过 1 MB），不像传声器校准文件";
        return false;
    }
    // Binary mode leaves line ends untouched for Parse.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "无法打开文件：" + path;
        return false;
    }
    // Read no more than the limit allows, even if the file grew meanwhile.
    std::string text(kMaxBytes + 1, '\0');
    // Asks for one byte beyond the limit, so a file that is too large reaches Parse with kMaxBytes
    // + 1 bytes and is refused there. A shorter file sets the fail and end flags, which is normal;
    // hence gcount for the length and bad() for real read errors.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        error = "无法读取文件：" + path;
        return false;
    }
    return Parse(text, out, error);
}
