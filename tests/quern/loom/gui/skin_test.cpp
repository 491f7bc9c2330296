// The skin: its cp1251 skin file read into flat keys, typed reads override first with their
// registration, the language texts with their writing and saving, lookups by resource id and the
// two process-wide skins with their settings.
#include <gtest/gtest.h>

#include <stdexcept>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/media/memory_image.h"
#include "q/exception.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "tests/quern/loom/gui/thrown_text.h"
#include "tests/quern/loom/xml_files.h"
#include "tests/quern/quern_test_support.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace ql = quern::loom;
namespace qp = quern::properties;
using quern::math::Dimensions2;
using quern::math::Point2;
using quern::math::Vector2;

namespace {

// Application option consulted when a text path is missing: while it is on, the missing element or
// attribute is made in the text document instead of the path being answered.
constexpr char kCreateOption[] = "debug/@create_path_in_language_xml";

// Turns a vector into a pair, which EXPECT_EQ can compare and print.
std::pair<int, int> xy(const Vector2<int>& v) { return {v.x, v.y}; }

using test_support::thrown_text;

// Every test has its own pair of property managers, one for the common skin and one for the
// language skin, so values registered by a read in one test cannot answer in the next. No skin is
// made in SetUp; tests call make() once their files are ready.
class SkinTest : public ::testing::Test {
 protected:
  // The selecter is reached through a process-wide pointer to this fixture's member. It has to be
  // set before the first typed read, since such a read registers its value in one of the two
  // managers.
  void SetUp() override {
    ql::set_property_manager_selecter(&selecter_);
    selecter_.register_property_manager(ql::kCommonPropertyManagerId, folder_ / "common.xml");
    selecter_.register_property_manager(ql::kLangPropertyManagerId, folder_ / "lang.xml");
  }
  // The skins go first, while the selecter and the shelf they were given still exist; then the
  // pointer is cleared so that it does not outlive the member. Deleting a skin that was never
  // created does nothing.
  void TearDown() override {
    ql::delete_skin();
    ql::delete_common_skin();
    ql::set_property_manager_selecter(nullptr);
    qp::delete_property_view_holder();
  }

  // The language skin over the fixtures (or a copy of the text file).
  std::unique_ptr<ql::Skin> make(const std::string& text_file = xml_test::fixture("lang_ru.xml")) {
    // The default text file is the shared fixture itself. A test that saves must pass a copy, or
    // it would rewrite the fixture for all the others.
    return std::make_unique<ql::Skin>(&shelf_, xml_test::fixture("skin_ru.xml"), "ru", text_file);
  }
  std::string copy_of(const std::string& fixture) {
    return xml_test::write_bytes(folder_ / fixture, xml_test::read_bytes(xml_test::fixture(fixture)));
  }
  // Looks straight into the manager, because asking the skin would itself register the value.
  // Gives null when the path has no property set yet; the property stays owned by its set.
  static qp::Property* stored(bool common, const std::string& set, const std::string& name) {
    qp::Properties* found = ql::property_manager_for(common)->find_properties(set);
    return found ? found->property(name) : nullptr;
  }
  // The configuration lives outside the fixture, so a test that turns the option on has to turn it
  // off again.
  static void set_create_option(bool on) {
    ql::app_config().set_bool(kCreateOption, on);
    ql::app_config().apply_defaults();
  }

