// The fonts that show a player's name, as the screens find them in the shipped data: each holds
// the letters of European names (the Latin-1 Supplement, Latin Extended-A and Cyrillic, the
// letters of the code page names are kept in among them), and draws any other letter as the
// outlined box.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "support/staged_archives.h"

namespace {

namespace player_name_fonts {

// What the font draws for the text, white on black.
std::vector<uint32_t> picture_of(Loom::Font& font, const std::wstring& text) {
  constexpr int kSide = 64;
  Loom::MemoryImage canvas;
  const std::vector<uint32_t> black(kSide * kSide, 0xFF000000u);
  canvas.SetBits(black.data(), kSide, kSide, true);
  {
    Loom::Graphics g(&canvas);
    font.DrawString(&g, 8, 16 + font.GetAscent(), text, Loom::Color(255, 255, 255), Loom::Rect(0, 0, kSide, kSide));
  }
  const uint32_t* bits = canvas.GetBits();
  return std::vector<uint32_t>(bits, bits + kSide * kSide);
}

bool has_ink(const std::vector<uint32_t>& picture) {
  for (uint32_t p : picture)
    if (p != 0xFF000000u) return true;
  return false;
}

}  // namespace player_name_fonts

class PlayerNameFonts : public test_support::StagedArchives {};

TEST_F(PlayerNameFonts, HoldTheLettersOfEuropeanNamesAndABoxForAnyOther) {
  using player_name_fonts::picture_of;
  const quern::loom::xml::FlatXml layout = flat("xml/properties_en.xml");
  // The farmer list, the name box (its skin path's font), the best farmers, the main menu's
  // "Not ...?" button in each of its states, and the question before a farmer is removed.
  std::vector<std::string> ids = {layout.get("select_user/list_box/@list_box_font"), "root/new_user/edit/font",
                                  layout.get("highscores/@font"), layout.get("message_screen/text/@font")};
  for (const char* state : {"normal_font", "active_font", "disabled_font"})
    ids.push_back(layout.get(std::string("button_styles/normal/@") + state));
  ASSERT_TRUE(manager_->ParseManifestFile("xml/resource.xml")) << manager_->GetErrorText();
  ASSERT_TRUE(manager_->LoadGroup("Common")) << manager_->GetErrorText();

  // Each block's first and last letters, and the letters of Zoë, José, Müller and Дарья.
  const std::wstring held = L"\u00C0\u00FF\u0100\u017F\u0400\u04FF\u00EB\u00E9\u00FC\u0414\u0430\u0440\u044C\u044F";
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    ASSERT_FALSE(id.empty());
    std::shared_ptr<Loom::Font> font = manager_->GetFontOrThrow(id);
    ASSERT_TRUE(font);
    // A letter beyond those blocks (just past Latin Extended-A, just past Cyrillic, or far off)
    // is the same box.
    const std::vector<uint32_t> box = picture_of(*font, L"\u65E5");
    EXPECT_TRUE(player_name_fonts::has_ink(box));
    for (const wchar_t* beyond : {L"\u0180", L"\u0500", L"\u3042"})
      EXPECT_TRUE(picture_of(*font, beyond) == box) << static_cast<int>(beyond[0]) << " is not the box";
    for (wchar_t letter : held) {
      SCOPED_TRACE(static_cast<int>(letter));
      const std::vector<uint32_t> picture = picture_of(*font, std::wstring(1, letter));
      EXPECT_TRUE(player_name_fonts::has_ink(picture));
      EXPECT_TRUE(picture != box) << "drawn as the box";
      EXPECT_GT(font->CharWidth(letter), 0);
    }
    // Zoë and Zoé are told apart, and from Zoe.
    EXPECT_TRUE(picture_of(*font, L"Zo\u00EB") != picture_of(*font, L"Zo\u00E9"));
    EXPECT_TRUE(picture_of(*font, L"Zo\u00EB") != picture_of(*font, L"Zoe"));
  }
}

}  // namespace
