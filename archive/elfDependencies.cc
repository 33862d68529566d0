/*
 * Reads from a mapped ELF file what it needs of a loader and what it offers as a library, plus two
 * helpers: the standard library directories for a machine name, and the highest dotted version in
 * a list. elfReader decodes numbers in the file's class and byte order, and throws through damaged
 * when a read would leave the file. readElfDependencies walks the program headers first, filling
 * elfReader::loads. offsetOf needs those segments before any dynamic-section address can become a
 * file offset.
 */
#include "archive/elfDependencies.h"

#include <elf.h>

#include <cstring>

#include "archive/mappedFile.h"
#include "util/pathText.h"
#include "util/strings.h"

namespace {

// Reads the file's numbers in its own byte order and word size, and turns
// the dynamic section's addresses into file offsets through its loadable
// segments. Every read is checked against the file's length.
class elfReader {
 public:
  elfReader(const mappedFile& file, const std::string& path)
      : file(file), path(path) {
    const unsigned char* ident = file.data();
    wide = ident[EI_CLASS] == ELFCLASS64;
    big = ident[EI_DATA] == ELFDATA2MSB;
    if (!wide && ident[EI_CLASS] != ELFCLASS32) damaged("an unknown class");
    if (!big && ident[EI_DATA] != ELFDATA2LSB) damaged("an unknown byte order");
  }

  [[noreturn]] void damaged(const char* what) const {
    throwMessage("'%s' is a damaged ELF file: %s", path.c_str(), what);
  }

  uint64_t number(uint64_t offset, size_t width) const {
    if (!file.holds(offset, width)) damaged("a table lies outside the file");
    const unsigned char* p = file.data() + offset;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
      value |= (uint64_t)p[big ? width - 1 - i : i] << (8 * i);
    return value;
  }
  uint64_t half(uint64_t offset) const { return number(offset, 2); }
  uint64_t word(uint64_t offset) const { return number(offset, 4); }
  // An address, offset or size: 8 bytes wide in a 64-bit file, else 4.
  uint64_t address(uint64_t offset) const {
    return number(offset, wide ? 8 : 4);
  }

  // The string at `offset` of a table that ends at `tableEnd`.
  std::string string(uint64_t offset, uint64_t tableEnd) const {
    // A tableEnd within the file bounds the memchr below, so a name with no terminator before
    // tableEnd throws instead.
    if (offset >= tableEnd || tableEnd > file.size())
      damaged("a name lies outside its string table");
    const char* start = reinterpret_cast<const char*>(file.data()) + offset;
    const void* end = memchr(start, '\0', tableEnd - offset);
    if (!end) damaged("a name has no end");
    return std::string(start, static_cast<const char*>(end));
  }

  // The file offset of virtual address `address`, through the loadable
  // segments.
  uint64_t offsetOf(uint64_t where) const {
    // Subtracting before comparing avoids overflowing address + fileSize. A segment at offset
    // 0x1000, address 0x401000, size 0x200 maps address 0x401010 to offset 0x1010. With no loads,
    // every lookup throws.
    for (const segment& s : loads)
      if (where >= s.address && where - s.address < s.fileSize)
        return s.offset + (where - s.address);
    damaged("an address lies in no loadable segment");
  }

  struct segment {
    uint64_t offset, address, fileSize;
  };
  std::vector<segment> loads;
  // These are references, so the reader must not outlive the mapped file or the path it was given.
  const mappedFile& file;
  const std::string& path;
  bool wide, big;
};

std::string machineName(uint64_t machine, bool big) {
  switch (machine) {
    case EM_X86_64:
      return "x86-64";
    case EM_AARCH64:
      return "aarch64";
    case EM_386:
      return "i386";
    case EM_ARM:
      return "arm";
    case EM_RISCV:
      return "riscv64";
    case EM_PPC64:
      // EM_PPC64 serves both byte orders, so the byte order picks the name.
      return big ? "ppc64" : "ppc64le";
    case EM_S390:
      return "s390x";
    default:
      // This name matches no kMultiarch entry, so standardLibraryDirectories gives only the
      // generic directories for it.
      return "machine " + std::to_string(machine);
  }
}

}  // namespace

