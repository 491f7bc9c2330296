#pragma once
// The JPEG 2000 codec library "j2k-codec.dll" as callers load it: exports found by name with
// GetProcAddress, the types to cast them to, and the error codes. Results of 0 mean success.
namespace j2k {

// The caller's file, driven through three callbacks in this order: seek to an offset from the
// start (the result is not used), read up to size bytes answering the count read, and one more
// the codec never calls.
typedef int (*SeekFunc)(void* handle, int offset);
typedef int (*ReadFunc)(void* buffer, int size, void* handle);
typedef void (*OtherFunc)(void* handle);
struct Callbacks {
  SeekFunc seek;
  ReadFunc read;
  OtherFunc other;
};

// Library and export names, decorated as the library exports them.
constexpr const char* kLibraryName = "j2k-codec.dll";
constexpr const char* kGetVersion = "_J2K_getVersion@0";
constexpr const char* kOpenCustom = "_J2K_OpenCustom@8";
constexpr const char* kOpenFile = "_J2K_OpenFile@4";
constexpr const char* kClose = "_J2K_Close@4";
constexpr const char* kGetInfo = "_J2K_GetInfo@16";
constexpr const char* kGetResolutionDimensions = "_J2K_GetResolutionDimensions@16";
constexpr const char* kDecode = "_J2K_Decode@20";
constexpr const char* kGetLastError = "_J2K_getLastError@0";
constexpr const char* kGetErrorStr = "_J2K_getErrorStr@4";

// 0x120000: version 1.2.
typedef int (*GetVersionFunc)();
// An image handle, or null (see the last error) when the data is no JPEG 2000 codestream or JP2
// file. The header is read here; the file stays the caller's.
typedef void* (*OpenCustomFunc)(void* handle, const Callbacks* callbacks);
typedef void* (*OpenFileFunc)(const char* path);
typedef void (*CloseFunc)(void* image);
typedef int (*GetInfoFunc)(void* image, int* width, int* height, int* components);
// The size at a resolution level: 0 is the full size, each level halves it (rounding up).
typedef int (*GetResolutionDimensionsFunc)(void* image, int level, int* width, int* height);
// Decodes into the caller's buffer of *size bytes, rows *pitch bytes apart. Options, comma
// separated: "bpp=4" writes B, G, R, A (3: B, G, R); "rl=n" decodes at resolution level n.
typedef int (*DecodeFunc)(void* image, unsigned char** buffer, int* size, const char* options, int* pitch);
// The calling thread's last error, and its text.
typedef int (*GetLastErrorFunc)();
typedef const char* (*GetErrorStrFunc)(int code);

enum Error {
  kOk = 0,
  kInvalidArgument = 1,
  kNotJpeg2000 = 2,
  kCorruptData = 3,
  kUnsupported = 4,
  kBufferTooSmall = 5,
  kBadOption = 6,
  kOutOfMemory = 7,
  kCannotOpenFile = 8,
};

constexpr int kVersion = 0x120000;

}  // namespace j2k
