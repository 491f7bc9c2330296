/*
 * Opens a file through the pak store or the run-time library, chooses a decoder from its first
 * bytes and hands out 16-bit characters one at a time. Open looks at the leading bytes and
 * rewinds, so the decoder meets the mark again and skips it as the first character. Next
 * dispatches on the decoder, after first delivering any second surrogate left by the previous
 * call.
 */
#include "framework/shell/xml_input.h"

#include "framework/shell/pak_store.h"
#include "platform/fs.h"

namespace Loom {

XmlInput::~XmlInput() { Close(); }

bool XmlInput::Open(const std::string& name) {
  if (!OpenWithMode_(name, "r")) return false;

  const long length = Length_();
  // Plain bytes are the default, kept when the file is too short for a mark or has none. The
  // declarations below read in order, so a is the first byte of the file.
  mDecoder = Decoder::Bytes;
  if (length >= 2) {
    const int a = GetByte_(), b = GetByte_();
    if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) mDecoder = Decoder::Utf16;
    Rewind_();
  }
  if (mDecoder == Decoder::Bytes && length >= 3) {
    const int a = GetByte_(), b = GetByte_(), c = GetByte_();
    if (a == 0xEF && b == 0xBB && c == 0xBF) mDecoder = Decoder::Utf8;
    Rewind_();
  }
  // Text mode would fold the bytes 0D 0A into 0A even where they straddle two UTF-16 units
  // (U+0D15 before a line feed), shifting every later unit; a loose UTF-16 file is read raw.
  if (mDecoder == Decoder::Utf16 && OnDisk_() && !OpenWithMode_(name, "rb")) return false;
  mFirstPending = true;
  mSwapped = false;
  mLowSurrogate = 0;
  return true;
}

bool XmlInput::OpenWithMode_(const std::string& name, const char* mode) {
  // Open may call this twice for one file, so the earlier handle is closed before the new one is
  // stored.
  Close();
  mStore = GetPakStore();
  if (mStore != nullptr)
    mFile = mStore->FOpen(name.c_str(), mode);
  else
    mRaw = platform::fs::fopen(name.c_str(), mode);
  return IsOpen();
}

bool XmlInput::OnDisk_() const { return mRaw != nullptr || (mFile != nullptr && mFile->file != nullptr); }

// Clearing both pointers makes a second call harmless. The decoder is left alone, so GetDecoder
// still answers after closing.
void XmlInput::Close() {
  if (mFile != nullptr && mStore != nullptr) mStore->FClose(mFile);
  if (mRaw != nullptr) std::fclose(mRaw);
  mFile = nullptr;
  mRaw = nullptr;
}

int XmlInput::GetByte_() {
  if (mFile != nullptr) return mStore->FGetC(mFile);
  if (mRaw != nullptr) return std::fgetc(mRaw);
  // With no file open the result is negative, which callers treat as the end.
  return -1;
}

