// Dialog registry, message boxes, the error log, report texts, debug keys, screenshots, the
// video-memory report and the screen-saver filter of the application object.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app_fixture.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/font.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "framework/media/sys_font.h"
#include "framework/shell/app_image_files.h"
#include "framework/shell/dialog.h"
#include "framework/shell/widget_manager.h"
#include "platform/clock.h"
#include "q/file.h"
#include "quern/quern_test_support.h"
#include "support/recording_image.h"
#include "support/scratch_folder.h"
#include "widget_fixture.h"
#include "win32/time.h"
#include "win32/window.h"

namespace app_test {
namespace {

// Clears the widget manager factory so that an application built in the test gets the real
// Loom::WidgetManager, which the tests demand with a dynamic_cast. The order matters: the override
// comes after AppTest::SetUp, to have the last word on the factory, and before the test body
// constructs its TestApp.
class DialogRegistryTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    Loom::GetAppServiceFactories().widgetManager = nullptr;
  }
};

// A memory image whose every pixel reads as one colour.
class FlatImage : public Loom::Image {
public:
  // Sets the size alone and stores no pixels, as each read is computed in do_get_pixel.
  FlatImage(int w, int h) {
    mWidth = w;
    mHeight = h;
  }
  // Red carries x and green carries y, so a test can tell from a written picture which source
  // pixel was sampled: a red of 1 and a green of 0 mean the pixel at 1,0.
  Loom::Color do_get_pixel(int x, int y) override { return Loom::Color(x, y, 7, 255); }
};

// One call of a replaced picture writer. The picture is held by value because the writer gets it
// by reference and the test looks at it after the call has returned.
struct WrittenPicture {
  std::string path;
  Loom::PixelPicture picture;
  int quality;
};

// The list lives in a function-local static, so the capture-free writer lambda can reach it and it
// outlasts a single test. ImageFilesGuard empties it on construction for that reason.
std::vector<WrittenPicture>& Written() {
  static std::vector<WrittenPicture> written;
  return written;
}

// Swaps the PNG and JPEG writers for a recorder while it is in scope and sets them back to null on
// leaving. Tests that declare it before the application keep the recorder in place until the
// application is gone. Tests that want real encoded files go without it.
class ImageFilesGuard {
public:
  ImageFilesGuard() {
    Written().clear();
    auto record = [](const std::string& path, const Loom::PixelPicture& p, int quality) {
      Written().push_back({path, p, quality});
      // A small real file is left at the path, so that a look into the folder finds the name
      // taken, as it would after a real write. The screenshot test takes two pictures in a row and
      // expects different numbers.
      std::ofstream(path) << "picture";
      return true;
    };
    Loom::SetPngWriter(record);
    Loom::SetJpegWriter(record);
  }
  ~ImageFilesGuard() {
    Loom::SetPngWriter(nullptr);
    Loom::SetJpegWriter(nullptr);
  }
};

// A registered image that answers with a prepared memory report, so a test picks the sizes and
// formats itself. While image is left empty, GetReportImage returns null, which stands for an
// image without readable pixels.
class FakeRegisteredImage : public Loom::RegisteredImage {
public:
  explicit FakeRegisteredImage(MemoryReport r) : report(std::move(r)) {}
  void Rebuild() override {}
  void FreeNativeAlphaData() override {}
  void FreeAllCaches() override {}
  MemoryReport GetMemoryReport() override { return report; }
  Loom::Image* GetReportImage() override { return image.get(); }
  MemoryReport report;
  std::shared_ptr<Loom::Image> image;
};

