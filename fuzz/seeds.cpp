/*
 * Makes the sample inputs for the fuzz targets, one function per format, each returning whole
 * files or streams as byte strings. Where the project has a writer, the sample goes through it,
 * either into a string buffer or into a file in the scratch folder that file_bytes reads back.
 * Forms that the writers don't make are typed by hand or patched into written bytes. The replay
 * program counts a seed that does not read cleanly as a failure, so a change here has to keep the
 * bytes acceptable to the reader.
 */
#include "fuzz/seeds.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/registry_hive.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/dsound_manager.h"
#include "src/quern/loom/animation_data.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/positions_path.h"
#include "src/quern/loom/pugi_xml_node_reader.h"
#include "src/quern/loom/xml_node_reader.h"
#include "fuzz/anim_savable.h"
#include "fuzz/entries.h"
#include "fuzz/savable.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "q/io/ostream.h"
#include "q/io/registry.h"
#include "q/resources/group_resource_manager.h"
#include "tests/animation/golden_animations.h"
#include "tests/framework/video/ivf_encoder.h"
#include "tools/pak/pak_writer.h"
#include "platform/drop.h"
#include "win32/registry.h"

namespace fuzz {

namespace {

// A farm `depth` annexes deep, written with the header (or without it, in the legacy form).
std::string farm_stream(int depth, bool legacy, bool lengths) {
  // The root farm's write is called directly, so its fields follow the header with no object
  // record around them. In the legacy form they start at byte 0, and the lengths argument has no
  // effect.
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::Registry1 legacy_registry;
  quern::io::OStream out(&sink, legacy ? &legacy_registry : nullptr);
  if (legacy) {
    out.set_flags(0);
  } else {
    // Flags are set before the header goes out, so that header and body are written under the same
    // flags.
    if (!lengths) out.set_flags(0);
    out.write_header();
  }
  fuzz_savable::sample_farm(depth)->write(out);
  return sink.str();
}

// Binary mode keeps CR LF pairs and the 0x1A byte as they are. A file that can't be opened gives
// an empty string, not an error.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Highest byte first: 24 goes out as 00 00 00 18.
void put_be32(std::string* s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s->push_back(static_cast<char>(v >> shift));
}

// Lowest byte first: 16 goes out as 10 00 00 00.
void put_le32(std::string* s, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) s->push_back(static_cast<char>(v >> shift));
}

// A Sun audio file: header, then the samples.
std::string au_file(uint32_t encoding, uint32_t channels, const std::string& samples) {
  std::string s = ".snd";
  // Five words after the 4-byte magic make 4 + 5 * 4 = 24 bytes, which is the data offset in the
  // first word. The size word comes from the string itself, so header and samples can't disagree.
  for (uint32_t v : {24u, static_cast<uint32_t>(samples.size()), encoding, 8000u, channels}) put_be32(&s, v);
  return s + samples;
}

// Holds a declaration, a comment, both kinds of quotes, entities, an empty element and a
// processing instruction. The node and pak seeds don't depend on its wording, but the parser seeds
// and the first archive both contain it.
const char kXml[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- crops of the valley -->\n"
    "<crops season=\"spring\" count='2'>\n"
    "  <crop name=\"wheat\" days=\"4\">golden &amp; tall &lt;3</crop>\n"
    "  <crop name=\"pumpkin\" days=\"9\"/>\n"
    "  <?note keep dry?>\n"
    "</crops>\n";

}  // namespace

std::vector<std::string> object_stream_seeds() {
  // No annex, then two nested annexes, then one annex with the stream flags cleared.
  return {farm_stream(0, false, true), farm_stream(2, false, true), farm_stream(1, false, false)};
}

std::vector<std::string> legacy_object_stream_seeds() { return {farm_stream(0, true, false), farm_stream(1, true, false)}; }

std::vector<std::string> pak_archive_seeds() {
  std::vector<std::string> seeds;
  // The first archive has folders in its names and line ends in its data. The second has two names
  // that differ only in case and a file of zero length.
  const std::vector<std::vector<PakSource>> archives = {
      {{"data\\crops.xml", {0x1234, 0x01D0}, kXml}, {"data\\readme.txt", {0, 0}, "line one\r\nline two\r\n"}},
      {{"a.txt", {0, 0}, "a"}, {"A.TXT", {1, 0}, "again"}, {"empty", {0, 0}, ""}},
  };
  for (const auto& sources : archives) {
    const std::vector<uint8_t> image = BuildPakImage(sources);
    seeds.emplace_back(image.begin(), image.end());
  }
  return seeds;
}

std::vector<std::string> xml_parser_seeds() {
  std::string utf16 = "\xFF\xFE";
  // Puts a zero after each byte, which gives little-endian UTF-16 for codes below 256: the byte D0
  // becomes D0 00, the character U+00D0. The loop stops at the literal's end, so no terminator is
  // added.
  for (const char* c = "<a b=\"\xD0\">x</a>"; *c; ++c) {
    utf16 += *c;
    utf16 += '\0';
  }
  return {kXml, std::string("\xEF\xBB\xBF") + "<r><t>\xD0\x96</t></r>", utf16};
}

std::vector<std::string> node_document_seeds() {
  namespace xml = quern::loom::xml;
  std::vector<std::string> seeds;
  // The node writer, in windows-1251 and in UTF-8.
  for (int encoding : {0, 1}) {
    xml::XmlNodeReader nodes;
    nodes.set_encoding(encoding);
    xml::set_attribute(nodes, "crops/crop", "name", L"wheat");
    xml::set_attribute(nodes, "crops/crop", "days", L"4");
    xml::set_attribute(nodes, "crops/barn", "owner", std::wstring(L"\x0410\x043D\x044F"));
    const std::string path = scratch_folder() + "/seed_nodes.xml";
    if (nodes.save(path)) seeds.push_back(file_bytes(path));
  }
  // The pugixml document's writer.
  xml::PugiXmlNodeReader document;
  xml::set_attribute(document, "crops/crop", "name", L"pumpkin");
  xml::add_element_by_path(document, "crops/list./item");
  const std::string path = scratch_folder() + "/seed_document.xml";
  if (xml::save_document(document, path)) seeds.push_back(file_bytes(path));
  return seeds;
}

std::vector<std::string> flat_xml_seeds() {
  std::vector<std::string> seeds = node_document_seeds();
  // Adds a root attribute and a list with two items of the same name, which the written documents
  // lack.
  seeds.push_back("<root version=\"2\"><list.><item name=\"a\"/><item name=\"b\"/></list.></root>");
  return seeds;
}

std::vector<std::string> skin_files_seeds() {
  std::vector<std::string> seeds = node_document_seeds();
  // A windows-1251 skin with a root attribute, pairs, a colour, a number and an element text.
  seeds.push_back(
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root title=\"\xD4\xE5\xF0\xEC\xE0\">\r\n<menu>"
      "<play position=\"10,20\" color=\"255,0,0,128\" speed=\"2.9\" path=\"s%n%\">\xC8\xE3\xF0\xE0</play>"
      "</menu>\r\n<app title=\"  x  \"/>\r\n</root>\r\n");
  return seeds;
}

std::vector<std::string> config_file_seeds() {
  quern::loom::ConfigRegistry registry;
  registry.set_float("app/@dt", 0.032f);
  registry.set_int("app/@mouse_hover_time", -1);
  registry.set_bool("debug/@cheats_enabled", true);
  // Adds to a name that set_bool has just used, so the registry gets two values for one key.
  registry.add("debug/@cheats_enabled", quern::loom::ConfigAttribute("0"));
  registry.add("options/@name", quern::loom::ConfigAttribute("\xcf\xf0\xe8\xe2\xe5\xf2"));
  const std::string path = scratch_folder() + "/seed.cfg.xml";
  std::vector<std::string> seeds;
  if (registry.save(path)) seeds.push_back(file_bytes(path));
  // Edge values by hand: a minus sign with no digits, and 4294967295, the largest unsigned 32-bit
  // number, which does not fit a signed one.
  seeds.push_back("<root><options music_volume=\"-\" full_screen=\"1\"><deep x=\"4294967295\"/></options></root>");
  return seeds;
}

std::vector<std::string> log_rules_seeds() {
  // Written by hand: short rules under bare section names, then spaces, comments and quotes in odd
  // places, then an escape inside a quoted name with no section after it.
  return {"[!]\n+*\n[*]\n+*\n", "; comment\n[quern.io] w -* e=5 i +3\n#define x\n['q' ]\n= 0\n",
          "[\"a\\tb\"] error = -2 // end\n"};
}

std::vector<std::string> group_resource_state_seeds() {
  quern::resources::GroupResourceManager manager;
  manager.previous_load_times["loom::image_f?_data/a.png_o?_"] = 12;
  manager.group("menu")->add_resource("loom::image", "data/a.png", "");
  manager.group("menu")->add_resource("loom::font", "data/f.font", "big");
  manager.group("farm")->add_resource("quern::loom::sound", "data/sounds/x.ogg", "");
  // The path must be set before save_state, because the seed is read back from it.
  manager.state_path = scratch_folder() + "/seed_grm.dat";
  manager.save_state();
  return {file_bytes(manager.state_path)};
}

std::vector<std::string> drop_file_list_seeds() {
  // As the drop layer makes it: wide names.
  HGLOBAL made = platform::ole::make_file_list({"/home/a.png", "/дом/б.txt"}, POINT{12, 34});
  // The block is copied with its full size while it is locked, since the list holds zero bytes and
  // a plain C string would end at the first one.
  std::string wide(static_cast<const char*>(GlobalLock(made)), GlobalSize(made));
  GlobalUnlock(made);
  GlobalFree(made);
  // Narrow windows-1251 names after a 20-byte head: pFiles 20, point (5, 6), fNC 0, fWide 0.
  std::string narrow("\x14\0\0\0\x05\0\0\0\x06\0\0\0\0\0\0\0\0\0\0\0", 20);
  // Lengths are given because of the zeros inside: 8 characters and a zero, then 7 and a zero,
  // then the zero that ends the list, 18 bytes in all.
  narrow += std::string("C:\\a.txt\0\xe4\xee\xec.png\0\0", 18);
  return {wide, narrow};
}

std::vector<std::string> registry_store_seeds() {
  using platform::registry::Hive;
  using platform::registry::Key;
  Hive hive;
  Key* key = nullptr;
  hive.create({u"Software", u"Fern Hollow", u"Game"}, &key);
  platform::registry::Value text;
  text.name = u"Player";
  text.type = REG_SZ;
  // The terminator is part of the value, so the four characters become 8 bytes of little-endian
  // UTF-16.
  for (char c : std::string("Ada\0", 4)) {
    text.data.push_back(static_cast<uint8_t>(c));
    text.data.push_back(0);
  }
  // The map key is the folded name, while the value keeps its own spelling in name.
  key->values[platform::registry::fold_name(text.name)] = text;
  platform::registry::Value number;
  number.name = u"Volume";
  number.type = REG_DWORD;
  number.data = {80, 0, 0, 0};
  key->values[platform::registry::fold_name(number.name)] = number;
  // Moves key to another node, so both values must be stored before this call. The new key stays
  // without values.
  hive.create({u"Software", u"Fern Hollow", u"Empty"}, &key);
  return {hive.to_text(), Hive().to_text()};
}

std::vector<std::string> text_file_seeds() {
  // Through the run-time's text mode: line ends go out as CR LF.
  const std::string path = scratch_folder() + "/seed.txt";
  FILE* f = platform::fs::fopen(path.c_str(), "w");
  if (!f) return {};
  // Each line feed becomes CR LF on the way out, and the last line stays open. The file is closed
  // before it is read back, so that nothing is left in the buffer.
  std::fputs("first line\nsecond\n\nlast without end", f);
  std::fclose(f);
  // The second seed adds a doubled CR and then 0x1A, the end-of-file mark of Windows text mode,
  // with more text behind it.
  return {file_bytes(path), file_bytes(path) + "\r\r\n\x1A after the end"};
}

std::vector<std::string> play_list_seeds() {
  // Line ends of both kinds, an empty line, a last line without end and one past 1023 characters.
  return {"data/music/menu.ogg\r\n\r\ndata/music/game.ogg\nlast",
          std::string(1500, 'n') + "\r\n" + std::string(1023, 'm') + "\r"};
}

std::vector<std::string> particle_definition_seeds() {
  // An endless sparkle with every field set, then a burst: not relative, a lifetime of 0.25 s.
  const std::string sparkle(
      "\xef\xbe\xad\xde\x19\x00\x00\x00\x00\x00\x80\xbf\x00\x00\x00\x3f"
      "\x00\x00\x80\x3f\x00\x00\xc0\x3f\x00\x00\x80\x3e\x01\xaa\xbb\xcc"
      "\x00\x00\xc8\x42\x00\x00\x48\x43\x00\x00\x48\xc2\x00\x00\x48\x42"
      "\x00\x00\x20\x41\x00\x00\xa0\x41\x00\x00\x96\xc3\x00\x00\x96\x43"
      "\x00\x00\x80\x3f\x00\x00\x00\x3f\x00\x00\x80\x3e\x00\x00\x00\x00"
      "\x00\x00\x40\x40\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x00\x3f"
      "\x00\x00\x80\x3e\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x40\x3f"
      "\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x40\x3f",
      128);
  std::string burst = sparkle;
  // Patches the lifetime in bytes 8 to 11 with 0.25 as a little-endian float, and on the next line
  // clears the relative flag in byte 28. Both offsets depend on the record's layout, and the size
  // stays 128.
  burst.replace(8, 4, "\x00\x00\x80\x3e", 4);
  burst[28] = 0;
  return {sparkle, burst};
}

std::vector<std::string> font_descriptor_seeds() {
  // Every command once, a comment, quotes, escapes and a multi-line command.
  const std::wstring text =
      L"# seed\r\nDefine STRIP 'strip.png'; Define NOTE 'a;b \\' c';\n"
      L"SetDefaultPointSize 12;\nCreateLayer Main;\nLayerSetImage Main STRIP;\n"
      L"CreateHorzSpanRectList Cells (0 0 99 10) (4 5 6);\n"
      L"LayerSetImageMap Main\n  ('A' 'V' '\u0416')\n  Cells;\n"
      L"LayerSetCharWidths Main ('A' 'V' '\u0416') (5 6 7);\nLayerSetCharOffsets Main ('A') ((1 -1));\n"
      L"LayerSetKerningPairs Main ('AV' 'VA') (-2 200);\nLayerSetAscent Main 8;\nLayerSetAscentPadding Main 1;\n"
      L"LayerSetLineSpacingOffset Main 2;\nLayerSetSpacing Main 1;\nLayerSetPointSize Main 12;\n"
      L"LayerSetDefaultHeight Main 11;\nLayerPointRange Main 10 -1;\nLayerSetDrawMode Main 1;\n"
      L"LayerSetCharOrders Main ('A') (2);\nCreateLayerFrom Shadow Main;\nLayerSetColorMult Shadow (0 0 0 0.5);\n"
      L"LayerSetColorAdd Shadow (0.1 0 0 0);\nLayerSetOffset Shadow (1 1);\nLayerSetBaseOrder Shadow -1;\n"
      L"LayerRequireTags Shadow ('shadow' '\u0436\u0438\u0440');\nLayerExcludeTags Main (\"small\");\n";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // One pass makes both byte orders from the same units: U+0416 is added as 16 04 to the first and
  // 04 16 to the second. The byte order marks are already in place.
  for (char16_t u : platform::wide_to_utf16(text)) {
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  // The third form is windows-1251 with no mark in front, so a reader has to tell it from the
  // other two by that.
  return {le, be, platform::wide_to_cp1251(text)};
}

std::vector<std::string> animation_records_seeds() {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  out.write_header();
  // As with the farm, the node's write is called directly after the header.
  fuzz_anim::sample_node()->write(out);
  return {sink.str()};
}

std::vector<std::string> a3d_objects_seeds() { return {fuzz_anim::sample_scene()}; }

std::vector<std::string> a3d_files_seeds() {
  std::vector<std::string> seeds;
  // Reuses the animation tests' sample files, so a file added there becomes a seed here too.
  for (const auto& golden : anim_golden::goldens()) seeds.push_back(golden.bytes);
  return seeds;
}

std::vector<std::string> ivf_video_seeds() {
  // Four flat frames; the same with the frame count left to be counted and with an odd rate.
  const std::string plain = ivf_fixture::encode({{16, 128, 128}, {235, 128, 128}, {81, 90, 240}, {41, 240, 110}});
  std::string counted = plain;
  // Patches a copy, so the plain video keeps its true count and the two differ in nothing but that
  // field.
  ivf_fixture::set_frame_count(counted, 0);
  ivf_fixture::Options odd;
  // Neither 17 nor 9 divides by 2, so any half-size plane has to round.
  odd.width = 17;
  odd.height = 9;
  odd.rate = 25;
  return {plain, counted, ivf_fixture::encode({{126, 128, 128}, {16, 128, 128}}, odd)};
}

std::vector<std::string> image_file_seeds() {
  // PNG and JPEG from the project's writers; TGA and GIF, which it never writes, by hand.
  ImageCodecs::Image image;
  uint32_t* bits = image.Allocate(5, 3);
  // Each colour byte grows by its own step and none carries into the next: pixel 14 is 0x80EED2B6.
  // The top byte stays 0x80, so all pixels are half transparent.
  for (int i = 0; i < 15; ++i) bits[i] = 0x80000000u | (i * 0x00110F0Du);
  const std::string png = scratch_folder() + "/seed.png";
  const std::string jpeg = scratch_folder() + "/seed.jpg";
  // If either writer fails, no seeds are returned at all, not even the two typed by hand.
  if (!ImageCodecs::WritePNG(png, image) || !ImageCodecs::WriteJPEG(jpeg, image, 80)) return {};
  // An 18-byte header, then two pixels of 4 bytes. These strings take explicit lengths because
  // they hold zero bytes.
  std::string tga("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\1\0\x20\x08", 18);
  tga += std::string("\x10\x20\x30\xFF\x40\x50\x60\x80", 8);
  // 3 by 2, four grey colours, a transparent index, LZW codes that grow and repeat.
  std::string gif("GIF89a\x03\0\x02\0\x81\0\0", 13);
  // Four colours of 3 bytes each, 12 in all.
  gif += std::string("\0\0\0\x40\x40\x40\x80\x80\x80\xFF\xFF\xFF", 12);
  gif += std::string("!\xF9\x04\x01\0\0\x03\0", 8);
  gif += std::string(",\0\0\0\0\x03\0\x02\0\0\x02\x03\x8C\x7C\x05\0;", 17);
  return {file_bytes(png), file_bytes(jpeg), tga, gif};
}

std::vector<std::string> sound_file_seeds() {
  const std::string muLaw = au_file(1, 1, "\xFF\xF0\x70\x80\x00\x81\x01\x7F");
  const std::string linear = au_file(2, 2, std::string("\x00\x7F\x80\xFF\x10\x20\x30\x40", 8));
  // A plain WAVE with an odd-sized chunk between format and data.
  std::string wave = "RIFF";
  // Size of what follows this field: 4 for WAVE, 24 for the format chunk, 11 for LIST with its 3
  // bytes and no padding, and 16 for data, 55 in all. Changing a chunk means changing its term.
  put_le32(&wave, 4 + 24 + 11 + 16);
  wave += "WAVEfmt ";
  put_le32(&wave, 16);
  wave += std::string("\x01\x00\x01\x00\x40\x1F\x00\x00\x80\x3E\x00\x00\x02\x00\x10\x00", 16);
  wave += "LIST";
  put_le32(&wave, 3);
  wave += "abc";
  wave += "data";
  put_le32(&wave, 8);
  wave += std::string("\x00\x01\x00\x02\x00\x03\x00\x04", 8);
  std::vector<std::string> seeds = {muLaw, linear, wave};

  // The decoded-sound cache the loader writes for the Sun audio file.
  Loom::DSoundManager& manager = sound_manager();
  const std::string source = scratch_folder() + "/seed_sound.au";
  const std::string cache = scratch_folder() + "/seed_sound_cache.wav";
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // the loader opens it.
  std::ofstream(source, std::ios::binary) << muLaw;
  if (manager.LoadAuSound(1, source) && manager.WriteCachedSound(1, cache, source)) seeds.push_back(file_bytes(cache));
  // Done whether or not the load or the cache worked, so that sound 1 is not left behind in the
  // manager.
  manager.ReleaseSound(1);
  return seeds;
}

std::vector<std::string> resource_manifest_seeds() {
  // Every entry kind and attribute once, over two groups.
  return {"<?xml version=\"1.0\"?>\n<ResourceManifest>\n<!-- seed -->\n<Resources id=\"Menu\">\n"
          "<SetDefaults path=\"gfx\\\" idprefix=\"IMG_\"/>\n"
          "<Image path=\"a.png\" anim=\"PingPong\" rows=\"2\" cols=\"5\" framedelay=\"3\" begindelay=\"9\" "
          "enddelay=\"4\" perframedelay=\"1, 2,3\" framemap=\"0,1\" alphacolor=\"ff00ff\" noalpha=\"\"/>\n"
          "<Image id=\"p\" path=\"!program\" alphaimage=\"a_.png\" alphagrid=\"g.png\" variant=\"x\" a4r4g4b4=\"\"/>\n"
          "<Sound path=\"click.ogg\" volume=\"0.5\" pan=\"-20\"/>\n</Resources>\n"
          "<Resources id=\"Fonts\">\n<Font id=\"t\" path=\"fonts\\title.txt\" tags=\"big, red\"/>\n"
          "<Font id=\"u\" path=\"FONTS/Title.txt\"/>\n<Font id=\"r\" path=\"!ref:t\"/>\n"
          "<Font id=\"s\" path=\"!sys:Sans\" size=\"12\" bold=\"\" italic=\"\" underline=\"\" shadow=\"\"/>\n"
          "<Font id=\"i\" path=\"f.txt\" image=\"f.png\"/>\n</Resources>\n</ResourceManifest>\n"};
}

std::vector<std::string> sprite_frames_seeds() {
  // Two trimmed frames, none, and the two again behind the count marker (which no writer writes).
  quern::loom::AnimationOptimizedData table;
  // Only some fields are set; the rest keep their defaults. From left to right the frames span 17
  // and 13, less than the full width of 24.
  table.frames.resize(2);
  table.frames[0].left = 3;
  table.frames[0].right = 20;
  table.frames[0].bottom = 30;
  table.frames[1].offset_x = 4;
  table.frames[1].left = 20;
  table.frames[1].right = 33;
  table.frames[1].bottom = 28;
  table.frame_size = quern::math::Dimensions2<int>(24, 32);
  const std::string path = scratch_folder() + "/seed_anim.dat";
  std::vector<std::string> seeds;
  table.save(path);
  // Read back at once, because the empty table is saved over the same file.
  seeds.push_back(file_bytes(path));
  table.frames.clear();
  table.save(path);
  seeds.push_back(file_bytes(path));
  std::string marked = seeds[0];
  // Slips the four marker bytes in after the first byte. It starts from seeds[0], so the table
  // with two frames has to be pushed first.
  marked.insert(1, std::string("\xFE\xFF\xFF\xFF", 4));
  seeds.push_back(marked);
  return seeds;
}

std::vector<std::string> positions_path_seeds() {
  // A path of three points as written, and the same behind the count marker (which no writer
  // writes).
  quern::loom::PositionsPath path;
  const quern::math::Point2<int> points[] = {{0, 0}, {100, 0}, {100, 50}};
  path.add_points(points, 3);
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  out.write_header();
  path.write(out);
  const std::string written = sink.str();
  // The path's own data is the last 40 bytes: four 4-byte words, then six coordinates for the
  // three points. Whatever stands before that is the header, so its length need not be known.
  // Another number of points, or a change in what the path writes, changes this sum.
  const std::string header = written.substr(0, written.size() - 4 * (4 + 6));
  std::string marked = written;
  // Skips three of the four leading words, so the marker lands in front of the fourth, 28 bytes
  // from the end of the written data: that word and 24 bytes of points.
  marked.insert(header.size() + 12, std::string("\xFE\xFF\xFF\xFF", 4));
  return {written, marked};
}

}  // namespace fuzz
