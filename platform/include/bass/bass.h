#pragma once
// The BASS audio library as the music back-end reaches it: ".\bass.dll" with its exports looked
// up by name. Two interfaces exist: the newer exports "BASS_SetConfig" and takes five arguments
// in BASS_Init and six in BASS_MusicLoad; the older takes four and five.
//
// The values are the ones the callers send: channel volume 0 ... 100 and pan -100 ... 100 with
// -1 (frequency) and -101 (pan) meaning "keep"; global volumes (BASS_SetConfig 5 and 6,
// BASS_SetGlobalVolumes) 0 ... 100; a position whose high 32 bits are all ones picks the order
// in its low 16 bits; flag 4 loops; amplification 50 is unity.
#include "win32/base.h"
#include "win32/unknown.h"

typedef uint64_t QWORD;
typedef DWORD HMUSIC;
typedef DWORD HSTREAM;
typedef DWORD HSAMPLE;
typedef DWORD HCHANNEL;
typedef DWORD HSYNC;
typedef DWORD HFX;
typedef DWORD HPLUGIN;

#define BASS_OK 0
#define BASS_ERROR_MEM 1
#define BASS_ERROR_FILEOPEN 2
#define BASS_ERROR_HANDLE 5
#define BASS_ERROR_FORMAT 6
#define BASS_ERROR_POSITION 7
#define BASS_ERROR_INIT 8
#define BASS_ERROR_START 9
#define BASS_ERROR_ALREADY 14
#define BASS_ERROR_ILLTYPE 19
#define BASS_ERROR_ILLPARAM 20
#define BASS_ERROR_DEVICE 23
#define BASS_ERROR_NOTAVAIL 37
#define BASS_ERROR_FILEFORM 41
#define BASS_ERROR_UNKNOWN (-1)

#define BASS_CONFIG_BUFFER 0
#define BASS_CONFIG_GVOL_MUSIC 5
#define BASS_CONFIG_GVOL_STREAM 6

#define BASS_SAMPLE_LOOP 4
#define BASS_MUSIC_RAMP 0x200
#define BASS_MUSIC_POSRESET 0x8000
#define BASS_MUSIC_ATTRIB_AMPLIFY 0

#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2
#define BASS_ACTIVE_PAUSED 3

// Newer and older forms of the two exports that differ.
typedef BOOL(WINAPI* BASS_Init_t)(int device, DWORD freq, DWORD flags, HWND window, const GUID* dsguid);
typedef BOOL(WINAPI* BASS_InitOld_t)(int device, DWORD freq, DWORD flags, HWND window);
typedef HMUSIC(WINAPI* BASS_MusicLoad_t)(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags,
                                         DWORD freq);
typedef HMUSIC(WINAPI* BASS_MusicLoadOld_t)(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);

typedef BOOL(WINAPI* BASS_Free_t)();
typedef BOOL(WINAPI* BASS_Stop_t)();
typedef BOOL(WINAPI* BASS_Start_t)();
typedef BOOL(WINAPI* BASS_SetGlobalVolumes_t)(int music, int sample, int stream);
typedef BOOL(WINAPI* BASS_SetVolume_t)(DWORD volume);
typedef BOOL(WINAPI* BASS_SetConfig_t)(DWORD option, DWORD value);
typedef DWORD(WINAPI* BASS_GetConfig_t)(DWORD option);
typedef DWORD(WINAPI* BASS_GetVolume_t)();
typedef BOOL(WINAPI* BASS_GetInfo_t)(void* info);
typedef DWORD(WINAPI* BASS_GetVersion_t)();
typedef BOOL(WINAPI* BASS_ChannelStop_t)(DWORD handle);
typedef BOOL(WINAPI* BASS_ChannelPlay_t)(DWORD handle, BOOL restart);
typedef BOOL(WINAPI* BASS_ChannelPause_t)(DWORD handle);
typedef BOOL(WINAPI* BASS_ChannelSetAttributes_t)(DWORD handle, int freq, int volume, int pan);
typedef BOOL(WINAPI* BASS_ChannelGetAttributes_t)(DWORD handle, DWORD* freq, DWORD* volume, int* pan);
typedef BOOL(WINAPI* BASS_ChannelSetPosition_t)(DWORD handle, QWORD position);
typedef QWORD(WINAPI* BASS_ChannelGetPosition_t)(DWORD handle);
typedef DWORD(WINAPI* BASS_ChannelIsActive_t)(DWORD handle);
typedef BOOL(WINAPI* BASS_ChannelSetFlags_t)(DWORD handle, DWORD flags);
typedef BOOL(WINAPI* BASS_ChannelSlideAttributes_t)(DWORD handle, int freq, int volume, int pan, DWORD time);
typedef DWORD(WINAPI* BASS_ChannelIsSliding_t)(DWORD handle);
typedef DWORD(WINAPI* BASS_ChannelGetLevel_t)(DWORD handle);
typedef HSYNC(WINAPI* BASS_ChannelSetSync_t)(DWORD handle, DWORD type, QWORD param, void* proc, void* user);
typedef BOOL(WINAPI* BASS_ChannelRemoveSync_t)(DWORD handle, HSYNC sync);
typedef DWORD(WINAPI* BASS_ChannelGetData_t)(DWORD handle, void* buffer, DWORD length);
typedef BOOL(WINAPI* BASS_FXSetParameters_t)(HFX fx, void* params);
typedef BOOL(WINAPI* BASS_FXGetParameters_t)(HFX fx, void* params);
typedef HFX(WINAPI* BASS_ChannelSetFX_t)(DWORD handle, DWORD type, int priority);
typedef BOOL(WINAPI* BASS_ChannelRemoveFX_t)(DWORD handle, HFX fx);
typedef BOOL(WINAPI* BASS_MusicFree_t)(HMUSIC music);
typedef DWORD(WINAPI* BASS_MusicGetAttribute_t)(DWORD handle, DWORD attrib);
typedef BOOL(WINAPI* BASS_MusicSetAttribute_t)(DWORD handle, DWORD attrib, DWORD value);
typedef HSTREAM(WINAPI* BASS_StreamCreateFile_t)(BOOL mem, const void* file, QWORD offset, QWORD length,
                                                 DWORD flags);
typedef BOOL(WINAPI* BASS_StreamFree_t)(HSTREAM stream);
typedef DWORD(WINAPI* BASS_MusicGetOrders_t)(HMUSIC music);
// LOWORD = order, HIWORD = row.
typedef DWORD(WINAPI* BASS_MusicGetOrderPosition_t)(HMUSIC music);
typedef HSAMPLE(WINAPI* BASS_SampleLoad_t)(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max,
                                           DWORD flags);
typedef BOOL(WINAPI* BASS_SampleFree_t)(HSAMPLE sample);
typedef BOOL(WINAPI* BASS_SampleSetInfo_t)(HSAMPLE sample, void* info);
typedef BOOL(WINAPI* BASS_SampleGetInfo_t)(HSAMPLE sample, void* info);
typedef HCHANNEL(WINAPI* BASS_SampleGetChannel_t)(HSAMPLE sample, BOOL only_new);
typedef BOOL(WINAPI* BASS_SampleStop_t)(HSAMPLE sample);
typedef int(WINAPI* BASS_ErrorGetCode_t)();
typedef HPLUGIN(WINAPI* BASS_PluginLoad_t)(const char* file, DWORD flags);
// Bytes of the decoded stream (streams) or orders (music).
typedef QWORD(WINAPI* BASS_ChannelGetLength_t)(DWORD handle);
typedef BOOL(WINAPI* BASS_ChannelPreBuf_t)(DWORD handle, DWORD length);