TEST_F(DialogRegistryTest, DialogsAreCentredRegisteredByIdAndReplaced) {
  TestApp app;
  app.mWidth = 800;
  app.mHeight = 600;
  auto* manager = dynamic_cast<Loom::WidgetManager*>(app.GetWidgetManager());
  ASSERT_NE(manager, nullptr);

  Loom::Dialog* first = app.OpenDialog(5, true, L"Header", L"Lines", L"", Loom::Dialog::kYesNo);
  // Centred across the screen: (800 - 400) / 2 = 200.
  EXPECT_EQ(first->mX, 200);
  EXPECT_EQ(first->mY, 120);
  EXPECT_EQ(first->mWidth, 400);
  EXPECT_EQ(app.FindDialog(5), first);
  EXPECT_EQ(manager->GetModalWidget(), first);
  EXPECT_EQ(app.CountDialogs(), 1);

  // The same id again: the earlier dialog leaves the manager and is deleted later.
  Loom::Dialog* second = app.OpenDialog(5, false, L"Other", L"", L"", Loom::Dialog::kOkCancel);
  EXPECT_EQ(app.FindDialog(5), second);
  EXPECT_EQ(app.CountDialogs(), 1);
  EXPECT_FALSE(manager->HasWidget(first));
  // The second dialog is not modal, so the manager must not go on naming the first one as its
  // modal widget.
  EXPECT_NE(manager->GetModalWidget(), first);
  // The first dialog is freed here, so its pointer may be used up to this line but not after it.
  app.ProcessSafeDeleteList();

  EXPECT_FALSE(app.CloseDialog(77));
  EXPECT_TRUE(app.CloseDialogObject(second));
  EXPECT_EQ(app.CountDialogs(), 0);
  // The closed dialog has left the registry and the manager, but its pointer is still good until
  // the delete list is processed below.
  EXPECT_FALSE(manager->HasWidget(second));
  app.ProcessSafeDeleteList();
}

TEST_F(AppTest, MessageBoxesAreOwnedByTheWindowAndGoToTheErrorLogInScreenSaverMode) {
  test_support::ScratchFolder folder;
  TestApp app;
  app.SetUpApp();  // makes the start folder current
  test_support::CurrentFolder here(folder.path());
  platform::clear_message_box_log();
  // The answer is queued before the box is asked for, since no user is there to press a button;
  // ShowMessageBox must hand this same value back.
  platform::push_message_box_answer(IDNO);
  EXPECT_EQ(app.ShowMessageBox("Quit?", "Fern Hollow", MB_YESNO), IDNO);
  app.ShowFatalErrorW(L"Broken");
  auto boxes = platform::message_box_log();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].request.owner, app.GetMainWindow());
  EXPECT_EQ(boxes[1].request.caption, "FATAL ERROR");
  EXPECT_EQ(boxes[1].request.type, MB_OK | MB_ICONERROR);
  EXPECT_TRUE(boxes[1].request.wide);

  app.mScreenSaverMode = true;
  platform::clear_message_box_log();
  // The set-up's folder is the process's: an earlier test may have written the log there.
  const std::string path = quern_test::linux_path(quern::output_path("ScrError.txt"));
  std::filesystem::remove(path);
  // In screen-saver mode no box opens and no answer is queued: the call returns 1 whatever buttons
  // were asked for, and the text goes to the log instead.
  EXPECT_EQ(app.ShowMessageBox("first", "c", MB_YESNO), 1);
  EXPECT_EQ(app.ShowMessageBoxW(L"second", L"c", 0), 1);
  app.ShowFatalError("third");
  EXPECT_TRUE(platform::message_box_log().empty());
  // With the run's other logs, in the folder the set-up named.
  const std::string log = test_support::ReadWholeFile(path);
  // regex_match has to cover the whole file, so this proves exactly three lines, each with a text,
  // a time, a number and a line end. It would accept the texts in any order, which is why the next
  // check pins the first one.
  EXPECT_TRUE(std::regex_match(log, std::regex("(?:(first|second|third) \\d\\d:\\d\\d:\\d\\d \\d+\\r\\n){3}"))) << log;
  EXPECT_EQ(log.find("first"), 0u);
  app.mScreenSaverMode = false;
  app.Shutdown();
}

