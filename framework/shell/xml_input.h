#pragma once
// The XML reader's character source: a file opened through the pak layer (or the run-time when
// no pak interface exists) and the decoder its byte-order mark chose.
#include <cstdio>
#include <string>

struct PFILE;
class PakStoreBase;

namespace Loom {

class XmlInput {
public:
  enum class Decoder { Bytes, Utf8, Utf16 };
  enum class Status { Ok, End, Illegal };

  XmlInput() = default;
  ~XmlInput();
  XmlInput(const XmlInput&) = delete;
  XmlInput& operator=(const XmlInput&) = delete;

  // Opens in mode "r" and picks the decoder; the mark itself stays in the input.
  bool Open(const std::string& name);
  void Close();
  bool IsOpen() const { return mFile != nullptr || mRaw != nullptr; }
  Decoder GetDecoder() const { return mDecoder; }

  // The next 16-bit character. Characters above 0xFFFF come as a surrogate pair, one unit per
  // call.
  Status Next(wchar_t& c);

private:
  bool OpenWithMode_(const std::string& name, const char* mode);
  bool OnDisk_() const;
  int GetByte_();
  bool GetUnit_(uint16_t& unit);
  long Length_();
  void Rewind_();
  Status NextUtf8_(wchar_t& c);
  Status NextUtf16_(wchar_t& c);
  void EmitCodePoint_(uint32_t value, wchar_t& c);

  PakStoreBase* mStore = nullptr;
  PFILE* mFile = nullptr;
  FILE* mRaw = nullptr;
  Decoder mDecoder = Decoder::Utf8;
  bool mFirstPending = false;
  bool mSwapped = false;
  wchar_t mLowSurrogate = 0;  // second unit of a pair still to deliver
};

}  // namespace Loom
