#pragma once
// Switches of the media stand-ins.
namespace platform {
namespace media {

// Registers or removes "j2k-codec.dll". It is present from start-up unless PLATFORM_J2K=absent.
void set_j2k_codec_present(bool present);
bool j2k_codec_present();

}  // namespace media
}  // namespace platform
