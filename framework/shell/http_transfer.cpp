/*
 * Carries one request from address to body through a non-blocking socket. SendRequest splits the
 * address and starts a worker, whose Run connects, sends and hands over to Receive_; the caller's
 * thread meanwhile sees progress through atomic flags and the result code. A failing stage goes
 * through Fail_, which also raises exit, the flag that later stages and waits test before going
 * on. DemoStep_ runs on the caller's side through UpdateStatus or WaitFinished, and during
 * playback it takes the worker's place by supplying content and result from the demo stream.
 */
#include "framework/shell/http_transfer.h"

#include <algorithm>
#include <cstdlib>

#include "framework/shell/crash_report_app.h"
#include "framework/shell/number_parse.h"
#include "framework/shell/string_utils.h"
#include "q/log.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/threads.h"
#include "win32/time.h"

namespace Loom {

std::atomic<int> gNextTransferId{1};

namespace {
constexpr int kReceiveChunk = 2049;

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
}  // namespace

HTTPTransfer::HTTPTransfer() : id(gNextTransferId++) {}

// Both flags are raised before the join: the worker's waits notice exit and end, and the join
// would otherwise last as long as the request.
HTTPTransfer::~HTTPTransfer() {
  exit = true;
  aborted = true;
  JoinWorker_();
}

void HTTPTransfer::JoinWorker_() {
  // Taking the handle out in one atomic step means it is waited for and closed once; a second call
  // finds null and returns.
  HANDLE worker = worker_.exchange(nullptr);
  if (!worker) return;
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
}

void HTTPTransfer::Reset() {
  if (running) {
    exit = true;
    aborted = true;
    WaitFinished();
  }
  // Needed even after WaitFinished, because the worker lowers busy before its last write. The
  // flags below are cleared only once it has ended, or it could miss the order to stop.
  JoinWorker_();
  id = gNextTransferId++;
  result = kIdle;
  recorded_result = kIdle;
  exit = false;
  aborted = false;
  content.clear();
  url.clear();
  request.clear();
  path.clear();
}

void HTTPTransfer::PrepareTransfer(const std::string& address) {
  Reset();
  // Reset has already taken an id, so one prepared transfer uses up two. Demo records are matched
  // by id, so playback has to create and prepare transfers in the recorded order.
  id = gNextTransferId++;
  url = address;
  exit = false;
  aborted = false;
  result = kInProgress;
  content.clear();
  content_length = 0;
  port = 80;
  size_t start = 0;
  const size_t slashes = url.find("//");
  if (slashes != std::string::npos) {
    // The extra 1 drops the colon. With the slashes at 0 the subtraction would wrap around and
    // take the whole address, hence the test.
    scheme = slashes > 0 ? url.substr(0, slashes - 1) : std::string();
    start = slashes + 2;
  }
  const size_t slash = url.find('/', start);
  if (slash != std::string::npos) {
    host = url.substr(start, slash - start);
    path = url.substr(slash);
  } else {
    host = url.substr(start);
    path = "/";
  }
  const size_t colon = host.find(':');
  if (colon != std::string::npos) {
    port = std::atoi(host.c_str() + colon + 1);
    host.resize(colon);
  }
}

void HTTPTransfer::SendRequest(const std::string& address, const std::string& requestText) {
  PrepareTransfer(address);
  request = requestText;
  // Raised before the playback check, so that during playback the transfer counts as busy until
  // DemoStep_ replays its final result.
  busy = true;
  CrashReportApp* app = GetCrashReportApp();
  if (app && app->IsPlayingDemo()) return;
  // Set before the thread exists; set afterwards, it could overwrite the false that a quick worker
  // has already stored.
  running = true;
  // A thread that can be joined: the transfer is never reused or freed under its worker.
  HANDLE worker = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &HTTPTransfer::RunThread_, this, 0, nullptr));
  if (!worker) {
    // No worker: the request ends as a socket failure instead of waiting for ever.
    result = kSocketFailed;
    busy = false;
    running = false;
    return;
  }
  if (HANDLE earlier = worker_.exchange(worker)) {
    WaitForSingleObject(earlier, INFINITE);
    CloseHandle(earlier);
  }
}

unsigned WINAPI HTTPTransfer::RunThread_(void* self) {
  static_cast<HTTPTransfer*>(self)->Run();
  return 0;
}

void HTTPTransfer::UpdateStatus() { DemoStep_(); }