TEST_F(AppTest, TheErrorLogStartsAfreshOncePerProcess) {
  // The first opening in the process has happened in the test above or happens here.
  test_support::ScratchFolder folder;
  test_support::CurrentFolder here(folder.path());
  TestApp app;
  const std::string path = quern_test::linux_path(quern::output_path("ScrError.txt"));
  // The old line tells whether the log was emptied. The first opening in the process drops it, and
  // a later one appends after it.
  std::ofstream(path) << "old\r\n";
  app.AppendErrorLog("a");
  app.AppendErrorLog("b");
  const std::string log = test_support::ReadWholeFile(path);
  // Both outcomes for the old line are accepted, because they depend on whether another test
  // opened the log earlier in this process. In either case b must follow a, so the second append
  // may not start the file again.
  EXPECT_TRUE(std::regex_match(log, std::regex("(old\\r\\n)?a \\S+ \\d+\\r\\nb \\S+ \\d+\\r\\n"))) << log;
}

TEST_F(AppTest, DebugKeysTable) {
  TestApp app;
  // HandleDebugKey takes the modifier state from this table and not from its argument, so the test
  // holds Shift or Control down by setting entries directly.
  bool* keys = app.widgets().GetKeyTable();
  keys[VK_SHIFT] = true;
  EXPECT_FALSE(app.HandleDebugKey(VK_F3));
  EXPECT_TRUE(app.mDebugOverlay);
  EXPECT_EQ(app.mOverlayMode, 1);
  // With the overlay already on, Shift+F3 switches the mode from 1 back to 0 and leaves the
  // overlay showing. Only the plain F3 below turns it off.
  app.HandleDebugKey(VK_F3);
  EXPECT_TRUE(app.mDebugOverlay);
  EXPECT_EQ(app.mOverlayMode, 0);
  keys[VK_SHIFT] = false;
  app.HandleDebugKey(VK_F3);
  EXPECT_FALSE(app.mDebugOverlay);

  EXPECT_FALSE(app.HandleDebugKey(VK_F5));
  EXPECT_TRUE(app.mWireframe);
  EXPECT_FALSE(app.HandleDebugKey(VK_F6));
  EXPECT_TRUE(app.mShowOutlines);
  keys[VK_CONTROL] = true;
  // Control+F10 toggles between quarter speed and full speed, and it reports the key as handled,
  // unlike the F3, F5 and F6 presses above.
  EXPECT_TRUE(app.HandleDebugKey(VK_F10));
  EXPECT_EQ(app.mUpdateMultiplier, 0.25);
  app.HandleDebugKey(VK_F10);
  EXPECT_EQ(app.mUpdateMultiplier, 1.0);
  keys[VK_CONTROL] = false;
  EXPECT_FALSE(app.HandleDebugKey('A'));
}

TEST_F(AppTest, TwoSingleStepsAdvanceExactlyTwoUpdatesThenHold) {
  TestApp app;
  app.SetUpApp();
  bool updated = false;
  RunUntil(app, platform::clock::now_ms() + 100);
  app.HandleDebugKey(VK_F10);
  // Read after the first F10 and before any step, so the count includes neither of the two single
  // updates. Each press then gets 20 calls of UpdateAppStep, and of those 40 calls just two may
  // advance the count.
  const int before = app.mUpdateCount;
  for (int i = 0; i < 20; ++i) app.UpdateAppStep(&updated);
  app.HandleDebugKey(VK_F10);
  for (int i = 0; i < 20; ++i) app.UpdateAppStep(&updated);
  EXPECT_EQ(app.mUpdateCount, before + 2);
  app.widgets().GetKeyTable()[VK_SHIFT] = true;
  // With Shift held, F10 leaves the stepping mode instead of granting one more update.
  app.HandleDebugKey(VK_F10);
  EXPECT_EQ(app.mStepMode, 0);
  app.Shutdown();
}