bool readElfDependencies(const std::string& path,
                         elfDependencies* dependencies) {
  *dependencies = elfDependencies();
  mappedFile file(path);
  // This is checked before elfReader, whose constructor reads the class and byte-order bytes
  // without a length check. A file that is too short or has other magic is not ELF, rather than
  // damaged.
  if (file.size() < EI_NIDENT || memcmp(file.data(), ELFMAG, SELFMAG) != 0)
    return false;
  elfReader elf(file, path);
  bool wide = elf.wide;
  // e_machine is at 18 in both classes. e_phoff, e_phentsize and e_phnum are at 32, 54 and 56 in a
  // 64-bit header, and at 28, 42 and 44 in a 32-bit one.
  dependencies->machine = machineName(elf.half(18), elf.big);

  // Program headers: the interpreter, the loadable segments, the dynamic
  // section.
  uint64_t phOffset = elf.address(wide ? 32 : 28);
  uint64_t phSize = elf.half(wide ? 54 : 42);
  uint64_t phCount = elf.half(wide ? 56 : 44);
  // 56 and 32 bytes are each class's program header size, and the fields read below need that
  // much.
  if (phCount && phSize < (wide ? 56u : 32u))
    elf.damaged("its program headers are too small");
  uint64_t dynamicOffset = 0, dynamicSize = 0;
  for (uint64_t i = 0; i < phCount; ++i) {
    uint64_t at = phOffset + i * phSize;
    uint64_t type = elf.word(at);
    // These are p_offset, p_vaddr and p_filesz. A 64-bit header puts p_flags right after p_type,
    // which moves these fields to 8, 16 and 32 from 4, 8 and 16.
    uint64_t offset = elf.address(at + (wide ? 8 : 4));
    uint64_t address = elf.address(at + (wide ? 16 : 8));
    uint64_t fileSize = elf.address(at + (wide ? 32 : 16));
    if (!file.holds(offset, fileSize))
      elf.damaged("a segment lies outside the file");
    if (type == PT_LOAD) elf.loads.push_back({offset, address, fileSize});
    if (type == PT_INTERP)
      dependencies->interpreter = elf.string(offset, offset + fileSize);
    if (type == PT_DYNAMIC) {
      dynamicOffset = offset;
      dynamicSize = fileSize;
    }
  }
  // A file with no PT_DYNAMIC still reads successfully, with dynamic left false and no names.
  if (!dynamicSize) return true;
  dependencies->dynamic = true;

  // The dynamic section: names are offsets into its string table.
  uint64_t entrySize = wide ? 16 : 8;
  uint64_t strtab = 0, strsz = 0, verneed = 0, verneedNum = 0, verdef = 0,
           verdefNum = 0;
  bool hasStrtab = false, hasRunPath = false;
  std::vector<uint64_t> needed, runPaths, rPaths;
  uint64_t soname = 0;
  bool hasSoname = false;
  // Each entry is a tag and a value, each of address width. The loop stops at DT_NULL or at the
  // last whole entry, ignoring a trailing partial one.
  for (uint64_t at = dynamicOffset;
       at + entrySize <= dynamicOffset + dynamicSize; at += entrySize) {
    uint64_t tag = elf.address(at);
    uint64_t value = elf.address(at + entrySize / 2);
    if (tag == DT_NULL) break;
    switch (tag) {
      case DT_STRTAB:
        strtab = value;
        hasStrtab = true;
        break;
      case DT_STRSZ:
        strsz = value;
        break;
      case DT_NEEDED:
        needed.push_back(value);
        break;
      case DT_SONAME:
        soname = value;
        hasSoname = true;
        break;
      case DT_RUNPATH:
        runPaths.push_back(value);
        hasRunPath = true;
        break;
      case DT_RPATH:
        rPaths.push_back(value);
        break;
      case DT_VERNEED:
        verneed = value;
        break;
      case DT_VERNEEDNUM:
        verneedNum = value;
        break;
      case DT_VERDEF:
        verdef = value;
        break;
      case DT_VERDEFNUM:
        verdefNum = value;
        break;
      default:
        break;
    }
  }
  // Without a string table nothing can be named. That counts as damage only if a needed library or
  // a soname must be named.
  if (!hasStrtab) {
    if (!needed.empty() || hasSoname) elf.damaged("it has no string table");
    return true;
  }
  // DT_STRTAB holds a virtual address, which is translated here. If DT_STRSZ is absent, strsz
  // stays 0 and every name lookup then throws. strEnd < strOffset catches a size that wraps
  // around.
  uint64_t strOffset = elf.offsetOf(strtab);
  uint64_t strEnd = strOffset + strsz;
  if (strEnd < strOffset || strEnd > file.size())
    elf.damaged("its string table lies outside the file");
  auto name = [&](uint64_t offset) {
    return elf.string(strOffset + offset, strEnd);
  };
  for (uint64_t n : needed) dependencies->needed.push_back(name(n));
  if (hasSoname) dependencies->soname = name(soname);
  // Any DT_RUNPATH makes every DT_RPATH ignored.
  for (uint64_t p : hasRunPath ? runPaths : rPaths) {
    std::string list = name(p);
    size_t start = 0;
    // Empty elements are dropped: "a::b:" yields "a" and "b".
    while (start <= list.size()) {
      size_t colon = list.find(':', start);
      if (colon == std::string::npos) colon = list.size();
      if (colon > start)
        dependencies->runPaths.push_back(list.substr(start, colon - start));
      start = colon + 1;
    }
  }

  // Version needs: per library, a list of versions (Elfxx_Verneed and
  // Elfxx_Vernaux are the same size in both classes).
  if (verneed) {
    // Elfxx_Verneed has vn_cnt at 2, vn_file at 4, vn_aux at 8 and vn_next at 12. Elfxx_Vernaux
    // has vna_name at 8 and vna_next at 12. Each offset is relative to the entry that holds it.
    uint64_t at = elf.offsetOf(verneed);
    for (uint64_t i = 0; i < verneedNum; ++i) {
      elfVersionNeed need;
      need.library = name(elf.word(at + 4));
      uint64_t count = elf.half(at + 2);
      uint64_t aux = at + elf.word(at + 8);
      for (uint64_t k = 0; k < count; ++k) {
        need.versions.push_back(name(elf.word(aux + 8)));
        uint64_t next = elf.word(aux + 12);
        // A zero next before the last entry would read the same entry again, so it counts as
        // damage.
        if (!next && k + 1 < count) elf.damaged("a version list ends early");
        aux += next;
      }
      dependencies->versionNeeds.push_back(need);
      uint64_t next = elf.word(at + 12);
      if (!next && i + 1 < verneedNum) elf.damaged("a version list ends early");
      at += next;
    }
  }
  // Version definitions: each names its version in its first auxiliary
  // entry.
  if (verdef) {
    // Elfxx_Verdef has vd_cnt at 6, vd_aux at 12 and vd_next at 16, and the first Elfxx_Verdaux
    // starts with vda_name. A definition with no auxiliary entry is skipped.
    uint64_t at = elf.offsetOf(verdef);
    for (uint64_t i = 0; i < verdefNum; ++i) {
      uint64_t count = elf.half(at + 6);
      if (count)
        dependencies->versionDefinitions.push_back(
            name(elf.word(at + elf.word(at + 12))));
      uint64_t next = elf.word(at + 16);
      if (!next && i + 1 < verdefNum) elf.damaged("a version list ends early");
      at += next;
    }
  }
  return true;
}

