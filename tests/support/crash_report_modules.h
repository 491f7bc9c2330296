#pragma once
// Checks a crash report's module names against the memory map of the process that faulted: every
// address the report names by module and "section:offset" must lie in a mapping of that module's
// file, at the file offset its section and offset give.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

struct Mapping {
  unsigned long long start = 0, end = 0, offset = 0;
  bool executable = false;
  std::string path;
};

// The lines of /proc/PID/maps text that map a file (or a bracketed kernel area).
inline std::vector<Mapping> parse_maps(const std::string& text) {
  std::vector<Mapping> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    Mapping m;
    char perms[8] = {};
    int path_at = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &m.start, &m.end, perms, &m.offset, &path_at) < 4 ||
        path_at <= 0 || static_cast<size_t>(path_at) >= line.size())
      continue;
    m.executable = perms[2] == 'x';
    m.path = line.substr(static_cast<size_t>(path_at));
    out.push_back(m);
  }
  return out;
}

inline const Mapping* mapping_of(const std::vector<Mapping>& maps, unsigned long long address) {
  for (const Mapping& m : maps)
    if (address >= m.start && address < m.end) return &m;
  return nullptr;
}

inline std::string file_name_part(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The file offset of a report's "section:offset" in an ELF file: sections are its loaded
// segments, 1-based, in program-header order. -1 when the file or section is not there.
inline long long elf_file_offset(const std::string& path, unsigned section, unsigned long long offset) {
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || header.e_ident[EI_CLASS] != ELFCLASS64) return -1;
  unsigned number = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof ph));
    if (!in.read(reinterpret_cast<char*>(&ph), sizeof ph)) return -1;
    if (ph.p_type == PT_LOAD && ++number == section) return static_cast<long long>(ph.p_offset + offset);
  }
  return -1;
}

// One address the report names by module.
struct NamedAddress {
  unsigned long long address = 0;
  unsigned section = 0;
  unsigned long long offset = 0;
  std::string module;
};

// The fault's "Module:" and "Logical Address:" lines first, then every stack line that names a
// module, in either listing's form. Lines end with CR LF (or CR CR LF, as crash.txt stores them).
inline std::vector<NamedAddress> named_addresses(const std::string& report) {
  std::vector<NamedAddress> out;
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const std::regex first(".* at address ([0-9A-F]+) in thread .*");
  const std::regex walk("([0-9A-F]{8,16}) ([0-9A-F]{8,16}) ([0-9A-F]{4}):([0-9A-F]{8}) (.*)");
  const std::regex frames("([0-9A-F]{8,16})  ([0-9A-F]{8,16})  ([0-9A-F]{4}):([0-9A-F]{8}) (.*)");
  std::smatch m;
  for (size_t i = 0; i < lines.size(); ++i) {
    NamedAddress a;
    if (i == 0 && std::regex_match(lines[0], m, first) && lines.size() > 2 && lines[1].rfind("Module: ", 0) == 0) {
      a.address = std::stoull(m[1], nullptr, 16);
      a.module = lines[1].substr(8);
      unsigned section = 0;
      unsigned long long offset = 0;
      if (std::sscanf(lines[2].c_str(), "Logical Address: %4X:%8llX", &section, &offset) != 2) continue;
      a.section = section;
      a.offset = offset;
    } else if (std::regex_match(lines[i], m, walk)) {
      a.address = std::stoull(m[2], nullptr, 16);
    } else if (std::regex_match(lines[i], m, frames)) {
      a.address = std::stoull(m[1], nullptr, 16);
    } else {
      continue;
    }
    if (i != 0) {
      a.section = static_cast<unsigned>(std::stoul(m[3], nullptr, 16));
      a.offset = std::stoull(m[4], nullptr, 16);
      a.module = m[5];
    }
    out.push_back(a);
  }
  return out;
}

// Every address named in the report is named by the mapping that holds it, at its offset in
// that file; an address left unnamed lies in no executable mapping of a file. Returns the fault
// address's module name ("" when the report has none).
inline std::string expect_modules_as_mapped(const std::string& report, const std::string& maps_text) {
  const std::vector<Mapping> maps = parse_maps(maps_text);
  const std::vector<NamedAddress> named = named_addresses(report);
  EXPECT_FALSE(named.empty()) << report;
  std::string fault_module;
  for (size_t i = 0; i < named.size(); ++i) {
    const NamedAddress& a = named[i];
    char label[96];
    std::snprintf(label, sizeof label, "address %llX, %04X:%08llX %s", a.address, a.section, a.offset,
                  a.module.c_str());
    SCOPED_TRACE(label);
    const Mapping* m = mapping_of(maps, a.address);
    if (i == 0) fault_module = a.module;
    if (a.module.empty()) {
      EXPECT_TRUE(!m || !m->executable || m->path.empty() || m->path[0] != '/') << m->path;
      continue;
    }
    EXPECT_NE(m, nullptr) << "named, but in no mapping\n" << maps_text;
    if (!m) continue;
    EXPECT_EQ(a.module, file_name_part(m->path));
    if (m->path.empty() || m->path[0] != '/') continue;
    EXPECT_EQ(elf_file_offset(m->path, a.section, a.offset), static_cast<long long>(a.address - m->start + m->offset));
  }
  return fault_module;
}

}  // namespace test_support