TEST_F(AppTest, TheStatisticsOverlayIsDrawnIntoTheBottomRightCorner) {
  // Records each string with its position instead of drawing it. The fixed height of 20 and ascent
  // of 15 make the overlay's layout computable in the checks below.
  struct OverlayFont : Loom::Font {
    OverlayFont() {
      mHeight = 20;
      mAscent = 15;
    }
    void DrawString(Loom::Graphics*, int x, int y, const std::wstring& text, const Loom::Color&,
                    const Loom::Rect&) override {
      // The text is narrowed character by character, which is enough for the plain ASCII lines of
      // the overlay.
      drawn.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::string(text.begin(), text.end()));
    }
    Loom::Font* Clone() override { return new OverlayFont(*this); }
    std::vector<std::string> drawn;
  };
  auto font = std::make_shared<OverlayFont>();
  TestApp app;
  app.SetUpApp();
  app.mDebugOverlay = true;
  app.mDebugFont = font;
  auto& screen = RecordingDirect3D::screen();
  screen.log.clear();
  app.DrawDirtyStuff();
  // 150 by 8 lines of 20 + 32, 10 pixels in from the logical screen's corner.
  const std::string blit = "Blit ? " + std::to_string(app.mWidth - 160) + "," + std::to_string(app.mHeight - 202);
  bool found = false;
  // Just the start of the log line is compared, so whatever follows the position in the blit's
  // entry is left open.
  for (const std::string& line : screen.log) found = found || line.rfind(blit, 0) == 0;
  EXPECT_TRUE(found) << blit;
  ASSERT_EQ(font->drawn.size(), 9u);
  // The first baseline is the ascent, 15. The second is at 39, and from there the lines are 20
  // apart: the seventh at 39 + 5 * 20 = 139 and the ninth at 39 + 7 * 20 = 179.
  EXPECT_EQ(font->drawn[0], "2,15 FPS: 0");
  EXPECT_EQ(font->drawn[1], "2,39 Triangles: 0");
  EXPECT_EQ(font->drawn[6], "2,139 snds: 0/ 512");
  EXPECT_EQ(font->drawn[8].rfind("2,179 mem free (MB): ", 0), 0u);
  // Within the second the picture is kept as it is.
  platform::clock::advance_ms(500);
  app.DrawDirtyStuff();
  EXPECT_EQ(font->drawn.size(), 9u);
  // Without one, the debug font is the system font Tahoma 8.
  app.mDebugFont.reset();
  app.DrawDebugOverlay();
  auto* debugFont = dynamic_cast<Loom::SysFont*>(app.mDebugFont.get());
  ASSERT_NE(debugFont, nullptr);
  LOGFONTA logical{};
  GetObjectA(debugFont->mHFont, sizeof(logical), &logical);
  EXPECT_STREQ(logical.lfFaceName, "Tahoma");
  // A negative lfHeight asks for a character height rather than a cell height. 8 * 96 / 72 is
  // 10.67, which MulDiv rounds to 11.
  EXPECT_EQ(logical.lfHeight, -11);  // MulDiv(8, 96, 72)
  app.Shutdown();
}

// The overlay's own font (made on its first drawing) holds its glyphs in memory images, which
// leave the application's image registry as the font goes: the application must let the font go
// while the registry is still there (a sanitized build reports the use after free otherwise).
TEST_F(AppTest, TheOverlaysFontGoesWhileTheImageRegistryIsStillThere) {
  // Held by pointer so that the application can be destroyed inside the test, before the font is
  // checked.
  auto app = std::make_unique<TestApp>();
  app->SetUpApp();
  app->mDebugOverlay = true;
  app->DrawDirtyStuff();
  ASSERT_NE(dynamic_cast<Loom::SysFont*>(app->mDebugFont.get()), nullptr);
  // A weak pointer does not keep the font alive, so it expires only if the application's side has
  // released every owning reference.
  std::weak_ptr<Loom::Font> font = app->mDebugFont;
  app->Shutdown();
  app.reset();
  EXPECT_TRUE(font.expired());
}

TEST_F(AppTest, ScreenshotsTakeTheNextFreeNumber) {
  test_support::ScratchFolder folder;
  ImageFilesGuard files;
  TestApp app;
  app.mWidth = 4;
  app.mHeight = 3;
  app.mDataFolder = folder.path() + "/";
  std::filesystem::create_directories(folder / "_screenshots");
  // Only image3.png and image12.png have the full pattern: imagex.png has no number, other.png has
  // another name and image20.jpg another extension. The next number is one past the highest, 13,
  // and not the first gap, which would be 1.
  for (const char* name : {"image3.png", "image12.png", "imagex.png", "other.png", "image20.jpg"})
    std::ofstream(folder / ("_screenshots/" + std::string(name))) << "x";
  // The F11 key and the direct call must each write one picture.
  app.HandleDebugKey(VK_F11);
  app.TakeScreenshot();
  ASSERT_EQ(Written().size(), 2u);
  EXPECT_EQ(Written()[0].path, folder.path() + "/_screenshots/image13.png");
  EXPECT_EQ(Written()[1].path, folder.path() + "/_screenshots/image14.png");
  EXPECT_EQ(Written()[0].picture.width, 4);
  // Nothing drawn: the capture stays transparent black.
  EXPECT_EQ(Written()[0].picture.pixels[2 * 4 + 3], 0u);
}

