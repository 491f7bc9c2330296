#pragma once
// FMOD as the sound manager and the music back-end reach it: "fmod.dll" with decorated export
// names ("_FSOUND_Init@12"). Samples hold PCM the callers may lock and copy: 16-bit signed or
// 8-bit unsigned (as in a WAVE file), interleaved when stereo; lengths are in samples (frames),
// lock offsets and sizes in bytes.
#include "win32/base.h"

typedef struct FSOUND_SAMPLE FSOUND_SAMPLE;
typedef struct FSOUND_STREAM FSOUND_STREAM;
typedef struct FMUSIC_MODULE FMUSIC_MODULE;

#define FSOUND_FREE (-1)
#define FSOUND_ALL (-3)

// Sample modes.
#define FSOUND_LOOP_OFF 0x00000001
#define FSOUND_LOOP_NORMAL 0x00000002
#define FSOUND_LOOP_BIDI 0x00000004
#define FSOUND_8BITS 0x00000008
#define FSOUND_16BITS 0x00000010
#define FSOUND_MONO 0x00000020
#define FSOUND_STEREO 0x00000040
#define FSOUND_UNSIGNED 0x00000080
#define FSOUND_SIGNED 0x00000100
#define FSOUND_LOADMEMORY 0x00008000

typedef signed char(WINAPI* FSOUND_SetBufferSize_t)(int len_ms);
typedef signed char(WINAPI* FSOUND_SetHWND_t)(void* window);
typedef signed char(WINAPI* FSOUND_Init_t)(int mix_rate, int max_channels, unsigned int flags);
typedef void(WINAPI* FSOUND_Close_t)();
// `memlength` is the data's size when `mode` has FSOUND_LOADMEMORY (then `name` is the data).
typedef FSOUND_SAMPLE*(WINAPI* FSOUND_Sample_Load_t)(int index, const char* name, unsigned int mode, int memlength);
typedef FSOUND_SAMPLE*(WINAPI* FSOUND_Sample_Alloc_t)(int index, int length, unsigned int mode, int freq, int volume,
                                                      int pan, int priority);
typedef void(WINAPI* FSOUND_Sample_Free_t)(FSOUND_SAMPLE* sample);
typedef signed char(WINAPI* FSOUND_Sample_Lock_t)(FSOUND_SAMPLE* sample, int offset, int length, void** ptr1,
                                                  void** ptr2, unsigned int* len1, unsigned int* len2);
typedef signed char(WINAPI* FSOUND_Sample_Unlock_t)(FSOUND_SAMPLE* sample, void* ptr1, void* ptr2, unsigned int len1,
                                                    unsigned int len2);
// The loop runs from `loop_start` to `loop_end` inclusive, in samples.
typedef signed char(WINAPI* FSOUND_Sample_SetLoopPoints_t)(FSOUND_SAMPLE* sample, int loop_start, int loop_end);
typedef unsigned int(WINAPI* FSOUND_Sample_GetLength_t)(FSOUND_SAMPLE* sample);
typedef signed char(WINAPI* FSOUND_Sample_GetDefaults_t)(FSOUND_SAMPLE* sample, int* freq, int* volume, int* pan,
                                                         int* priority);
typedef unsigned int(WINAPI* FSOUND_Sample_GetMode_t)(FSOUND_SAMPLE* sample);
typedef int(WINAPI* FSOUND_PlaySound_t)(int channel, FSOUND_SAMPLE* sample);
typedef signed char(WINAPI* FSOUND_StopSound_t)(int channel);
// Channel volume 0 ... 255.
typedef signed char(WINAPI* FSOUND_SetVolume_t)(int channel, int volume);
typedef signed char(WINAPI* FSOUND_SetPaused_t)(int channel, signed char paused);
typedef signed char(WINAPI* FSOUND_SetLoopMode_t)(int channel, unsigned int loop_mode);
typedef signed char(WINAPI* FSOUND_IsPlaying_t)(int channel);
typedef FSOUND_STREAM*(WINAPI* FSOUND_Stream_OpenFile_t)(const char* name, unsigned int mode, int memlength);
typedef signed char(WINAPI* FSOUND_Stream_Close_t)(FSOUND_STREAM* stream);
typedef int(WINAPI* FSOUND_Stream_Play_t)(int channel, FSOUND_STREAM* stream);
typedef FMUSIC_MODULE*(WINAPI* FMUSIC_LoadSong_t)(const char* name);
typedef signed char(WINAPI* FMUSIC_PlaySong_t)(FMUSIC_MODULE* module);
typedef signed char(WINAPI* FMUSIC_StopSong_t)(FMUSIC_MODULE* module);
// FSOUND_LOOP_NORMAL (2) loops the song; FSOUND_LOOP_OFF (1) plays it once.
typedef signed char(WINAPI* FMUSIC_SetLooping_t)(FMUSIC_MODULE* module, signed char looping);
typedef signed char(WINAPI* FMUSIC_SetOrder_t)(FMUSIC_MODULE* module, int order);
typedef signed char(WINAPI* FMUSIC_SetPaused_t)(FMUSIC_MODULE* module, signed char paused);
// 0 ... 256, 256 the song's full level.
typedef signed char(WINAPI* FMUSIC_SetMasterVolume_t)(FMUSIC_MODULE* module, int volume);
typedef signed char(WINAPI* FMUSIC_IsPlaying_t)(FMUSIC_MODULE* module);
