#pragma once
// A symbol provider standing in for debug information: frame parameters by pc, and a small type
// table (pointers, basic types, classes by name).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win32/dbghelp.h"

namespace crash_test {

class FakeSymbols : public platform::debug::SymbolProvider {
 public:
  struct Type {
    DWORD tag = 0;
    DWORD base = 0;    // basic types
    DWORD target = 0;  // pointers
    std::u16string name;
  };

  FakeSymbols() { platform::debug::set_symbol_provider(this); }
  ~FakeSymbols() override { platform::debug::set_symbol_provider(nullptr); }

  // Type ids for the common shapes; each call adds a row.
  ULONG basic(DWORD code) { return add({SymTagBaseType, code, 0, u""}); }
  ULONG pointer_to(ULONG target) { return add({SymTagPointerType, 0, target, u""}); }
  ULONG class_named(const std::u16string& name) { return add({SymTagUDT, 0, 0, name}); }

  std::map<DWORD64, std::vector<platform::debug::FrameSymbol>> frames;
  // Called on every frame query; a test may block here to hold the walker.
  std::function<void()> on_query;

  std::vector<platform::debug::FrameSymbol> frame_symbols(DWORD64 pc) override {
    if (on_query) on_query();
    auto it = frames.find(pc);
    return it == frames.end() ? std::vector<platform::debug::FrameSymbol>() : it->second;
  }
  bool type_number(ULONG id, IMAGEHLP_SYMBOL_TYPE_INFO get, DWORD* value) override {
    auto it = types_.find(id);
    if (it == types_.end()) return false;
    switch (get) {
      case TI_GET_SYMTAG: *value = it->second.tag; return true;
      case TI_GET_BASETYPE: *value = it->second.base; return it->second.tag == SymTagBaseType;
      case TI_GET_TYPE: *value = it->second.target; return it->second.tag == SymTagPointerType;
      default: return false;
    }
  }
  bool type_name(ULONG id, std::u16string* name) override {
    auto it = types_.find(id);
    if (it == types_.end() || it->second.tag != SymTagUDT) return false;
    *name = it->second.name;
    return true;
  }

 private:
  ULONG add(const Type& t) {
    types_[++next_] = t;
    return next_;
  }
  std::map<ULONG, Type> types_;
  ULONG next_ = 100;
};

}  // namespace crash_test