void HTTPTransfer::WaitFinished() {
  while (busy) {
    // During playback no worker runs, so this step is what eventually lowers busy and ends the
    // loop.
    DemoStep_();
    Sleep(20);
  }
}

void HTTPTransfer::DemoStep_() {
  CrashReportApp* app = GetCrashReportApp();
  if (!app) return;
  if (app->IsPlayingDemo()) {
    if (!app->ReadDemoRecordHeader() || !app->IsPendingDemoRecord(kDemoRecordType)) return;
    Buffer& demo = app->GetDemoBuffer();
    const int32_t before = demo.ReadCursor();
    if (demo.ReadLong() != id) {
      // Another transfer's record: the cursor goes back and the header stays waiting, so that its
      // owner can still read it.
      demo.SetReadCursor(before);
      return;
    }
    const int recorded = demo.ReadByte();
    content = demo.ReadString();
    recorded_result = recorded;
    result = recorded;
    busy = recorded == kInProgress;
    app->ConsumeDemoRecordHeader();
  } else if (app->IsRecordingDemo() && result != recorded_result) {
    // The worker may change the result at any moment, so one copy serves the byte, the choice of
    // text and recorded_result alike.
    const int now = result;
    Buffer& demo = app->GetDemoBuffer();
    app->WriteDemoRecordHeader(kDemoRecordType);
    demo.WriteLong(id);
    demo.WriteByte(static_cast<uint8_t>(now));
    // While the request is in progress the worker may be appending to content, so it is not read
    // here.
    demo.WriteString(now == kInProgress ? std::string() : content);
    recorded_result = now;
  }
}

void HTTPTransfer::Fail_(int code) {
  result = code;
  exit = true;
}

// False means the socket failed. True means ready or told to stop, which is why Receive_ tests
// exit again after it.
bool HTTPTransfer::WaitSocket(bool readable, bool writable) {
  if (exit) return true;
  for (;;) {
    // select overwrites the sets it is given, so they are rebuilt for each turn. The 100000
    // microsecond limit lets exit be noticed about every tenth of a second.
    fd_set reads, writes, errors;
    FD_ZERO(&reads);
    FD_ZERO(&writes);
    FD_ZERO(&errors);
    if (readable) FD_SET(socket, &reads);
    if (writable) FD_SET(socket, &writes);
    FD_SET(socket, &errors);
    timeval wait{0, 100000};
    const int n = select(0, readable ? &reads : nullptr, writable ? &writes : nullptr, &errors, &wait);
    if (n == SOCKET_ERROR || FD_ISSET(socket, &errors)) {
      Fail_(kSocketFailed);
      return false;
    }
    if ((readable && FD_ISSET(socket, &reads)) || (writable && FD_ISSET(socket, &writes))) return true;
    if (exit) return true;
  }
}

void HTTPTransfer::Run() {
  WSADATA data;
  WSAStartup(MAKEWORD(1, 1), &data);
  socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) {
    // Zero stands for no socket in the closing step below, which would otherwise be given
    // INVALID_SOCKET.
    socket = 0;
    Fail_(kSocketFailed);
  } else {
    u_long on = 1;
    // Non-blocking, so connect returns at once and the waiting is done in WaitSocket, where exit
    // can interrupt it.
    ioctlsocket(socket, FIONBIO, &on);
  }
  if (!exit) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = inet_addr(host.c_str());
    // The host is not a dotted address, so it is looked up by name and the first address found is
    // used.
    if (to.sin_addr.s_addr == INADDR_NONE) {
      hostent* found = gethostbyname(host.c_str());
      if (found && found->h_addr_list && found->h_addr_list[0])
        std::copy(found->h_addr_list[0], found->h_addr_list[0] + 4, reinterpret_cast<char*>(&to.sin_addr.s_addr));
      else
        Fail_(kResolveFailed);
    }
    if (!exit) {
      // WSAEWOULDBLOCK only says the connection is under way; the socket turning writable
      // completes it. If that wait fails, kConnectFailed replaces the code WaitSocket has set.
      if (connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == SOCKET_ERROR &&
          WSAGetLastError() != WSAEWOULDBLOCK)
        Fail_(kConnectFailed);
      else if (!WaitSocket(false, true))
        Fail_(kConnectFailed);
    }
  }
  while (!request.empty() && !exit) {
    quern::log_info.record() << request << std::endl;
    WaitSocket(false, true);
    const int sent = send(socket, request.data(), static_cast<int>(request.size()), 0);
    if (sent < 1) {
      Fail_(kSendFailed);
    } else {
      // send may accept only part: if it takes 600 of 1000 bytes, the remaining 400 go out on the
      // next turn.
      request.erase(0, static_cast<size_t>(sent));
    }
  }
  if (!exit) Receive_();
  if (socket) closesocket(socket);
  socket = 0;
  WSACleanup();
  // The result is final before the transfer says it is done.
  if (aborted) {
    result = kAborted;
  } else {
    // Only a result still in progress becomes finished, so a code set by Fail_ survives.
    int expected = kInProgress;
    result.compare_exchange_strong(expected, kFinished);
  }
  busy = false;
  running = false;
}

