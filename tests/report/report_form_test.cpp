// The report's form values and the reading of replies, without network.
#include <gtest/gtest.h>

#include "report/report_form.h"

namespace korvex::report {
namespace {

// Checks both ends of a report as plain functions. On the way out, reportValues turns session
// values into text and reportForm puts them in the order they are posted; on the way back,
// checkReply compares a reply with this version and gives one of three verdicts. versionTag and
// trimReply are tested on their own as well.
const std::string kVersion = "v 17.4.2021-Qm7tW2p";

TEST(ReportForm, NineFieldsInOrderFromTheSessionValues) {
  const std::vector<int> stat{17, 0, 32};
  const std::vector<int> graph{0, -3, -12, 5};
  const ReportValues v = reportValues({.id_session = "AbC123xyzAbC123xyzQ1",
                                       .ar_Stat = stat,
                                       .cre_start = -1,
                                       .cre_min = -12,
                                       .cre_max = 5,
                                       .cre_finish = -7,
                                       .dynamics_ar = graph,
                                       .debuginfo = "a&b ✅",
                                       .cBot_version = kVersion});
  const platform::Form form = reportForm(v);
  // Each number is followed by '>', the last one too, so {17, 0, 32} becomes "17>0>32>" and minus
  // signs stay. The debug text is still raw here; encoding it is left to the HTTP port.
  const platform::Form expected = {{"id", "AbC123xyzAbC123xyzQ1"}, {"stat", "17>0>32>"}, {"start", "-1"},
                                   {"min", "-12"},  {"max", "5"},        {"finish", "-7"},
                                   {"graph", "0>-3>-12>5>"},            {"debug", "a&b ✅"},
                                   {"ver", "Qm7tW"}};
  EXPECT_EQ(form, expected);
}

TEST(ReportForm, AFreshSessionSendsAnEmptyHistoryAndTheResetSeries) {
  const std::vector<int> none;
  const std::vector<int> reset{0};
  // The four credits are left out and fall back to zero.
  const ReportValues v = reportValues({.id_session = "x", .ar_Stat = none, .dynamics_ar = reset,
                                       .debuginfo = "", .cBot_version = kVersion});
  EXPECT_EQ(v.stat, "");
  EXPECT_EQ(v.graph, "0>");
  // The values are strings, so adding them joins four "0" into "0000".
  EXPECT_EQ(v.start + v.min + v.max + v.finish, "0000");
}

TEST(ReportForm, VersionTagIsFiveCharactersFromTheSeventhFromTheEnd) {
  // The last seven characters are "Qm7tW2p"; the first five of them are the tag and "2p" is
  // dropped.
  EXPECT_EQ(versionTag(kVersion), "Qm7tW");
  EXPECT_EQ(versionTag("1234567"), "12345");
  // With fewer than seven characters there is no such position, and the text comes back as it is.
  EXPECT_EQ(versionTag("abc"), "abc");
  EXPECT_EQ(versionTag(""), "");
}

TEST(ReportForm, TrimDropsBlanksAndControlCharactersAtBothEndsOnly) {
  // DEL and other control characters go as well as blanks, but only from the ends; the next check
  // keeps a line break in the middle.
  EXPECT_EQ(trimReply(" \t\r\n v 1 \x7f\x01\n"), "v 1");
  EXPECT_EQ(trimReply("a \n b"), "a \n b");
  EXPECT_EQ(trimReply("\n\r "), "");
}

TEST(ReportForm, BuiltInServerAddressIsAnHttpBaseWithoutTrailingSlash) {
  const std::string host = builtInRssHost();
  EXPECT_TRUE(host.rfind("http://", 0) == 0 || host.rfind("https://", 0) == 0) << host;
  // The path is appended with its own leading slash, so one here would double it.
  EXPECT_NE(host.back(), '/');
}

// The name also becomes part of the test's name, so two cases must not turn into the same one.
struct ReplyCase {
  const char* name;
  std::string reply;
  ReplyVerdict verdict;
};

class ReplyCheck : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyCheck, ReadsTheReplyAsTheServerMeansIt) {
  EXPECT_EQ(checkReply(GetParam().reply, kVersion), GetParam().verdict) << GetParam().name;
}

// 500SIE anywhere in the reply wins, even after a matching version. Otherwise the text before the
// first bar is trimmed and must equal the version exactly, letter case included; with the bar
// first that text is empty and does not match. The binary literal is split before "abc" because a,
// b and c are hex digits and would be read as part of \xfe.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyCheck,
    ::testing::Values(
        ReplyCase{"exact", kVersion, ReplyVerdict::Current},
        ReplyCase{"with fields", kVersion + "|news|more", ReplyVerdict::Current},
        ReplyCase{"trailing blank", kVersion + " ", ReplyVerdict::Current},
        ReplyCase{"blank before the bar", kVersion + " \t|x", ReplyVerdict::Current},
        ReplyCase{"line breaks around", "\r\n" + kVersion + "\r\n", ReplyVerdict::Current},
        ReplyCase{"other case", "V 17.4.2021-QM7TW2P", ReplyVerdict::OtherVersion},
        ReplyCase{"longer", kVersion + "x", ReplyVerdict::OtherVersion},
        ReplyCase{"newer", "v 18.1.2022-Ab3dE5f", ReplyVerdict::OtherVersion},
        ReplyCase{"empty", "", ReplyVerdict::OtherVersion},
        ReplyCase{"only blanks", " \n ", ReplyVerdict::OtherVersion},
        ReplyCase{"bar first", "|" + kVersion, ReplyVerdict::OtherVersion},
        ReplyCase{"binary", std::string("\0\xff\xfe" "abc", 6), ReplyVerdict::OtherVersion},
        ReplyCase{"marker alone", "500SIE", ReplyVerdict::Retry},
        ReplyCase{"marker inside", "xx500SIExx", ReplyVerdict::Retry},
        ReplyCase{"marker after a bar", kVersion + "|500SIE", ReplyVerdict::Retry},
        ReplyCase{"marker lower case is no marker", "500sie", ReplyVerdict::OtherVersion}),
    [](const auto& param) {
      std::string n = param.param.name;
      for (char& c : n) {
        // gtest accepts only letters, digits and underscores here, so "with fields" becomes
        // "with_fields". The cast is needed because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return n;
    });

}  // namespace
}  // namespace korvex::report