std::vector<std::string> standardLibraryDirectories(
    const std::string& machine) {
  static const struct {
    const char* machine;
    const char* multiarch;
  } kMultiarch[] = {
      {"x86-64", "x86_64-linux-gnu"},   {"aarch64", "aarch64-linux-gnu"},
      {"i386", "i386-linux-gnu"},       {"arm", "arm-linux-gnueabihf"},
      {"riscv64", "riscv64-linux-gnu"}, {"ppc64le", "powerpc64le-linux-gnu"},
      {"ppc64", "powerpc64-linux-gnu"}, {"s390x", "s390x-linux-gnu"},
  };
  std::vector<std::string> directories;
  for (const auto& name : kMultiarch)
    if (machine == name.machine) {
      directories.push_back(std::string("/lib/") + name.multiarch);
      directories.push_back(std::string("/usr/lib/") + name.multiarch);
    }
  for (const char* place : {"/lib64", "/usr/lib64", "/lib", "/usr/lib"})
    directories.push_back(place);
  return directories;
}

std::string highestVersion(const std::vector<std::string>& versions,
                           const std::string& prefix) {
  std::string highest;
  for (const std::string& version : versions) {
    if (!startsWith(version, prefix)) continue;
    // "GLIBC_PRIVATE" leaves "PRIVATE", which is skipped, as is any remainder with characters
    // other than digits and dots.
    std::string number = version.substr(prefix.size());
    if (number.empty() || !isdigit((unsigned char)number[0]) ||
        number.find_first_not_of("0123456789.") != std::string::npos)
      continue;
    // Only a strictly higher number replaces the current one, so of equal numbers the first stays.
    if (highest.empty() || compareDottedNumbers(number, highest) > 0)
      highest = number;
  }
  return highest;
}
