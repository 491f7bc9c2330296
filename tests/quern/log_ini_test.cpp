#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "q/log.h"
#include "q/log_ini.h"
#include "quern_test_support.h"

namespace {

const int X = INT_MAX;
const int M = INT_MIN;

struct Limits {
  const char* rule;
  int error, warning, info;
};

struct Case {
  const char* text;
  std::vector<Limits> expected;
};

void apply(const std::string& text) {
  std::istringstream in(text);
  quern::apply_log_rules(in);
}

}  // namespace

// Every case starts as the game does: master and default rules lowered to nothing.
TEST(LogIniTest, RuleTextsAgainstTheResultingLimits) {
  const Case cases[] = {
      {"[!]\n+*\n[*]\n+*\n", {{"!", X, X, X}, {"*", X, X, X}}},
      {"[!] +* [*] +* [quern.io] w -*", {{"*", X, X, X}, {"quern.io", X, -1, X}}},
      // An unquoted name keeps the blank before the bracket; quoted, it does not.
      {"[ini.blank ]\ne=+*", {{"ini.blank ", X, M, M}}},
      {"[\"ini.quoted\" ]\ne=+*", {{"ini.quoted", X, M, M}}},
      {"['ini.single']\ni=+*", {{"ini.single", M, M, X}}},
      // A selector takes the value right after it; a bare digit is no value.
      {"[t.sel] e 5", {{"t.sel", M, M, M}}},
      {"[t.eq] e=5", {{"t.eq", 5, M, M}}},
      {"[t.plus] e+5", {{"t.plus", 5, M, M}}},
      {"[t.word] error = 5", {{"t.word", 5, M, M}}},
      {"[t.warn] warning=+*", {{"t.warn", M, X, M}}},
      {"[t.upper] E=5", {{"t.upper", 5, 5, 5}}},
      // Negative values lower to n - 1; zero sets exactly 0.
      {"[t.neg] +* -3", {{"t.neg", 2, 2, 2}}},
      {"[t.zero.down] +* =0", {{"t.zero.down", 0, 0, 0}}},
      {"[t.zero.up] = 0", {{"t.zero.up", 0, 0, 0}}},
      {"[t.bare.eq] =", {{"t.bare.eq", 0, 0, 0}}},
      {"[t.star] *", {{"t.star", X, X, X}}},
      {"[t.istar] i *", {{"t.istar", M, M, X}}},
      {"[t.minus.star] +* i=-*", {{"t.minus.star", X, X, -1}}},
      {"[t.eq.neg] +* e=-7", {{"t.eq.neg", 6, X, X}}},
      {"[t.sign.other] +* e -x", {{"t.sign.other", -1, X, X}}},
      {"[t.sign.end] e -", {{"t.sign.end", M, M, M}}},
      {"[t.huge] e=99999999999 w=-99999999999", {{"t.huge", X, M, M}}},
      // Comments keep the selection; directives and skipped characters cancel it.
      {"[t.c1] i ; note\n =6", {{"t.c1", M, M, 6}}},
      {"[t.c2] i // note\n =6", {{"t.c2", M, M, 6}}},
      {"[t.dir] i #define x\n =6", {{"t.dir", 6, 6, 6}}},
      {"[t.skip] i x =6", {{"t.skip", 6, 6, 6}}},
      {"[t.slash] i /x =6", {{"t.slash", 6, 6, 6}}},
      // Before any section the value goes to the rule with the empty name.
      {"w=4", {{"", M, 4, M}, {"*", M, M, M}}},
      // A value for "*" is copied into every named rule.
      {"[t.over] i=7 [*] w=3", {{"*", M, 3, M}, {"t.over", M, 3, M}}},
      // Escapes in names.
      {"[\"a\\tb\\]c\"] +*", {{"a\tb]c", X, X, X}}},
      {"[esc\\]x\\q] +*", {{"esc]xq", X, X, X}}},
      // "+=" and "-=" are reserved: reading stops there and nothing is thrown.
      {"[t.reserved] e=5 += 7 w=6", {{"t.reserved", 5, M, M}}},
      {"[t.reserved2] i=2 -= w=6", {{"t.reserved2", M, M, 2}}},
  };
  for (const Case& c : cases) {
    quern_test::LogRulesGuard rules;
    quern::set_log_limits(7, static_cast<int>(0x80000001u));
    // A rule an earlier case or run registered stays in the registry: it takes the lowered
    // default, as the same rule registered now would.
    quern::propagate_default_levels(false);
    EXPECT_NO_THROW(apply(c.text)) << c.text;
    for (const Limits& l : c.expected) {
      quern::LogLevels* levels = quern::find_log_levels(l.rule);
      ASSERT_NE(levels, nullptr) << c.text << " rule '" << l.rule << "'";
      EXPECT_EQ(levels->limit[0], l.error) << c.text << " rule '" << l.rule << "'";
      EXPECT_EQ(levels->limit[1], l.warning) << c.text << " rule '" << l.rule << "'";
      EXPECT_EQ(levels->limit[2], l.info) << c.text << " rule '" << l.rule << "'";
    }
  }
  EXPECT_EQ(quern::find_log_levels("ini.blank"), nullptr);
}

