#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/shell/xml_parser.h"

namespace {

// The joined file (UTF-8 with its byte-order mark, indented) reads through the framework's own
// reader as the fragments wrote it: every attribute under its path, text without the layout.
TEST(MergedXml, ReadsThroughTheFrameworkReader) {
  Loom::XMLParser parser;
  ASSERT_TRUE(parser.Open(std::string(FH_ASSET_MADE_DIR) + "/skin.xml"));
  EXPECT_TRUE(parser.IsUtf8());
  std::vector<std::wstring> seen;
  Loom::XMLElement element;
  while (parser.ReadElement(element)) {
    if (element.type == Loom::XMLElement::TYPE_START) {
      for (const auto& attribute : element.attributes)
        seen.push_back(element.section + L"/" + element.value + L"/@" + attribute.first + L"=" + attribute.second);
    } else if (element.type == Loom::XMLElement::TYPE_TEXT) {
      seen.push_back(element.section + L"=" + element.value);
    }
  }
  EXPECT_FALSE(parser.Failed()) << std::string(parser.ErrorText().begin(), parser.ErrorText().end());
  const std::vector<std::wstring> expected = {
      L"root/main_menu/options/@dimensions=180; 40",
      L"root/main_menu/options/@position=310; 260",
      L"root/main_menu/adventure/@dimensions=180; 40",
      L"root/main_menu/adventure/@position=310; 200",
      L"root/game_screen/well_ctrl/pail/@position=12; 500",
      L"root/game_screen/hint=Water & sun",
      L"root/app/@title=Fern Hollow",
      L"root/logo/publisher_large/@path=data/logo/publisher",
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
