#pragma once
// The lookup service through which screens, controls and game objects read their layout, look
// and texts. A value is addressed by element names joined by "/", an attribute by "/@" and its
// name ("root/app/@title"). Typed values come from the property system's override for the
// element, else from the skin file, else from the caller's default; texts come from the language
// file. Two skins live side by side: the language skin and the common skin.
#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <string>

#include "framework/media/color.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "q/math/vector2.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/particle_settings.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/pugi_xml_node_reader.h"
#include "win32/base.h"

namespace Loom {
class Font;
class Image;
class MemoryImage;
class ResourceManager;
}  // namespace Loom

namespace quern::loom {

namespace a3d {
class Animation;
class AnimationRender;
}  // namespace a3d

class AnimationData;

class Skin {
 public:
  // Adds the resource manifests to the manager (the language skin only), then reads the skin
  // file and loads the text file. A text file that exists but cannot be parsed throws.
  Skin(Loom::ResourceManager* resources, const std::string& skin_file, const std::string& language_id,
       const std::string& text_file, bool common = false);
  ~Skin();
  Skin(const Skin&) = delete;
  Skin& operator=(const Skin&) = delete;

  bool is_common() const { return common_; }
  const std::string& language_id() const { return language_id_; }
  const std::string& text_file() const { return text_file_; }
  // The skin file's entries: "<elements>/@<attribute>" (the root's own attributes start with
  // "/") and element texts under their element's path.
  const std::map<std::string, std::wstring>& attributes() const { return attributes_; }

  // Typed values of a node (an element path without "/@").
  std::string value(const std::string& node, const std::string& attribute, const std::string& default_value);
  bool bool_value(const std::string& node, const std::string& attribute, bool default_value);
  // Throws when the value is missing or malformed.
  float float_value(const std::string& node, const std::string& attribute);
  float float_value(const std::string& node, const std::string& attribute, float default_value);
  int int_value(const std::string& node, const std::string& attribute);
  int int_value(const std::string& node, const std::string& attribute, int default_value);
  math::Point2<int> position(const std::string& node);
  math::Dimensions2<int> dimensions(const std::string& node);
  math::Vector2<int> offset(const std::string& node);
  Loom::Color color(const std::string& node);
  // The data folder followed by the node's "path".
  std::string path(const std::string& node);
  std::string path(const std::string& node, const PathPlaceholderMap& placeholders);

  // A full path, node + "/@" + attribute: an override or a skin-file entry exists.
  bool value_exist(const std::string& path);
  bool value_exist_at(const std::string& node, const std::string& attribute);
  // On true `out` is the value.
  bool get_value(const std::string& node, const std::string& attribute, std::string& out);

  // Texts of the language file: an element path gives the element's text, trimmed; an attribute
  // path the attribute, untrimmed; a missing one its own path.
  std::wstring text(const std::string& path);
  std::wstring text_with_placeholders(const std::string& path, const PlaceholderMap& placeholders);
  bool exist(const std::string& path);
  bool exist_at(const std::string& node, const std::string& attribute);
  // Writes the text, making what is missing; kept in memory until `save`.
  void set_value(const std::string& path, const std::wstring& value);
  void remove_value(const std::string& path);
  void remove_attribute(const std::string& element_path, const std::string& name);
  void save();
  void set_read_only() { read_only_ = true; }

  // Resources by id, as the manager has them loaded now (fetched on first use while the skins
  // load on demand). `image` and `font` throw for a missing one, the `find_` forms answer empty.
  std::shared_ptr<Loom::Image> image(const std::string& id);
  std::shared_ptr<Loom::Font> font(const std::string& id);
  std::shared_ptr<Loom::Image> find_image(const std::string& id);
  std::shared_ptr<Loom::Font> find_font(const std::string& id);

  // Loads the manager's resource group; throws its error text when it fails.
  void load_resources(const std::string& group);
  void release_resources(const std::string& group);