  test_support::ScratchFolder folder_;
  ql::PropertyManagerSelecter selecter_;
  test_support::ResourceShelf shelf_;
};

TEST_F(SkinTest, SkinFileKeysRootAttributesWithALeadingSlashAndKeepTheLaterValue) {
  auto skin = make();
  // A root attribute is kept as "/root/@version" and deeper ones as "root/menu/play/@label", so
  // "root" without the slash finds nothing and the default answers.
  EXPECT_EQ(skin->value("/root", "version", "none"), "3");
  EXPECT_EQ(skin->value("root", "version", "none"), "none");
  // Three menus: the position of the first stays, the label of the last wins.
  EXPECT_EQ(skin->value("root/menu/play", "label", ""), "second");
  EXPECT_EQ(skin->position("root/menu/play"), Point2<int>(10, 20));
  // cp1251 values read back as the right wide text, and as the same bytes when read narrow.
  EXPECT_EQ(skin->attributes().at("/root/@title"), L"\x0424\x0435\x0440\x043C\x0430");
  EXPECT_EQ(skin->value("/root", "title", ""), "\xD4\xE5\xF0\xEC\xE0");
  // Keys are cp1251 too: <поле имя="Луг">.
  EXPECT_EQ(skin->attributes().at("root/\xEF\xEE\xEB\xE5/@\xE8\xEC\xFF"), L"\x041B\x0443\x0433");
  EXPECT_EQ(skin->value("root/\xEF\xEE\xEB\xE5", "\xF6\xE2\xE5\xF2", ""), "1,2,3");
  // An element's text is kept under its element's path; typed reads never see it.
  EXPECT_EQ(skin->attributes().at("root/menu/caption"), L"\x0423\x0440\x043E\x0436\x0430\x0439");
  EXPECT_EQ(skin->value("root/menu", "caption", "none"), "none");
}

// A list is read as number, one separator character, number, with blanks before the separator
// skipped. "10 20" therefore gives 10, loses the 2 as the separator and goes on with 0, while "10;
// 20" gives both numbers.
TEST_F(SkinTest, PairsAndColoursFollowTheIntegerListRule) {
  auto skin = make();
  EXPECT_EQ(skin->position("root/menu/play"), Point2<int>(10, 20));
  EXPECT_EQ(skin->dimensions("root/menu/play"), Dimensions2<int>(10, 20));
  // "10 20": the 2 is taken as the separator.
  EXPECT_EQ(xy(skin->offset("root/menu/play")), std::make_pair(10, 0));
  EXPECT_EQ(skin->position("root/menu/quit"), Point2<int>(0, 0));
  EXPECT_EQ(skin->dimensions("root/menu/quit"), Dimensions2<int>(0, 0));
  EXPECT_EQ(xy(skin->offset("root/menu/none")), std::make_pair(0, 0));

  // Where a pair falls back to zeros, a colour falls back to opaque black: a missing alpha counts
  // as 255, not 0.
  EXPECT_EQ(skin->color("root/menu/play"), Loom::Color(255, 0, 0, 255));
  EXPECT_EQ(skin->color("root/menu/quit"), Loom::Color(255, 0, 0, 128));
  EXPECT_EQ(skin->color("root/menu/help"), Loom::Color(0, 0, 0, 255));
  EXPECT_EQ(skin->color("root/menu/none"), Loom::Color(0, 0, 0, 255));
}

TEST_F(SkinTest, FlagsAreTrueOnlyForTrueInAnyCase) {
  auto skin = make();
  struct Case {
    const char* attribute;
    bool default_value;
    bool expected;
  };
  // Each attribute once: a read registers its value, which answers every later read.
  const Case cases[] = {{"visible", false, true},  {"hidden", true, false}, {"one", true, false},
                        {"missing", true, true},   {"absent", false, false}, {"blank", true, true}};
  // A stored text other than true gives false even against a default of true, as "hidden" and
  // "one" show. The default answers only when there is no usable value.
  for (const Case& c : cases)
    EXPECT_EQ(skin->bool_value("root/menu/help", c.attribute, c.default_value), c.expected) << c.attribute;
}

TEST_F(SkinTest, NumbersConvertAsAWholeAndIntegersTruncate) {
  auto skin = make();
  // Without a default a missing or malformed value is an error.
  const std::string expected = "Attempt to read incorrect value of parameter 'play_time' on a path 'root/menu/help'";
  EXPECT_EQ(thrown_text([&] { skin->float_value("root/menu/help", "play_time"); }), expected);
  // The throw site is one global record of the latest throw, so it is checked before anything else
  // throws.
  EXPECT_STREQ(quern::last_throw_site.file, "src/quern/loom/gui/Skin");
  EXPECT_EQ(thrown_text([&] { skin->int_value("root/menu/timer", "bad"); }),
            "Attempt to read incorrect value of parameter 'bad' on a path 'root/menu/timer'");

  EXPECT_FLOAT_EQ(skin->float_value("root/menu/timer", "speed"), 2.9f);
  // The integer read takes the same text as the float one and drops the fraction: 2.9 gives 2, not
  // 3, and a negative number is cut towards zero.
  EXPECT_EQ(skin->int_value("root/menu/timer", "speed"), 2);
  EXPECT_EQ(skin->int_value("root/menu/timer", "back"), -2);
  // Trailing or leading extras make the text malformed: the default answers.
  EXPECT_EQ(skin->int_value("root/menu/timer", "bad", 5), 5);
  EXPECT_FLOAT_EQ(skin->float_value("root/menu/timer", "lead", 7.5f), 7.5f);
  // The throwing read of play_time above left no property behind. Had it registered a malformed
  // text, this read would throw too, default or not.
  EXPECT_FLOAT_EQ(skin->float_value("root/menu/help", "play_time", 1.5f), 1.5f);
}

TEST_F(SkinTest, AFirstReadRegistersItsValueAndAnOverrideWins) {
  auto skin = make();
  EXPECT_EQ(skin->position("root/menu/play"), Point2<int>(10, 20));
  qp::Property* position = stored(false, "root/menu/play", "position");
  ASSERT_NE(position, nullptr);
  // What is registered is the list as it was understood, written out again with "; " between the
  // numbers, not the skin file's own text.
  EXPECT_EQ(position->value(), "10; 20");
  // Answered from the property now, the same way.
  EXPECT_EQ(skin->position("root/menu/play"), Point2<int>(10, 20));
  // Numbers beyond the two a position needs are ignored, so the 50 has no effect.
  position->set_value("30; 40; 50");
  EXPECT_EQ(skin->position("root/menu/play"), Point2<int>(30, 40));

  // This read comes first because it creates the property; stored() would give null on the next
  // line without it.
  EXPECT_EQ(skin->color("root/menu/quit"), Loom::Color(255, 0, 0, 128));
  EXPECT_EQ(stored(false, "root/menu/quit", "color")->value(), "255; 0; 0; 128");
  stored(false, "root/menu/quit", "color")->set_value("1; 2; 3");
  EXPECT_EQ(skin->color("root/menu/quit"), Loom::Color(1, 2, 3, 255));

  EXPECT_EQ(skin->value("root/menu/play", "label", "x"), "second");
  stored(false, "root/menu/play", "label")->set_value("edited");
  EXPECT_EQ(skin->value("root/menu/play", "label", "x"), "edited");

  // A malformed edited number is an error even with a default.
  EXPECT_EQ(skin->int_value("root/menu/timer", "speed", 9), 2);
  // The integer read registered the full text "2.9" rather than the truncated 2, so a later float
  // read loses nothing.
  EXPECT_EQ(stored(false, "root/menu/timer", "speed")->value(), "2.9");
  // Once a property exists it is the only source: a bad text in it leads neither back to the skin
  // file's 2.9 nor to the default.
  stored(false, "root/menu/timer", "speed")->set_value("fast");
  EXPECT_EQ(thrown_text([&] { skin->float_value("root/menu/timer", "speed", 1.0f); }),
            "Attempt to read incorrect value of parameter 'speed' on a path 'root/menu/timer'");

  // The common skin keeps its values in the common manager.
  ql::Skin common(&shelf_, xml_test::fixture("skin_ru.xml"), "ru", "", true);
  // The language skin has not read this offset in this test, so the property can only come from
  // the common skin's read, and it must appear in the common manager alone.
  EXPECT_EQ(xy(common.offset("root/menu/play")), std::make_pair(10, 0));
  EXPECT_NE(stored(true, "root/menu/play", "offset"), nullptr);
  EXPECT_EQ(stored(false, "root/menu/play", "offset"), nullptr);
}

TEST_F(SkinTest, PathsGoUnderTheDataFolderWithTheirPlaceholders) {
  auto skin = make();
  quern::PathPlaceholderMap placeholders;
  placeholders.set("%n%", "3");
  EXPECT_EQ(skin->path("root/menu/play", placeholders), "data/sounds/s3");
  EXPECT_EQ(skin->path("root/menu/play"), "data/sounds/s%n%");
  // A node without a path gives the bare data folder, not an empty string, so a caller cannot
  // detect a missing path by testing for emptiness.
  EXPECT_EQ(skin->path("root/menu/quit"), "data/");
  // A value holding its own key is replaced once, not without end.
  placeholders.set("%n%", "[%n%]");
  EXPECT_EQ(skin->path("root/menu/play", placeholders), "data/sounds/s[%n%]");
}

TEST_F(SkinTest, ValueExistSplitsAtTheLastAtAndRegistersWhatItFinds) {
  auto skin = make();
  // A path without an @ names no attribute and is an error, not merely a value that does not
  // exist.
  EXPECT_EQ(thrown_text([&] { skin->value_exist("root/menu/play/position"); }),
            "Invalid path at attempt to check up existence of attribute");
  EXPECT_STREQ(quern::last_throw_site.function, "quern::loom::Skin::value_exist");

  EXPECT_FALSE(skin->value_exist("root/menu/play/@missing"));
  EXPECT_TRUE(skin->value_exist("root/menu/play/@offset"));
  ASSERT_NE(stored(false, "root/menu/play", "offset"), nullptr);
  // The check registers the skin file's raw text. A typed read of the same offset would have
  // registered the numbers it understood, 10 and 0.
  EXPECT_EQ(stored(false, "root/menu/play", "offset")->value(), "10 20");

  // A value kept only in the other manager moves over and counts.
  qp::PropertyManager* common = ql::common_property_manager();
  // The value is planted in the common manager only, then asked for through the language skin.
  // Asking is not free of effects: the property leaves the common set and appears in the language
  // one.
  qp::Properties* set = common->create_properties("root/extra");
  set->add_property(std::make_shared<qp::Property>("size", "4"));
  EXPECT_TRUE(skin->value_exist_at("root/extra", "size"));
  EXPECT_EQ(stored(true, "root/extra", "size"), nullptr);
  EXPECT_EQ(stored(false, "root/extra", "size")->value(), "4");

  // The output is written only on success, so a caller may fill it with its own default
  // beforehand.
  std::string out = "untouched";
  EXPECT_FALSE(skin->get_value("root/menu/play", "missing", out));
  EXPECT_EQ(out, "untouched");
  EXPECT_TRUE(skin->get_value("root/menu/play", "label", out));
  EXPECT_EQ(out, "second");
}

TEST_F(SkinTest, TextsComeFromTheLanguageDocumentOnly) {
  auto skin = make();
  EXPECT_EQ(skin->text("root/menu/play"), L"\x0418\x0433\x0440\x0430\x0442\x044C");
  EXPECT_EQ(skin->text("root/app/@title"), L"  \x0424\x0435\x0440\x043C\x0430  ");
  EXPECT_EQ(skin->text("root/menu/none/@x"), L"root/menu/none/@x");
  // A missing path answers itself, widened from cp1251.
  EXPECT_EQ(skin->text("root/\xEF\xEE\xEB\xE5"), L"root/\x043F\x043E\x043B\x0435");

  EXPECT_TRUE(skin->exist("root/menu/play"));
  EXPECT_TRUE(skin->exist_at("root/app", "note"));
  EXPECT_FALSE(skin->exist("root/menu/price/@value"));
  // Only the skin file has this one.
  EXPECT_FALSE(skin->exist("root/menu/play/@position"));
  EXPECT_TRUE(skin->value_exist("root/menu/play/@position"));

  quern::PlaceholderMap placeholders;
  placeholders.set(L"%n%", L"3");
  placeholders.set(L"%x%", L"<%x%>");
  // Placeholders apply to the text found, here putting 3 in place of %n%. As with paths, a
  // replacement is not searched again, so the %x% inside "<%x%>" survives in the next check.
  EXPECT_EQ(skin->text_with_placeholders("root/menu/price/@cost", placeholders), L"3 \x043C\x043E\x043D\x0435\x0442");
  EXPECT_EQ(skin->text_with_placeholders("root/menu/loop", placeholders), L"a<%x%>b");
  // The path shown for a missing text keeps its keys.
  EXPECT_EQ(skin->text_with_placeholders("root/%n%", placeholders), L"root/%n%");

  // The common skin has no text document.
  ql::Skin common(&shelf_, xml_test::fixture("skin_ru.xml"), "ru", "", true);
  EXPECT_EQ(common.text("root/menu/play"), L"root/menu/play");
  EXPECT_FALSE(common.exist("root/menu/play"));
}

TEST_F(SkinTest, TheCreateOptionMakesMissingTextsInTheDocument) {
  auto skin = make();
  set_create_option(true);
  // A made attribute starts with its own name as its text, while a made element starts empty. Both
  // exist in the document from then on, so later reads find them.
  EXPECT_EQ(skin->text("root/menu/quit/@label"), L"label");
  EXPECT_TRUE(skin->exist("root/menu/quit/@label"));
  EXPECT_EQ(skin->text("root/menu/quit"), L"");
  EXPECT_TRUE(skin->exist("root/menu/quit"));
  // A path that cannot be made still answers itself.
  EXPECT_EQ(skin->text("root//x"), L"root//x");
  set_create_option(false);
  // A path not asked for before is needed here: root/menu/quit/@label was made while the option
  // was on and would still be found.
  EXPECT_EQ(skin->text("root/menu/back/@label"), L"root/menu/back/@label");
}

TEST_F(SkinTest, WritingAndSavingTheDocument) {
  // Works on a copy because save() rewrites the file the skin was loaded from.
  const std::string file = copy_of("lang_ru.xml");
  auto skin = make(file);
  skin->set_value("root/app/@title", L"\x0424\x0435\x0440\x043C\x0430");
  skin->set_value("root/menu/play", L"Go");
  skin->set_value("root/menu/quit", L"\x0412\x044B\x0445\x043E\x0434");
  skin->set_value("root/new/@label", L"");
  // An empty path, or an @ with no name after it, names nothing to write to, and the call is
  // ignored. Removing an absent element is ignored too. The byte comparison after saving would
  // show any trace they left.
  skin->set_value("", L"nothing");
  skin->set_value("root/menu/@", L"nothing");
  skin->remove_value("root/menu/loop");
  skin->remove_value("root/menu/gone");
  // Set and removed again, so the saved file must not hold it.
  skin->set_value("root/app/@extra", L"x");
  skin->remove_attribute("root/app", "extra");
  EXPECT_EQ(skin->text("root/menu/play"), L"Go");

  // While loaded, nobody else may change the file.
  HANDLE writer = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  // The writer shares everything, so the refusal can only come from the hold the skin keeps on the
  // file.
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // This reader shares reading only, which would fail if the skin's own handle had write access.
  // The skin therefore holds the file open for reading and lets others read.
  HANDLE reader = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);