// Draws its rectangle in its own colour.
class ColouredWidget : public Loom::Widget {
public:
  ColouredWidget(int x, int y, int w, int h, Loom::Color colour) : colour(colour) { Resize(x, y, w, h); }
  // Fills from 0,0 because the graphics passed in has its origin at the widget's own corner: the
  // widget placed at 2,1 shows up there in the captured picture.
  void Draw(Loom::Graphics* g) override {
    g->SetColor(colour);
    g->FillRect(0, 0, mWidth, mHeight);
  }
  Loom::Color colour;
};

TEST_F(DialogRegistryTest, ScreenshotsCaptureTheDrawnWidgetsThroughTheImageCodecs) {
  test_support::ScratchFolder folder;
  TestApp app;
  app.mWidth = 8;
  app.mHeight = 6;
  app.mDataFolder = folder.path() + "/";
  auto* manager = dynamic_cast<Loom::WidgetManager*>(app.GetWidgetManager());
  ASSERT_NE(manager, nullptr);
  ColouredWidget back(0, 0, 8, 6, Loom::Color(10, 20, 30, 255));
  ColouredWidget front(2, 1, 3, 2, Loom::Color(200, 100, 50, 255));
  // Widgets are drawn in the order they are added, so the front one has to come second to cover
  // the back one.
  manager->AddWidget(&back);
  manager->AddWidget(&front);
  app.TakeScreenshot();
  // The widgets are locals of the test and the manager holds pointers to them, so they are taken
  // out before they go out of scope.
  manager->RemoveWidget(&front);
  manager->RemoveWidget(&back);
  std::unique_ptr<ImageCodecs::Image> shot(ImageCodecs::ReadPNG(folder / "_screenshots/image1.png"));
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->GetWidth(), 8);
  ASSERT_EQ(shot->GetHeight(), 6);
  const uint32_t* bits = shot->GetBits();
  // The pixels are 32-bit values with alpha on top, then red, green and blue: 10, 20, 30 becomes
  // 0A, 14, 1E. The pixel at x,y has the index y * 8 + x.
  EXPECT_EQ(bits[0], 0xFF0A141Eu);
  // The front widget covers x 2 to 4 and y 1 to 2, so this is its first pixel and the next check
  // its last.
  EXPECT_EQ(bits[1 * 8 + 2], 0xFFC86432u);  // the front widget's corners
  EXPECT_EQ(bits[2 * 8 + 4], 0xFFC86432u);
  EXPECT_EQ(bits[3 * 8 + 4], 0xFF0A141Eu);  // just below it
  EXPECT_EQ(bits[1 * 8 + 5], 0xFF0A141Eu);  // just right of it
}

TEST_F(AppTest, ThumbnailsAreWrittenByTheImageCodecs) {
  test_support::ScratchFolder folder;
  // The JPEG writer behind the image dump's thumbnails.
  Loom::PixelPicture grey{8, 8, std::vector<uint32_t>(64, 0xFF808080u)};
  ASSERT_TRUE(Loom::WriteJpeg(folder / "thumb.jpg", grey, 80));
  std::unique_ptr<ImageCodecs::Image> thumb(ImageCodecs::ReadJPEG(folder / "thumb.jpg"));
  ASSERT_TRUE(thumb);
  // JPEG loses some precision even on a flat grey, hence the tolerance of 2 around the value
  // written.
  EXPECT_NEAR(static_cast<int>(thumb->GetBits()[9] & 0xFF), 0x80, 2);
}

