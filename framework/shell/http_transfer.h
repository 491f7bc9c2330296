#pragma once
// One HTTP/1.x request over a plain TCP socket on a worker thread, with a result code the
// interface thread polls. Results are recorded into the demo stream and, during playback,
// replayed from it without touching the network.
#include <atomic>
#include <string>

#include "win32/base.h"
#include "win32/winsock.h"

namespace Loom {

class HTTPTransfer {
public:
  enum Result {
    kFinished = 0,
    kIdle = 1,
    kInProgress = 2,
    kNotFound = 3,
    kBadStatus = 4,
    kAborted = 5,
    kSocketFailed = 6,
    kResolveFailed = 7,
    kConnectFailed = 8,
    kSendFailed = 9,
  };
  // The demo record type of a transfer result.
  static constexpr int kDemoRecordType = 14;

  HTTPTransfer();
  virtual ~HTTPTransfer();
  HTTPTransfer(const HTTPTransfer&) = delete;
  HTTPTransfer& operator=(const HTTPTransfer&) = delete;

  // Stops a running request and waits for its worker to end; then idle with a fresh id.
  void Reset();
  // Reset, another fresh id, and the url split into scheme, host, port and path.
  void PrepareTransfer(const std::string& url);
  // Starts the request on a worker thread (none during demo playback).
  void SendRequest(const std::string& url, const std::string& requestText);
  // One demo step: records a changed result, or replays one due for this transfer.
  void UpdateStatus();
  // Demo steps every 20 ms while busy.
  void WaitFinished();

  int id = 0;
  SOCKET socket = 0;
  std::string request;
  std::string url;
  std::string scheme;
  std::string host;
  int port = 80;
  std::string path;
  int content_length = 0;
  // Read by the caller once the result is final.
  std::string content;
  std::atomic<bool> busy{false};
  std::atomic<bool> running{false};
  std::atomic<bool> exit{false};
  std::atomic<bool> aborted{false};
  std::atomic<int> result{kIdle};
  int recorded_result = kIdle;

protected:
  void Run();
  bool WaitSocket(bool readable, bool writable);
  void Fail_(int code);
  void Receive_();
  void DemoStep_();
  // Waits for the last worker thread to end and closes its handle; nothing without one.
  void JoinWorker_();
  static unsigned WINAPI RunThread_(void* self);

private:
  // The worker's thread, joined before the transfer is reused or freed: the worker writes its
  // fields up to its last statement.
  std::atomic<HANDLE> worker_{nullptr};
};

// Ids of transfers: every take advances the counter.
extern std::atomic<int> gNextTransferId;

}  // namespace Loom