  // Saving has to let go of the skin's own hold first, since that hold shuts out every writer, and
  // take it again afterwards.
  skin->save();
  EXPECT_EQ(xml_test::read_bytes(file), xml_test::read_bytes(xml_test::fixture("lang_ru_saved.xml")));
  // Held again after saving.
  EXPECT_EQ(CreateFileA(file.c_str(), GENERIC_WRITE, 7, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);

  // A text the ANSI code page cannot hold loses what it cannot hold; the attribute moves last.
  skin->set_value("root/app/@note", L"a\x4E2D" L"b");
  // The text is converted when it is set, not when it is saved, so the lost character reads back
  // as a question mark at once.
  EXPECT_EQ(skin->text("root/app/@note"), L"a?b");
  // From here save() writes nothing: the changed note stays in memory and the file keeps its
  // earlier bytes.
  skin->set_read_only();
  skin->save();
  EXPECT_EQ(xml_test::read_bytes(file), xml_test::read_bytes(xml_test::fixture("lang_ru_saved.xml")));

  skin.reset();
  // Sharing nothing, this open succeeds only if no other handle is left, so destroying the skin
  // must have closed its own.
  writer = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
}

TEST_F(SkinTest, ResourcesByIdAreTheLoadedOnesOnly) {
  auto skin = make();
  auto image = std::make_shared<Loom::MemoryImage>(nullptr);
  shelf_.add_image("image.logo", image);
  auto font = std::make_shared<test_support::NamedFont>();
  shelf_.add_font("font.big", font);
  EXPECT_EQ(skin->image("image.logo"), image);
  EXPECT_EQ(skin->font("font.big"), font);
  // The find functions answer null for an unknown id, while image() and font() throw with the id
  // in the message.
  EXPECT_EQ(skin->find_image("image.none"), nullptr);
  EXPECT_EQ(skin->find_font("font.none"), nullptr);

  EXPECT_EQ(thrown_text([&] { skin->image("image.none"); }), "Image resource not found: image.none");
  EXPECT_STREQ(quern::last_throw_site.file, "src/quern/loom/gui/Skin");
  EXPECT_STREQ(quern::last_throw_site.function, "quern::loom::Skin::image");
  EXPECT_EQ(thrown_text([&] { skin->font("font.none"); }), "Font resource not found: font.none");
  EXPECT_STREQ(quern::last_throw_site.function, "quern::loom::Skin::font");
}

// The process-wide settings, saved and put back around each test.
class SkinsTest : public SkinTest {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    // The order matters: TearDown puts the values back by their position in this list, so a
    // setting added here needs its setter there under the same index.
    saved_ = {ql::skin_file(), ql::common_skin_file(), ql::language_id(), ql::language_file(),
              ql::resources_file(), ql::language_resources_file(), ql::data_folder()};
  }
  // The settings are put back before the base class deletes the skins and clears the selecter.
  void TearDown() override {
    ql::set_skin_file(saved_[0].c_str());
    ql::set_common_skin_file(saved_[1].c_str());
    ql::set_language_id(saved_[2].c_str());
    ql::set_language_file(saved_[3].c_str());
    ql::set_resources_file(saved_[4]);
    ql::set_language_resources_file(saved_[5]);
    ql::set_data_folder(saved_[6]);
    SkinTest::TearDown();
  }
  std::string manifest(const std::string& name, const std::string& body) {
    return xml_test::write_bytes(folder_ / name, "<ResourceManifest>\n" + body + "</ResourceManifest>\n");
  }
  // Tells only that a manifest naming the id was read; the image itself may not be loaded.
  bool declared(const std::string& id) const { return shelf_.GetImages().count(id) != 0; }

