/*
 * Declares one function per seed list, all of the same shape: no arguments, and a vector returned
 * by value that the caller owns. Each string is one whole input and is treated as raw bytes, so it
 * may hold zero bytes or line breaks, and its length alone marks its end. The program in
 * fuzz/seeds_main.cpp names files by a string's place in its target's list, so inserting a seed
 * anywhere but at the end renumbers those after it.
 */
#pragma once
// Seed inputs for each fuzz target, made by the project's own writers.
#include <string>
#include <vector>

namespace fuzz {

std::vector<std::string> object_stream_seeds();
std::vector<std::string> legacy_object_stream_seeds();
std::vector<std::string> pak_archive_seeds();
std::vector<std::string> xml_parser_seeds();
std::vector<std::string> node_document_seeds();
std::vector<std::string> flat_xml_seeds();
std::vector<std::string> skin_files_seeds();
std::vector<std::string> config_file_seeds();
std::vector<std::string> log_rules_seeds();
std::vector<std::string> registry_store_seeds();
std::vector<std::string> drop_file_list_seeds();
std::vector<std::string> group_resource_state_seeds();
std::vector<std::string> text_file_seeds();
std::vector<std::string> font_descriptor_seeds();
std::vector<std::string> animation_records_seeds();
std::vector<std::string> a3d_objects_seeds();
// The hand-typed animation files and sound lists of the reader tests.
std::vector<std::string> a3d_files_seeds();
std::vector<std::string> ivf_video_seeds();
std::vector<std::string> image_file_seeds();
std::vector<std::string> sound_file_seeds();
std::vector<std::string> play_list_seeds();
std::vector<std::string> particle_definition_seeds();
std::vector<std::string> resource_manifest_seeds();
std::vector<std::string> sprite_frames_seeds();
std::vector<std::string> positions_path_seeds();
std::vector<std::string> image_pak_seeds();
std::vector<std::string> music_backends_seeds();
std::vector<std::string> theora_video_seeds();
std::vector<std::string> demo_file_seeds();
std::vector<std::string> a3d_folder_seeds();
std::vector<std::string> http_response_seeds();

}  // namespace fuzz
