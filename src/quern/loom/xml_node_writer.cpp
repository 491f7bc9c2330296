// XmlNodeReader::save: the hand-laid format of these files, byte for byte. Line ends are CR LF,
// written out here since the file is opened in binary.
#include <stdexcept>

#include "platform/text.h"
#include "q/file.h"
#include "q/io/file_stream.h"
#include "q/text.h"
#include "src/quern/loom/xml_node_reader.h"
#include "win32/text.h"

namespace quern::loom::xml {

namespace {

constexpr char kLineEnd[] = "\r\n";

class NodeWriter {
 public:
  NodeWriter(io::OStream& out, int encoding) : out_(out), encoding_(encoding) {}

  void put(const std::string& text) {
    if (!text.empty() && !out_.write_bytes(text.data(), static_cast<unsigned>(text.size()))) failed_ = true;
  }
  bool failed() const { return failed_; }

  void write(const Node& node, int depth) {
    if (node.name.empty()) return;
    const bool empty = node.children.empty() && node.text.empty();
    put(indent(depth) + "<" + name(node.name));
    if (!node.attributes.empty()) {
      put(kLineEnd);
      for (const auto& [key, attribute] : node.attributes)
        put(indent(depth + 1) + name(key) + "=\"" + escape(attribute.value()) + "\"" + kLineEnd);
      put(indent(depth));
    }
    put(empty ? "/>" : ">");
    for (const NodePtr& child : node.children) {
      put(kLineEnd);
      write(*child, depth + 1);
    }
    if (empty) return;
    if (!node.text.empty()) put(kLineEnd + indent(depth + 1) + escape(node.text));
    put(kLineEnd + indent(depth) + "</" + name(node.name) + ">");
  }

 private:
  static std::string indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

  // Names are windows-1251; a UTF-8 file gets them in UTF-8 so that it reads back the same.
  std::string name(const std::string& text) const {
    return encoding_ == 1 ? platform::cp1251_to_utf8(text) : text;
  }

  // The ampersand stays as it is; a line feed becomes "&cr;".
  std::string escape(const std::wstring& text) const {
    std::wstring escaped;
    for (wchar_t c : text) {
      switch (c) {
        case L'"': escaped += L"&quot;"; break;
        case L'<': escaped += L"&lt;"; break;
        case L'>': escaped += L"&gt;"; break;
        case L'\'': escaped += L"&apos;"; break;
        case L'\n': escaped += L"&cr;"; break;
        default: escaped += c; break;
      }
    }
    std::string out;
    if (encoding_ == 0) {
      to_narrow(escaped.c_str(), static_cast<int>(escaped.size()), out, CP_ACP);
    } else if (encoding_ == 1) {
      to_narrow(escaped.c_str(), static_cast<int>(escaped.size()), out, CP_UTF8);
    }
    return out;
  }

  io::OStream& out_;
  int encoding_;
  bool failed_ = false;
};

const char* declaration(int encoding) {
  switch (encoding) {
    case 0: return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
    case 1: return "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    default: return "<?xml version=\"1.0\" encoding=\"\"?>";
  }
}

}  // namespace

bool XmlNodeReader::save(const std::string& file_name) const {
  // Written whole or not at all: a write cut short never leaves a broken file where the old one was.
  return io::write_file_whole(file_name, kFileTruncate, 0, io::Stream::raw, [this](io::OStream& out) {
    NodeWriter writer(out, encoding_);
    if (encoding_ == 1) writer.put("\xEF\xBB\xBF");
    writer.put(std::string(declaration(encoding_)) + kLineEnd + kLineEnd);
    for (const NodePtr& root : roots_) writer.write(*root, 0);
    if (writer.failed()) throw std::runtime_error("the XML file could not be written whole");
  });
}

}  // namespace quern::loom::xml