  std::vector<std::string> saved_;
};

TEST_F(SkinsTest, SettingsDefaultsAndTheDataFolderSlash) {
  EXPECT_EQ(ql::resources_file(), "properties/resources.xml");
  EXPECT_EQ(ql::data_folder(), "data/");
  EXPECT_EQ(ql::language_resources_file(), "");
  ql::set_data_folder("res\\");
  // Backslashes become slashes and one slash is added at the end if there is none. An empty folder
  // stays empty, because a lone slash would turn relative paths into absolute ones.
  EXPECT_EQ(ql::data_folder(), "res/");
  ql::set_data_folder("res");
  EXPECT_EQ(ql::data_folder(), "res/");
  ql::set_data_folder("res/");
  EXPECT_EQ(ql::data_folder(), "res/");
  ql::set_data_folder("");
  EXPECT_EQ(ql::data_folder(), "");
  // A null name is accepted and stored as an empty one.
  ql::set_skin_file(nullptr);
  EXPECT_EQ(ql::skin_file(), "");

  // The address stays the same when the size changes, so code that keeps the pointer sees the new
  // size without asking again.
  const Dimensions2<int>* size = ql::screen_size();
  ql::set_screen_size(800, 600);
  EXPECT_EQ(*size, Dimensions2<int>(800, 600));
  EXPECT_EQ(ql::screen_size(), size);
}

