// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/PrivatePulseTest.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

// Suites whose fixture derives from PrivatePulseTest, known once their
// SetUpTestSuite has run (gtest runs it before the suite's first test).
std::set<std::string>& ServerSuites()
{
    static std::set<std::string> suites;
    return suites;
}

std::string CurrentSuiteName()
{
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    return suite != nullptr ? suite->name() : "";
}

// In the server-only mode, skips every test of a suite that needs no server,
// before its fixture's SetUp: those tests already ran in the binary's other
// registrations.
class SkipSuitesWithoutServer : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        if (ServerSuites().count(info.test_suite_name()) == 0)
            SkipCurrent();
    }

  private:
    static void SkipCurrent() { GTEST_SKIP() << "needs no sound server"; }
};

bool ServerTestsOnly()
{
    const char* value = std::getenv(PrivatePulseTest::kServerTestsOnlyVariable);
    return value != nullptr && std::string_view(value) == "1";
}

// Installed when a binary that uses the fixture starts, before gtest runs.
const bool kListenerInstalled = [] {
    if (ServerTestsOnly())
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkipSuitesWithoutServer);
    return true;
}();

} // namespace

void PrivatePulseTest::SetUpTestSuite()
{
    ServerSuites().insert(CurrentSuiteName());
}

void PrivatePulseTest::SetUp()
{
    // A fixture that hides SetUpTestSuite would silently miss its PipeWire run.
    ASSERT_EQ(ServerSuites().count(CurrentSuiteName()), 1u)
        << "the fixture's SetUpTestSuite must call PrivatePulseTest::SetUpTestSuite()";
    const PrivatePulse::Kind kind = m_pulse.GetKind();
    const std::string missing = PrivatePulse::MissingProgram(kind);
    if (!missing.empty())
        GTEST_SKIP() << missing << " is not installed, so there is no " << PrivatePulse::KindName(kind)
                     << " sound server to test against";
    const std::string error = m_pulse.Start();
    ASSERT_TRUE(error.empty()) << "private " << PrivatePulse::KindName(kind)
                               << " sound server did not start: " << error;
}

void PrivatePulseTest::TearDown()
{
    m_pulse.Stop();
}

std::optional<std::string> PrivatePulseTest::Pactl(const std::string& args)
{
    std::FILE* p = popen(("pactl " + args + " 2>/dev/null").c_str(), "r");
    if (p == nullptr)
        return std::nullopt;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    if (pclose(p) != 0)
        return std::nullopt;
    std::string text = read ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}
