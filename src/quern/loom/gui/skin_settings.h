#pragma once
// The process-wide settings the skins are built from: the files of the two skins, the language,
// the resource manifests, the data folder, the window size and whether skin resources load on
// first use. The files, the language and the size live in function-local statics made on first
// use, without a lock; the loading mode is atomic, as the loader thread reads it.
#include <string>

#include "q/math/dimensions2.h"

namespace quern::loom {

// Empty until set.
const std::string& skin_file();
void set_skin_file(const char* file);
const std::string& common_skin_file();
void set_common_skin_file(const char* file);
// The language id ("en", "ru", ...).
const std::string& language_id();
void set_language_id(const char* id);
// The language skin's text document.
const std::string& language_file();
void set_language_file(const char* file);

// "properties/resources.xml" until set.
const std::string& resources_file();
void set_resources_file(const std::string& file);
// Empty until set; while empty the language skin reads the resources file with "_" and the
// language id before its extension.
const std::string& language_resources_file();
void set_language_resources_file(const std::string& file);

// "data/" until set; a folder set ends in "/" (a trailing "\" becomes one); an empty one stays
// empty.
const std::string& data_folder();
void set_data_folder(const std::string& folder);

// The window size the game runs at; zero until set.
void set_screen_size(int width, int height);
const math::Dimensions2<int>* screen_size();

// While set, skin resources are fetched on first use, and a resource group counts as loaded as
// soon as it is asked for. Nothing in the game sets it.
bool skins_load_on_demand();
void set_skins_load_on_demand(bool on);

}  // namespace quern::loom