TEST_F(SkinsTest, TheLanguageSkinAddsItsManifestsInOrder) {
  const std::string images = "<Resources id=\"g\">\n<Image id=\"";
  // The language manifest is looked for beside this one, with the id put before the extension:
  // resource.xml with "ru" gives resource_ru.xml. The file named.xml is written now but read only
  // once it is set by name.
  ql::set_resources_file(manifest("resource.xml", images + "common\" path=\"a.png\"/>\n</Resources>\n"));
  manifest("resource_ru.xml", images + "russian\" path=\"b.png\"/>\n</Resources>\n");
  manifest("named.xml", images + "named\" path=\"c.png\"/>\n</Resources>\n");
  ql::set_language_id("ru");
  ql::create_skin(&shelf_);
  EXPECT_TRUE(declared("common"));
  EXPECT_TRUE(declared("russian"));
  // Declared, not loaded: a lookup loads nothing, unless the skins load on demand.
  EXPECT_EQ(ql::skin().find_image("common"), nullptr);
  EXPECT_EQ(thrown_text([] { ql::skin().image("russian"); }), "Image resource not found: russian");
  EXPECT_EQ(shelf_.image_loads, 0);
  ql::set_skins_load_on_demand(true);
  // The first lookup on demand loads the image, raising the count to 1. After the switch goes off
  // the image is still found, because it is loaded by now, and the count stays at 1.
  EXPECT_NE(ql::skin().find_image("common"), nullptr);
  EXPECT_EQ(shelf_.image_loads, 1);
  ql::set_skins_load_on_demand(false);
  EXPECT_NE(ql::skin().find_image("common"), nullptr);
  EXPECT_EQ(shelf_.image_loads, 1);
  EXPECT_EQ(ql::skin().language_id(), "ru");

  // The common skin adds none.
  ql::set_language_id("de");
  // The shelf still holds just common and russian, so the count of 2 shows that this skin read no
  // manifest.
  ql::create_common_skin(&shelf_);
  EXPECT_TRUE(ql::common_skin().is_common());
  EXPECT_EQ(shelf_.GetImages().size(), 2u);

  // A named language manifest replaces the derived one.
  ql::set_language_resources_file(folder_ / "named.xml");
  ql::create_skin(&shelf_);
  EXPECT_TRUE(declared("named"));
}