TEST_F(AppTest, VideoStatsAndTheImageDumpListEveryRegisteredImage) {
  test_support::ScratchFolder folder;
  ImageFilesGuard files;
  TestApp app;
  app.mDataFolder = folder.path() + "/";
  // The two reports differ in kind: the first has pixels and a plain texture, the second has a
  // packed texture alone, so the totals show which sizes go into which line.
  Loom::RegisteredImage::MemoryReport big;
  big.width = 128;
  big.height = 64;
  big.hasBits = true;
  big.hasTexture = true;
  big.textureFormat = 1;
  big.textureBytes = 32768;
  big.path = "images\\barn";
  Loom::RegisteredImage::MemoryReport packed;
  packed.width = 2;
  packed.height = 2;
  packed.hasTexture = true;
  packed.textureFormat = 4;
  packed.textureBytes = 4096;
  packed.packed = true;
  packed.packedBytes = 2048;
  FakeRegisteredImage a(big);
  FakeRegisteredImage b(packed);
  a.image = std::make_shared<FlatImage>(128, 64);
  app.AddMemoryImage(&a);
  app.AddMemoryImage(&b);

  platform::clear_message_box_log();
  app.ShowVideoStats();
  auto boxes = platform::message_box_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].request.caption, "Video Stats");
  // Texture memory is 32,768 + 4,096 bytes, or 36 KB. The packed image counts in its format's line
  // with its 2,048 packed bytes, so R5G6B5 shows 2 KB, although the image dump below lists its
  // texture as 4,096.
  EXPECT_EQ(boxes[0].request.text,
            "3D-Mode is On (3D is Recommended on this system)\r\nVSyncUpdates is Off\r\n\r\nNum Images: 0\r\n"
            "Num Sounds: 0\r\nTexture Memory: 36 KB\r\nUsage memmory:\nA8R8G8B8: 1 - 32 KB\r\nA4R4G4B4: 0 - 0 KB\r\n"
            "R5G6B5: 1 - 2 KB\r\nPalette8: 0 - 0 KB\r\nTexture Packed Memory: 2 KB\r\nTexture UnPacked Memory: 32 KB\r\n");

  app.WriteProgramReport();
  const std::string html = test_support::ReadWholeFile(folder / "_dump/imagelist.html");
  EXPECT_EQ(html.find("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>"), 0u);
  // The total adds the barn's 65,536 bytes to both sizes of the packed image: 65,536 + 4,096 +
  // 2,048 = 71,680.
  EXPECT_NE(html.find("Total Image Allocation: 71,680 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>"),
            std::string::npos);
  // Largest first: the barn (32,768 bits + 32,768 texture) is image 0.
  EXPECT_NE(html.find("<TR><TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>"
                      "<TD ALIGN=RIGHT>128 x 64<BR>65,536 bytes</TD><TD>mBits<BR>32,768</TD><TD>&nbsp;</TD>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<TD>images\\barn</TD></TR>"), std::string::npos);
  EXPECT_NE(html.find("<TD>Texture<BR>R5G6B5<BR>4,096</TD>"), std::string::npos);
  EXPECT_NE(html.find("<TD>Totals</TD>"), std::string::npos);
  const std::string end = "</TABLE></CENTER></BODY></HTML>";
  EXPECT_EQ(html.substr(html.size() - end.size()), end);
  // The barn's thumbnail and picture; the packed image has no pixels to write.
  ASSERT_EQ(Written().size(), 2u);
  EXPECT_EQ(Written()[0].path, folder.path() + "/_dump\\thumb0000.jpg");
  EXPECT_EQ(Written()[0].quality, 80);
  EXPECT_EQ(Written()[0].picture.pixels[0], Loom::Color(1, 0, 7, 255).ToInt());  // x = int(0.5 * 128 / 64) = 1
  EXPECT_EQ(Written()[1].path, folder.path() + "/_dump\\img0000.png");
  // The application holds pointers to these two locals, which are destroyed before it, so they
  // must be unregistered first.
  app.RemoveMemoryImage(&a);
  app.RemoveMemoryImage(&b);
}

