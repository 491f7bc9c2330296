/*
 * Checks the multipart body built from the crash globals and the HTTP POST that carries it. The
 * tests fill those globals directly, register an application object where product, version and
 * extra fields are wanted, and compare with text assembled mostly by part(). The last one sends
 * the body through gCrashTransfer to a loopback server. TearDown restores the shared state, so a
 * test can start from empty texts.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "framework/crash/recording_crash_app.h"
#include "framework/shell/crash_report.h"
#include "support/loopback_http.h"
#include "support/scratch_folder.h"
#include "support/wait.h"

namespace {

using Loom::gCrashTransfer;
using Loom::HTTPTransfer;

// Clears the report state around each test.
class CrashUploadTest : public testing::Test {
 protected:
  void TearDown() override {
    for (std::string* s : {&Loom::gCrashTitle, &Loom::gCrashText, &Loom::gCrashUserText, &Loom::gCrashDemoFile,
                           &Loom::gCrashDumpFile})
      s->clear();
    Loom::gCrashReportHost = saved_host_;
    gCrashTransfer.Reset();
  }
  // GoogleTest builds a new fixture object for each test, so this copy is taken before the test
  // body replaces the host.
  std::string saved_host_ = Loom::gCrashReportHost;
};

// Two hyphens longer than the boundary named in the Content-Type header, as multipart delimiters
// are; the closing one has two more at its end.
const std::string kBoundaryLine = "-----------------------------7d3e1f30eec\r\n";

std::string part(const std::string& name, const std::string& value) {
  return kBoundaryLine + "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// Without an application the product and version are still sent, as empty parts, while empty file
// names add no part.
TEST_F(CrashUploadTest, BodyWithNothingButTheFiveTexts) {
  EXPECT_EQ(Loom::BuildReportBody(), part("prod", "") + part("version", "") + part("usertext", "") +
                                         part("errortitle", "") + part("errortext", "") +
                                         "-----------------------------7d3e1f30eec--\r\n");
}

TEST_F(CrashUploadTest, FieldsThenTextsThenFiles) {
  test_support::ScratchFolder folder("fh-upload");
  crash_test::RecordingCrashApp app;
  // The expected body has level before zone, the reverse of this listing.
  app.extra_fields = {{"zone", "meadow"}, {"level", "3"}};
  Loom::gCrashUserText = "it froze";
  Loom::gCrashTitle = "Exception at 0001:00000010";
  Loom::gCrashText = "Exception: Access Violation\r\n";
  Loom::gCrashDemoFile = folder / "last.dmo";
  Loom::gCrashDumpFile = folder / "game.dmp";
  // The explicit length keeps the zero byte, where a plain literal would be cut short; the
  // temporary stream closes at the semicolon, so the bytes are written before the body is built.
  std::ofstream(Loom::gCrashDemoFile, std::ios::binary) << std::string("DM\0O", 4);
  std::ofstream(Loom::gCrashDumpFile, std::ios::binary) << "FHDUMP";

  const std::string file_head = kBoundaryLine + "Content-Disposition: form-data; name=\"";
  EXPECT_EQ(Loom::BuildReportBody(),
            part("level", "3") + part("zone", "meadow") + part("prod", "Fern Hollow") + part("version", "1.0.3") +
                part("usertext", "it froze") + part("errortitle", "Exception at 0001:00000010") +
                part("errortext", "Exception: Access Violation\r\n") + file_head +
                "demofile\"; filename=\"error.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                std::string("DM\0O", 4) + "\r\n" + file_head + "dumpfile\"; filename=\"" + Loom::gCrashDumpFile +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\nFHDUMP\r\n" +
                "-----------------------------7d3e1f30eec--\r\n");
}

TEST_F(CrashUploadTest, PostReachesTheServerByteForByte) {
  test_support::LoopbackHttpServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  Loom::gCrashReportHost = server.url("");
  Loom::gCrashTitle = "Exception at 0001:00000010";
  // Built from the same globals as the post, so it supplies both the expected bytes and the
  // expected Content-Length.
  const std::string body = Loom::BuildReportBody();
  Loom::BuildReportPost(nullptr);
  ASSERT_TRUE(test_support::eventually([] { return gCrashTransfer.result != HTTPTransfer::kInProgress; }))
      << "the upload never ended";
  EXPECT_EQ(gCrashTransfer.result, HTTPTransfer::kFinished);
  EXPECT_EQ(gCrashTransfer.content, "ok");
  EXPECT_EQ(server.request(), "POST /dumps/dump.php HTTP/1.1\r\n"
                              "Content-Type: multipart/form-data; boundary=---------------------------7d3e1f30eec\r\n"
                              "User-Agent: Mozilla/4.0 (compatible; loom)\r\n"
                              "Host: " + server.url("") + "\r\n"
                              "Content-Length: " + std::to_string(body.size()) + "\r\n"
                              "Connection: close\r\n"
                              "\r\n" + body);
}

}  // namespace