bool XmlInput::GetUnit_(uint16_t& unit) {
  unsigned char bytes[2];
  int got = 0;
  if (mFile != nullptr)
    got = mStore->FRead(bytes, 1, 2, mFile);
  else if (mRaw != nullptr)
    got = static_cast<int>(std::fread(bytes, 1, 2, mRaw));
  // A single odd byte at the end of the file makes no unit and counts as the end.
  if (got != 2) return false;
  // The first byte is the low one, so FF FE reads as 0xFEFF and FE FF as 0xFFFE, which is how
  // NextUtf16_ learns that it must swap.
  unit = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

long XmlInput::Length_() {
  long length = 0;
  if (mFile != nullptr) {
    mStore->FSeek(mFile, 0, SEEK_END);
    length = mStore->FTell(mFile);
  } else if (mRaw != nullptr) {
    std::fseek(mRaw, 0, SEEK_END);
    length = std::ftell(mRaw);
  }
  Rewind_();
  return length;
}

// Reading restarts at the first byte, as if the bytes looked at were pushed back.
void XmlInput::Rewind_() {
  if (mFile != nullptr) mStore->FSeek(mFile, 0, SEEK_SET);
  if (mRaw != nullptr) std::fseek(mRaw, 0, SEEK_SET);
}

// Splits values above 0xFFFF: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D now and 0xDE00 in
// mLowSurrogate for the next call. Values beyond 0x10FFFF, which the longer UTF-8 forms can carry,
// become 0xFFFD.
void XmlInput::EmitCodePoint_(uint32_t value, wchar_t& c) {
  if (value <= 0xFFFF) {
    c = static_cast<wchar_t>(value);
  } else if (value <= 0x10FFFF) {
    value -= 0x10000;
    c = static_cast<wchar_t>(0xD800 + (value >> 10));
    mLowSurrogate = static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
  } else {
    c = 0xFFFD;
  }
}

XmlInput::Status XmlInput::Next(wchar_t& c) {
  if (mLowSurrogate != 0) {
    c = mLowSurrogate;
    mLowSurrogate = 0;
    return Status::Ok;
  }
  if (!IsOpen()) return Status::End;
  switch (mDecoder) {
    case Decoder::Utf8:
      return NextUtf8_(c);
    case Decoder::Utf16:
      return NextUtf16_(c);
    case Decoder::Bytes:
      break;
  }
  const int b = GetByte_();
  if (b < 0) return Status::End;
  mFirstPending = false;
  // The byte becomes the character with the same number, 0 to 255, with no code page applied.
  c = static_cast<wchar_t>(b);
  return Status::Ok;
}

// The lead byte gives the number of continuation bytes and the top bits of the value; each
// continuation adds six bits. E2 82 AC goes 0x02, 0x82, 0x20AC. A file that ends inside a sequence
// is Illegal, not End.
XmlInput::Status XmlInput::NextUtf8_(wchar_t& c) {
  for (;;) {
    const int lead = GetByte_();
    if (lead < 0) return Status::End;
    uint32_t value;
    int extra;
    if (lead < 0x80) {
      value = static_cast<uint32_t>(lead);
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      value = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      value = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      value = lead & 0x07;
      extra = 3;
    } else if ((lead & 0xFC) == 0xF8) {
      value = lead & 0x03;
      extra = 4;
    } else {
      return Status::Illegal;  // a continuation byte, or 0xFC to 0xFF
    }
    int first = 0;
    for (int i = 0; i < extra; ++i) {
      const int next = GetByte_();
      if (next < 0 || (next & 0xC0) != 0x80) return Status::Illegal;
      if (i == 0) first = next;
      value = (value << 6) | static_cast<uint32_t>(next & 0x3F);
    }
    // Rejects values that a shorter form could hold. C0 and C1 would encode less than 0x80, and E0
    // followed by a byte below A0 less than 0x800; the four- and five-byte tests follow the same
    // pattern.
    const bool overlong = (extra == 1 && (lead & 0x3E) == 0) ||
                          (extra == 2 && (lead & 0x1F) == 0 && (first & 0x20) == 0) ||
                          (extra == 3 && (lead & 0x0F) == 0 && (first & 0x30) == 0) ||
                          (extra == 4 && (lead & 0x07) == 0 && (first & 0x38) == 0);
    if (overlong) return Status::Illegal;
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
      return Status::Illegal;
    const bool first_character = mFirstPending;
    mFirstPending = false;
    // Only a mark at the very start is skipped; a later 0xFEFF is delivered as a character.
    if (value == 0xFEFF && first_character) continue;
    EmitCodePoint_(value, c);
    return Status::Ok;
  }
}

XmlInput::Status XmlInput::NextUtf16_(wchar_t& c) {
  uint16_t unit;
  for (;;) {
    if (!GetUnit_(unit)) return Status::End;
    // Only the first unit is tested as a mark. A mark sets the byte order and the loop reads one
    // more unit; anything else is kept as data.
    if (!mFirstPending) break;
    mFirstPending = false;
    if (unit == 0xFEFF) {
      mSwapped = false;
    } else if (unit == 0xFFFE) {
      mSwapped = true;
    } else {
      break;
    }
  }
  // After FE FF, the bytes 00 41 are read as 0x4100 and swapped to 0x0041.
  if (mSwapped) unit = static_cast<uint16_t>((unit >> 8) | (unit << 8));
  if (unit >= 0xD800 && unit <= 0xDFFF) {
    uint16_t low;
    if (!GetUnit_(low)) return Status::End;
    if (mSwapped) low = static_cast<uint16_t>((low >> 8) | (low << 8));
    // A surrogate not followed by a low half ends the input instead of being reported as Illegal.
    if (low < 0xDC00 || low > 0xDFFF) return Status::End;
    if (unit >= 0xDC00) {
      c = 0xFFFD;  // two low halves make no character
    } else {
      c = static_cast<wchar_t>(unit);
      mLowSurrogate = static_cast<wchar_t>(low);
    }
    return Status::Ok;
  }
  c = static_cast<wchar_t>(unit);
  return Status::Ok;
}

}  // namespace Loom