TEST_F(AppTest, TheImageDumpReportsWhatAMemoryImageHolds) {
  test_support::ScratchFolder folder;
  ImageFilesGuard files;
  TestApp app;
  app.mDataFolder = folder.path() + "/";
  Loom::MemoryImage image(&app);
  // The alpha values are chosen to set both flags: a fully transparent pixel and a
  // half-transparent one stand among the opaque ones.
  const uint32_t pixels[8] = {0xFF102030u, 0x00000000u, 0x80FFFFFFu, 0xFF000000u,
                              0xFF102030u, 0xFF102030u, 0xFF102030u, 0xFF405060u};
  image.SetBits(pixels, 4, 2, true);
  image.mPath = "images\\pig";
  image.SetVolatile(true);
  // Asked for before the report is written, so that there is run-length alpha data for it to list.
  ASSERT_NE(image.GetRLAlphaData(), nullptr);

  app.WriteProgramReport();
  const std::string html = test_support::ReadWholeFile(folder / "_dump/imagelist.html");
  // 32 bytes of pixels and 8 of run-length alpha.
  EXPECT_NE(html.find("<TD ALIGN=RIGHT>4 x 2<BR>40 bytes</TD><TD>mBits<BR>32</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>"
                      "<TD>&nbsp;</TD><TD>Volatile</TD><TD>&nbsp;</TD><TD>HasAlpha</TD><TD>HasTrans</TD>"
                      "<TD>&nbsp;</TD><TD>RLAlpha<BR>8</TD><TD>&nbsp;</TD><TD>images\\pig</TD></TR>"),
            std::string::npos)
      << html;
  // Its thumbnail and its picture, read from its pixels.
  ASSERT_EQ(Written().size(), 2u);
  EXPECT_EQ(Written()[1].path, folder.path() + "/_dump\\img0000.png");
  EXPECT_EQ(Written()[1].picture.pixels, std::vector<uint32_t>(pixels, pixels + 8));
  // The thumbnail's last pixel samples the image's last: int(63.5 * 4 / 64) = 3 across and
  // int(63.5 * 2 / 64) = 1 down, which is pixel 1 * 4 + 3 = 7.
  EXPECT_EQ(Written()[0].picture.pixels[63 * 64 + 63], 0xFF405060u);
}

TEST_F(AppTest, TheScreenSaverEndsOnTheFourthMoveOrAKey) {
  TestApp app;
  app.mScreenSaverMode = true;
  app.SetUpApp();
  HWND window = app.GetMainWindow();
  LRESULT result = -1;
  EXPECT_TRUE(app.ScreenSaverFilter(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0, &result));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(app.ScreenSaverFilter(window, WM_PAINT, 0, 0, &result));
  for (int i = 1; i <= 3; ++i) {
    // The cursor itself is moved before each message, because the filter judges a move by the
    // cursor's position; the message's own coordinates stay 0 throughout.
    SetCursorPos(100 + i, 100);
    EXPECT_TRUE(app.ScreenSaverFilter(window, WM_MOUSEMOVE, 0, 0, &result)) << i;
  }
  // The same place as after the third move, so this message neither counts as a move nor is
  // swallowed.
  SetCursorPos(100 + 3, 100);
  EXPECT_FALSE(app.ScreenSaverFilter(window, WM_MOUSEMOVE, 0, 0, &result));  // not a move
  EXPECT_FALSE(app.mScreenSaverEnded);
  SetCursorPos(200, 100);
  // The fourth real move ends the screen saver, and the message is passed on rather than swallowed
  // like the three before it.
  EXPECT_FALSE(app.ScreenSaverFilter(window, WM_MOUSEMOVE, 0, 0, &result));
  EXPECT_TRUE(app.mScreenSaverEnded);
  MSG msg;
  // The close request is posted and not sent, so it has to be looked for in the window's queue.
  // The loop also takes it out.
  bool closePosted = false;
  while (PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_REMOVE)) closePosted = true;
  EXPECT_TRUE(closePosted);
  app.mScreenSaverMode = false;
  app.Shutdown();
}

}  // namespace

}  // namespace app_test
