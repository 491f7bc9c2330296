/*
 * Turns a debug symbol into a readable name and a list of value texts. The constructor asks
 * DbgHelp for the symbol's type and peels off pointers until it reaches what they lead to.
 * add_values_() then walks the same chain in memory and adds a text for each step it can show.
 * Memory is probed before it is read, and a failed probe becomes a text in the list and ends the
 * walk.
 */
#include <cstdio>
#include <cstring>
#include <sstream>

#include "q/minidump.h"
#include "win32/text.h"

namespace quern {

namespace {


template <class T>
T read_as(DWORD64 address) {
  // Starts zeroed, so a read that copies nothing yields 0 and not stray bytes.
  T v{};
  platform::debug::read_memory(reinterpret_cast<const void*>(address), &v, sizeof v);
  return v;
}

bool bad(DWORD64 address, UINT_PTR size = 4) { return IsBadReadPtr(reinterpret_cast<const void*>(address), size) != 0; }

std::string type_name_of(HANDLE process, ULONG type_id) {
  const WCHAR* wide = nullptr;
  if (!SymGetTypeInfo(process, 0, type_id, TI_GET_SYMNAME, &wide) || !wide) return std::string();
  std::string narrow;
  // Only ASCII is kept; any other UTF-16 unit becomes one '?'.
  for (; *wide; ++wide) narrow += static_cast<char>(*wide < 0x80 ? *wide : '?');
  return narrow;
}

// Pads to eight hex digits and grows beyond them when needed: 0x2000 gives "0x00002000".
std::string pointer_text(DWORD64 value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%08llX", static_cast<unsigned long long>(value));
  return buffer;
}

template <class T>
std::string number_text(T v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

const char* TypeAndValue::basic_type_name(ULONG code) {
  switch (code) {
    case 0: return "no_type";
    case 1: return "void";
    case 2: return "char";
    case 3: return "WCHAR";
    case 6: return "int";
    case 7: return "UINT";
    case 8: return "float";
    case 9: return "BCD";
    case 10: return "bool";
    case 13: return "long";
    case 14: return "ULONG";
    case 25: return "currency";
    case 26: return "date";
    case 27: return "variant";
    case 28: return "complex";
    case 29: return "bit";
    case 30: return "BSTR";
    case 31: return "HRESULT";
    default: return "unknown_type";
  }
}

TypeAndValue::TypeAndValue(HANDLE process, const SYMBOL_INFO& symbol, DWORD64 frame_base,
                           const std::map<std::string, std::string>& aliases)
    : impl_(new Impl) {
  Impl& d = *impl_;
  d.address = frame_base + symbol.Address;
  ULONG type = symbol.TypeIndex;
  DWORD tag = 0;
  SymGetTypeInfo(process, 0, type, TI_GET_SYMTAG, &tag);
  // Each turn removes one pointer level: int** ends with depth 2 and the type int. If the pointee
  // cannot be queried, the tag stays that of a pointer, and add_values_() shows addresses but no
  // final value.
  while (tag == SymTagPointerType) {
    ++d.pointer_depth;
    DWORD next = 0;
    if (!SymGetTypeInfo(process, 0, type, TI_GET_TYPE, &next)) break;
    type = next;
    tag = 0;
    SymGetTypeInfo(process, 0, type, TI_GET_SYMTAG, &tag);
  }
  d.tag = tag;
  if (tag == SymTagUDT) {
    d.type_text = type_name_of(process, type);
  } else if (tag == SymTagBaseType) {
    DWORD base = 0;
    SymGetTypeInfo(process, 0, type, TI_GET_BASETYPE, &base);
    d.base_type = base;
    d.type_text = basic_type_name(base);
  }
  // Aliases must be applied before add_values_() runs, because it picks a layout by comparing this
  // text with names such as "string" and "Vector3F".
  auto alias = aliases.find(d.type_text);
  if (alias != aliases.end()) d.type_text = alias->second;
  d.name = d.type_text + std::string(static_cast<size_t>(d.pointer_depth), '*') + " " + symbol.Name;
  add_values_(d.address, d.pointer_depth);
}

// Shows what lies at the address and follows pointers until depth reaches 0. For an int* stored at
// 0x1000 that holds 0x2000, where a 7 lies, the texts are "0x00002000" and "7".
void TypeAndValue::add_values_(DWORD64 address, int depth) {
  Impl& d = *impl_;
  std::vector<std::string>& out = d.values;
  if (depth == 0 && d.tag == SymTagBaseType) {
    if (bad(address)) {
      out.push_back("<bad ptr>");
      return;
    }
    switch (d.base_type) {
      case 2: out.push_back(std::string("'") + read_as<char>(address) + "'"); break;
      case 3: out.push_back(number_text(static_cast<unsigned>(read_as<uint16_t>(address)))); break;
      case 6:
      case 13:
      case 31: out.push_back(number_text(read_as<int32_t>(address))); break;
      case 7:
      case 14: out.push_back(number_text(read_as<uint32_t>(address))); break;
      case 8: out.push_back(number_text(read_as<float>(address))); break;
      case 10: out.push_back(read_as<bool>(address) ? "true" : "false"); break;
      // A base type without a case adds no text, so the list can stay empty.
      default: break;
    }
    return;
  }
  if (depth == 0) {
    if (d.tag != SymTagUDT) return;
    const bool is_string = d.type_text == "string";
    const bool is_float3 = d.type_text == "Vector3F" || d.type_text == "Point3F";
    const bool is_int3 = d.type_text == "Vector3I" || d.type_text == "Point3I";
    if (!is_string && !is_float3 && !is_int3) return;
    // A string is taken as one character pointer at its start; the other layouts are three 4-byte
    // values at offsets 0, 4 and 8, hence 12.
    if (bad(address, is_string ? sizeof(void*) : 12)) {
      out.push_back("<bad ptr>");
      return;
    }
    if (is_string) {
      const char* text = read_as<const char*>(address);
      out.push_back(IsBadStringPtrA(text, ~UINT_PTR(0)) ? "<bad string>" : "\"" + std::string(text) + "\"");
      return;
    }
    std::string v = "{";
    for (int i = 0; i < 3; ++i) {
      if (i) v += ", ";
      v += is_float3 ? number_text(read_as<float>(address + 4 * i)) : number_text(read_as<int32_t>(address + 4 * i));
    }
    out.push_back(v + "}");
    return;
  }
  if (bad(address, sizeof(void*))) {
    out.push_back("<bad ptr>");
    return;
  }
  const DWORD64 pointer = read_as<DWORD64>(address);
  // Character pointers end the walk as quoted text, without their address. A char** gives one
  // address first and then the text.
  if (depth == 1 && d.tag == SymTagBaseType && (d.base_type == 2 || d.base_type == 3)) {
    if (d.base_type == 2) {
      const char* text = reinterpret_cast<const char*>(pointer);
      out.push_back(IsBadStringPtrA(text, ~UINT_PTR(0)) ? "<bad string>" : "\"" + std::string(text) + "\"");
    } else {
      const WCHAR* text = reinterpret_cast<const WCHAR*>(pointer);
      if (IsBadStringPtrW(text, ~UINT_PTR(0))) {
        out.push_back("<bad string>");
      } else {
        const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
        // Length -1 makes n include the terminator, which the resize below cuts off. If the size
        // query fails, the single zero byte leaves an empty text.
        std::string narrow(n > 0 ? static_cast<size_t>(n) : 1, '\0');
        WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], n, nullptr, nullptr);
        narrow.resize(std::strlen(narrow.c_str()));
        out.push_back("\"" + narrow + "\"");
      }
    }
    return;
  }
  out.push_back(pointer_text(pointer));
  add_values_(pointer, depth - 1);
}

}  // namespace quern