TEST_F(SkinsTest, ALanguageManifestWithoutAnExtensionTakesTheIdAtItsEnd) {
  const std::string images = "<Resources id=\"g\">\n<Image id=\"";
  // The dot in the folder's name is no extension.
  ASSERT_TRUE(CreateDirectoryA((folder_ / "conf.d").c_str(), nullptr));
  // With no extension to put it before, "_en" goes at the end: conf.d/res gives conf.d/res_en.
  // Splitting at the dot of conf.d instead would spoil the folder's name.
  manifest("conf.d/res_en", images + "bare\" path=\"a.png\"/>\n</Resources>\n");
  ql::set_resources_file(folder_ / "conf.d/res");
  ql::set_language_id("en");
  ql::create_skin(&shelf_);
  EXPECT_TRUE(declared("bare"));
}

TEST_F(SkinsTest, CreatingReplacingAndDeletingTheSkins) {
  EXPECT_THROW(ql::skin(), std::runtime_error);
  EXPECT_THROW(ql::common_skin(), std::runtime_error);
  ql::set_skin_file((xml_test::fixture("skin_ru.xml")).c_str());
  ql::set_language_file(copy_of("lang_ru.xml").c_str());
  ql::set_common_skin_file("");
  ql::set_language_id("ru");
  ql::create_skin(&shelf_);
  ql::Skin* first = &ql::skin();
  EXPECT_EQ(first->text("root/menu/play"), L"\x0418\x0433\x0440\x0430\x0442\x044C");
  EXPECT_EQ(first->value("/root", "version", ""), "3");
  EXPECT_FALSE(first->is_common());

  manifest("groups.xml", "<Resources id=\"empty\">\n</Resources>\n");
  ql::set_resources_file(folder_ / "groups.xml");
  ql::create_skin(&shelf_, "empty");
  // The earlier skin is destroyed by now, so first may be compared as an address but no longer
  // followed.
  EXPECT_NE(&ql::skin(), first);
  EXPECT_TRUE(shelf_.IsGroupLoaded("empty"));
  // The text file is held by the new skin alone now.
  ql::delete_skin();
  EXPECT_THROW(ql::skin(), std::runtime_error);
  // Deleting twice is allowed; the second call finds no skin and does nothing.
  ql::delete_skin();

  ql::create_common_skin(&shelf_);
  // The language file is still set, yet the common skin does not read it, so the path comes back
  // as its own text.
  EXPECT_EQ(ql::common_skin().text("root/app/@title"), L"root/app/@title");
  ql::delete_common_skin();
  EXPECT_THROW(ql::common_skin(), std::runtime_error);
}