  // Resources by file path, each loaded once per skin: the language's local file first, then
  // the path itself. A failed image stays cached as empty until the cache is emptied; with
  // no_cache nothing is stored.
  std::shared_ptr<Loom::Image> get_image(const std::string& path, bool no_cache = false);
  std::shared_ptr<Loom::Image> load_image(const std::string& path, bool no_cache = false);
  // Whether the path's image (or its failure) is held in this skin's cache.
  bool image_cached(const std::string& path);
  // Fonts are keyed by the path with "/" for "\", lower-cased; a failed load is not stored.
  std::shared_ptr<Loom::Font> get_font(const std::string& path, bool no_cache = false);
  // The image of the node's "path" under the data folder; empty without a path.
  std::shared_ptr<Loom::Image> image_at(const std::string& node, bool no_cache = false);
  std::shared_ptr<Loom::Image> image_at(const std::string& node, const PathPlaceholderMap& placeholders,
                                        bool no_cache = false);
  // A 3D animation by path, cached as images are; empty when it cannot be loaded.
  std::shared_ptr<a3d::Animation> get_a3d_animation(const std::string& path, bool no_cache = false);
  // A new render in any case, playing the animation of the node's "path" under the data folder
  // when there is one; the animation is loaded past the skin's cache.
  boost::shared_ptr<a3d::AnimationRender> animation_render(const std::string& node);
  boost::shared_ptr<a3d::AnimationRender> animation_render(const std::string& node,
                                                           const PathPlaceholderMap& placeholders);
  // The particle definition of the node's "psi" under the data folder, image empty, the speeds
  // and accelerations divided by 100; all zero when the file is missing or short.
  ParticleSettings particle_settings(const std::string& node);
  // The font of the resource id in the node's "id" (throws when not loaded); empty without an id.
  std::shared_ptr<Loom::Font> font_at(const std::string& node);
  // The manager's loaded font resources become findable by their file path.
  void cache_resource_fonts();
  // Every image the manager holds loaded becomes findable by its file path (with "/"), so
  // get_image finds it without loading.
  void cache_loaded_images();

  // Frame tables of sprite images: the "_anim.dat" file beside the image, else a grid. An image
  // without a file path gets a new grid every time.
  std::shared_ptr<AnimationData> animation_data(Loom::MemoryImage* image, bool no_cache = false);
  std::shared_ptr<AnimationData> animation_data(const std::string& path, bool no_cache = false);
  // The file's table, else a grid of that size cut into grid.width columns and grid.height rows.
  std::shared_ptr<AnimationData> animation_data(const std::string& path, const math::Dimensions2<int>& size,
                                                const math::Dimensions2<int>& grid, bool no_cache = false);

  void clear_image_cache();
  void clear_font_cache();
  void clear_a3d_cache();

 private:
  // The resources file with "_" + language id before its extension ("xml/resource.xml" gives
  // "xml/resource_ru.xml"); at its end when it has no extension.
  static std::string language_resources_path_(const std::string& resources_file, const std::string& language_id);
  void load_(const std::string& skin_file, const std::string& text_file);
  void read_skin_file_(const std::string& file);
  void open_text_file_();
  void close_text_file_();
  std::string skin_attribute_(const std::string& node, const std::string& attribute,
                              const std::string& default_value) const;
  static std::string node_part_(const std::string& path);
  static std::string attribute_part_(const std::string& path);
  math::Point2<int> skin_position_(const std::string& node) const;
  math::Dimensions2<int> skin_dimensions_(const std::string& node) const;
  math::Vector2<int> skin_offset_(const std::string& node) const;
  Loom::Color skin_color_(const std::string& node) const;
  float float_variator_(const std::string& node, const std::string& attribute, bool has_default,
                        float default_value);
  // The text found in the document, or false.
  bool find_text_(const std::string& path, std::wstring& out);
  std::wstring lookup_text_(const std::string& path, bool& found);
  void write_attribute_(const std::string& path, const std::wstring& value);
  // The table of "<folder>/<stem>_anim.dat" beside the image file; empty when it cannot be read.
  static std::shared_ptr<AnimationData> anim_dat_(const std::string& image_path);

  bool common_;
  bool read_only_ = false;
  std::string text_file_;
  std::map<std::string, std::wstring> attributes_;
  xml::PugiXmlNodeReader texts_;
  HANDLE text_file_handle_;
  std::string language_id_;
  Loom::ResourceManager* resources_;
  std::map<std::string, std::shared_ptr<Loom::Image>> images_;
  std::map<std::string, std::shared_ptr<AnimationData>> frame_tables_;
  std::map<std::string, std::shared_ptr<Loom::Font>> fonts_;
  std::map<std::string, std::shared_ptr<a3d::Animation>> animations_;
};

// The current language skin and common skin; valid between their creation and deletion.
Skin& skin();
Skin& common_skin();
bool common_skin_exists();

// A new language skin from the skin file, language id and language file settings, made current
// before the previous one is destroyed; the second form then loads the group.
void create_skin(Loom::ResourceManager* resources);
void create_skin(Loom::ResourceManager* resources, const std::string& group);
// The common skin from the common skin file, without a text file.
void create_common_skin(Loom::ResourceManager* resources);
void create_common_skin(Loom::ResourceManager* resources, const std::string& group);
void delete_skin();
void delete_common_skin();

}  // namespace quern::loom
