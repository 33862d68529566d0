// The frame lookup of the C++ unwinder, for the programs that link the C++
// runtime and the unwinder statically but the C library dynamically
// (launcher-mac and launcher-unix-dynamic).
//
// GCC 12's unwinder (libgcc_eh), when built against glibc 2.35 or later,
// finds the unwind tables of a code address with the C library's
// _dl_find_object, which is new in glibc 2.35. Linked statically, that
// reference would make the program refuse to start on any older C library
// ("version `GLIBC_2.35' not found"), for nothing but exceptions. This
// definition takes its place: the linker binds the unwinder's reference to
// it, and being hidden it is not exported, so that no other library of the
// process (the Java VM's own C++ runtime) sees it instead of the C
// library's.
//
// Contract, as far as the unwinder relies on it: for an address inside a
// loaded object, fill in the object's bounds and the run-time address of
// its PT_GNU_EH_FRAME segment (the .eh_frame_hdr search table, null when it
// has none) and return 0; for any other address return -1. It looks the
// object up with dl_iterate_phdr (glibc 2.2.5), which is what the unwinder
// itself did before _dl_find_object existed, so exceptions find the same
// tables. Unlike _dl_find_object it takes the loader's (recursive) lock of
// its list of objects and is not async-signal-safe: nothing in these
// programs throws inside a signal handler. It fills no link map and no
// data base (dlfo_eh_dbase), which the unwinder reads only on
// architectures that define DLFO_STRUCT_HAS_EH_DBASE to 1; there the build
// stops rather than unwind wrongly.
#include <dlfcn.h>
#include <link.h>

#include <cstdint>

#ifdef DLFO_STRUCT_HAS_EH_DBASE
#if DLFO_STRUCT_HAS_EH_DBASE
#error \
    "_dl_find_object stand-in: this architecture's unwinder reads dlfo_eh_dbase"
#endif

namespace {

struct frameLookup {
  uintptr_t address;
  struct dl_find_object* result;
  bool found;
};

// dl_iterate_phdr's callback: fills in the lookup's result and stops (1)
// when the object `info` has a loaded segment that holds the address.
int visitObject(struct dl_phdr_info* info, size_t, void* data) {
  frameLookup* lookup = static_cast<frameLookup*>(data);
  const ElfW(Phdr)* frameTable = nullptr;
  uintptr_t start = UINTPTR_MAX, end = 0;
  bool inside = false;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type == PT_GNU_EH_FRAME) frameTable = &header;
    if (header.p_type != PT_LOAD) continue;
    uintptr_t low = info->dlpi_addr + header.p_vaddr;
    uintptr_t high = low + header.p_memsz;
    if (low < start) start = low;
    if (high > end) end = high;
    if (lookup->address >= low && lookup->address < high) inside = true;
  }
  if (!inside) return 0;
  struct dl_find_object* result = lookup->result;
  result->dlfo_flags = 0;
  result->dlfo_map_start = reinterpret_cast<void*>(start);
  result->dlfo_map_end = reinterpret_cast<void*>(end);
  result->dlfo_link_map = nullptr;
  result->dlfo_eh_frame =
      frameTable
          ? reinterpret_cast<void*>(info->dlpi_addr + frameTable->p_vaddr)
          : nullptr;
  lookup->found = true;
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("hidden"))) int _dl_find_object(
    void* address, struct dl_find_object* result) noexcept {
  frameLookup lookup = {reinterpret_cast<uintptr_t>(address), result, false};
  dl_iterate_phdr(visitObject, &lookup);
  return lookup.found ? 0 : -1;
}

#endif