TEST_F(SkinsTest, AGroupThatCannotLoadThrowsTheManagersError) {
  manifest("groups.xml", "<Resources id=\"broken\">\n<Image id=\"x\" path=\"missing.png\"/>\n</Resources>\n");
  ql::set_resources_file(folder_ / "groups.xml");
  ql::set_language_id("ru");
  // No group is named here, so the broken one is only declared and creating the skin succeeds. The
  // failure comes later, from load_resources.
  ql::create_skin(&shelf_);
  std::string text;
  const std::string logged =
      quern_test::main_log_text_of([&] { text = thrown_text([] { ql::skin().load_resources("broken"); }); });
  EXPECT_EQ(text, "Failed to load image: missing.png");
  // One line of the main log holding the manager's error, before the report of the throw.
  EXPECT_EQ(logged.substr(0, logged.find('\n') + 1), "[] error: " + text + "\n") << logged;
  // The thrown text is the manager's own error, which also stays readable on the manager
  // afterwards.
  EXPECT_EQ(shelf_.GetErrorText(), text);
  EXPECT_STREQ(quern::last_throw_site.function, "quern::loom::Skin::load_resources");
  // The lock is let go when throwing: another thread gets through.
  std::string again;
  // A second thread is needed because a lock that its owner may take again would let this one
  // through even if still held. Were it held, join() would never return.
  std::thread other([&] { again = thrown_text([] { ql::skin().load_resources("broken"); }); });
  other.join();
  EXPECT_EQ(again, text);
}

}  // namespace
