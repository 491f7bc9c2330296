/*
 * Packs the crash texts, the application's fields and the demo and dump files into a multipart
 * form and posts it to the crash-report host. BuildReportPost sets this going: the body is built
 * first, because the request's headers need its size, and the whole is handed to gCrashTransfer.
 * The content comes from the shared gCrash strings, so they must be set before the upload starts.
 */
#include <map>
#include <string>

#include "framework/shell/buffer.h"
#include "framework/shell/crash_report.h"
#include "framework/shell/crash_report_app.h"

#ifndef FH_CRASH_HOST
// Goes nowhere unless the build names a real server.
#define FH_CRASH_HOST "crash-reports.fernhollow.invalid"
#endif

namespace Loom {

HTTPTransfer gCrashTransfer;
std::string gCrashReportHost = FH_CRASH_HOST;

namespace {

// The header names this text as it is, while the body puts two dashes before it and, at the very
// end, two more after it.
constexpr const char* kBoundary = "---------------------------7d3e1f30eec";

void add_part(std::string& body, const std::string& name, const std::string& value, const char* fileName = nullptr) {
  body += "--";
  body += kBoundary;
  body += "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
  if (fileName) body += std::string("; filename=\"") + fileName + "\"";
  body += "\r\n";
  if (fileName) body += "Content-Type: application/octet-stream\r\n";
  body += "\r\n" + value + "\r\n";
}

// Without an application object or a readable file the result is empty, and the form still carries
// the part, with no content.
std::string file_bytes(CrashReportApp* app, const std::string& path) {
  Buffer buffer;
  if (!app || !app->ReadFileIntoBuffer(path, buffer)) return std::string();
  return std::string(reinterpret_cast<const char*>(buffer.DataPointer()), static_cast<size_t>(buffer.ByteLength()));
}

}  // namespace

std::string BuildReportBody() {
  CrashReportApp* app = GetCrashReportApp();
  std::string body;
  std::map<std::string, std::string> fields;
  if (app) app->AddCrashReportFields(fields);
  for (const auto& field : fields) add_part(body, field.first, field.second);
  add_part(body, "prod", app ? app->GetProductName() : std::string());
  add_part(body, "version", app ? app->GetProductVersion() : std::string());
  add_part(body, "usertext", gCrashUserText);
  add_part(body, "errortitle", gCrashTitle);
  add_part(body, "errortext", gCrashText);
  if (!gCrashDemoFile.empty()) add_part(body, "demofile", file_bytes(app, gCrashDemoFile), "error.dmo");
  if (!gCrashDumpFile.empty()) add_part(body, "dumpfile", file_bytes(app, gCrashDumpFile), gCrashDumpFile.c_str());
  body += "--";
  body += kBoundary;
  body += "--\r\n";
  return body;
}

std::string BuildReportRequest() {
  const std::string body = BuildReportBody();
  std::string request = "POST /dumps/dump.php HTTP/1.1\r\n";
  request += std::string("Content-Type: multipart/form-data; boundary=") + kBoundary + "\r\n";
  request += "User-Agent: Mozilla/4.0 (compatible; loom)\r\n";
  request += "Host: " + gCrashReportHost + "\r\n";
  // Counts the body alone; the headers and the blank line that ends them are not part of it.
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "Connection: close\r\n";
  request += "\r\n";
  return request + body;
}

void BuildReportPost(void*) { gCrashTransfer.SendRequest(gCrashReportHost, BuildReportRequest()); }

}  // namespace Loom