TEST(LogIniTest, SectionsSwitchTheChannels) {
  quern_test::LogRulesGuard rules;
  quern::set_log_limits(7, static_cast<int>(0x80000001u));
  EXPECT_FALSE(quern::log_info.allows(quern::kLogInfo, 0));
  apply("[!] +*\n[*] +*\n[quern.io]\nw -*\n");
  EXPECT_TRUE(quern::log_info.allows(quern::kLogInfo, 0));
  EXPECT_TRUE(quern::exception_log().allows(quern::kLogError, 0));
  EXPECT_TRUE(quern::io_log_info().allows(quern::kLogInfo, 0));
  EXPECT_TRUE(quern::io_log_error().allows(quern::kLogError, 0));
  EXPECT_FALSE(quern::io_log_warning().allows(quern::kLogWarning, 0));

  // After "*" every named rule equals the default again and counts as inherited.
  apply("[*] e=+*");
  EXPECT_TRUE(quern::find_log_levels("quern.io")->inherited);
  EXPECT_TRUE(quern::io_log_warning().allows(quern::kLogWarning, 0));
}

TEST(LogIniTest, TokensOfTheGrammar) {
  std::istringstream in("  [name] ; c\n#pragma once\n e w i *  - 12 = -* /x");
  std::vector<std::pair<int, std::string>> got;
  quern::LogIniToken t;
  do {
    t.read(in);
    got.emplace_back(t.type, t.text);
  } while (t.type != quern::LogIniToken::kEnd);
  std::vector<std::pair<int, std::string>> want = {
      {4, "name"}, {6, ""}, {8, " once"}, {1, ""}, {2, ""}, {3, ""}, {7, "+*"}, {7, "-12"}, {7, "-*"}, {0, ""}, {9, ""}};
  EXPECT_EQ(got, want);
}

TEST(LogIniTest, TheRuleFileBesideTheExecutableIsRead) {
  quern_test::LogRulesGuard rules;
  const std::string ini = quern_test::exe_folder() + "/quern_core_tests.log.ini";
  quern_test::write_bytes(ini, "[!]\r\n+*\r\n[*]\r\n+*\r\n[ini.file]\r\ni -*\r\n+=\r\n[ini.after]\r\n");
  quern::set_log_limits(7, static_cast<int>(0x80000001u));
  EXPECT_NO_THROW(quern::read_log_ini());
  std::filesystem::remove(ini);
  EXPECT_EQ(quern::master_log_levels.suppress.load(), 0);
  EXPECT_EQ(quern::master_log_levels.limit[0], X);
  EXPECT_EQ(quern::default_log_levels.limit[2], X);
  ASSERT_NE(quern::find_log_levels("ini.file"), nullptr);
  EXPECT_EQ(quern::find_log_levels("ini.file")->limit[2], -1);
  EXPECT_EQ(quern::find_log_levels("ini.after"), nullptr);

  // Without the file nothing changes.
  quern::set_log_limits(7, static_cast<int>(0x80000001u));
  quern::read_log_ini();
  EXPECT_EQ(quern::master_log_levels.limit[0], M);
}