// Parses the response as a stream: received keeps all bytes so far and at marks the first one not
// yet used. Each pass consumes at most one header line or one piece of body, and the socket is
// read again only after a pass that could not advance.
void HTTPTransfer::Receive_() {
  std::string received;
  size_t at = 0;
  bool headers_done = false, chunked = false;
  // The CR LF after a chunk's data, still to be skipped once it has arrived.
  bool chunk_end_pending = false;
  int chunk_left = 0, body_left = 0;
  bool advanced = false;
  while (!exit) {
    if (!advanced) {
      if (!WaitSocket(true, false) || exit) break;
      char chunk[kReceiveChunk];
      const int n = recv(socket, chunk, kReceiveChunk, 0);
      if (n < 1) break;
      received.append(chunk, static_cast<size_t>(n));
      quern::log_info.record() << received << std::endl;
    }
    const size_t start = at;
    if (!headers_done) {
      // An incomplete line, even one cut between CR and LF, leaves at unchanged, and the search is
      // repeated once more bytes have come.
      const size_t end = received.find("\r\n", at);
      if (end != std::string::npos) {
        const std::string line = received.substr(at, end - at);
        at = end + 2;
        // In "HTTP/1.1 404" the status takes positions 9 to 11, so the line needs at least 12
        // characters.
        if (starts_with(line, "HTTP/1.")) {
          // A status line too short to hold a status is no success either.
          const std::string status = line.size() >= 12 ? line.substr(9, 3) : std::string();
          if (status == "404")
            Fail_(kNotFound);
          else if (status != "200")
            Fail_(kBadStatus);
        } else if (line == "Transfer-Encoding: chunked") {
          chunked = true;
        } else if (starts_with(line, "Transfer-Encoding: ")) {
          if (line.substr(19) != "identity") chunked = true;
        } else if (starts_with(line, "Content-Length: ")) {
          body_left = content_length = std::atoi(line.c_str() + 16);
        } else if (line.empty()) {
          headers_done = true;
        }
      }
    } else if (chunked) {
      if (chunk_end_pending) {
        if (received.size() - at >= 2) {
          at += 2;
          chunk_end_pending = false;
        }
      } else {
        if (chunk_left == 0) {
          const size_t end = received.find("\r\n", at);
          if (end != std::string::npos) {
            int size = 0;
            // Chunk sizes are hexadecimal: "1a" announces 26 bytes. The chunk of size 0 that
            // closes the body ends the loop here, as does a size that cannot be parsed.
            if (!ParseInt("0x" + Trim(received.substr(at, end - at)), size) || size <= 0) break;
            chunk_left = size;
            at = end + 2;
          }
        }
        // While the size line is incomplete chunk_left is 0, so nothing is taken; otherwise a
        // chunk may be gathered over several reads.
        const size_t n = std::min(received.size() - at, static_cast<size_t>(chunk_left));
        if (chunk_left > 0 && n > 0) {
          content.append(received, at, n);
          at += n;
          chunk_left -= static_cast<int>(n);
          if (chunk_left == 0) chunk_end_pending = true;
        }
        // If fewer than two bytes are there, the flag stays set and a later pass skips the line
        // end before looking for a size.
        if (chunk_end_pending && received.size() - at >= 2) {
          at += 2;
          chunk_end_pending = false;
        }
      }
    } else if (body_left > 0) {
      const size_t n = std::min(received.size() - at, static_cast<size_t>(body_left));
      content.append(received, at, n);
      at += n;
      body_left -= static_cast<int>(n);
      if (body_left == 0) break;
    } else {
      // With neither chunks nor a positive length to count down, all that arrives until the
      // connection closes is body.
      content.append(received, at, std::string::npos);
      at = received.size();
    }
    advanced = at != start;
  }
}

}  // namespace Loom
