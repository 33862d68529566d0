// launcher-mac's floor of the C library: on x86-64 it starts on glibc 2.17
// and later, although it is built against a newer one.
//
// The linker binds each C library function to its newest (default)
// version, and glibc 2.32 to 2.34 gave new versions to what moved into
// libc from libpthread and libdl (pthread_create, dlopen: GLIBC_2.34), to
// the start-up entry (__libc_start_main: GLIBC_2.34) and to stat and its
// kin, which older libraries offered only through __xstat (GLIBC_2.33).
// Those references, in the launcher's own objects and in the static C++
// runtime alike, are redirected here by the linker (--wrap=NAME sends
// every reference to NAME to __wrap_NAME; linking/CMakeLists.txt names
// them): each wrapper calls the oldest version that gives the same
// function, named with .symver, which on older systems lives in
// libpthread.so.0 or libdl.so.2 (linked for that reason) and on newer
// ones is kept in libc.so.6 for programs like this one. What no old
// version has is done here: getentropy (GLIBC_2.25) through the getrandom
// system call or /dev/urandom, and __libc_single_threaded (GLIBC_2.32),
// the C++ runtime's hint that no other thread runs, as a constant "no",
// which only keeps its reference counts atomic.
//
// The tests (linking_test.cc) read the program's needs and fail when a
// version above 2.17 or a library outside the C library's family appears.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The names here are the linker's (__wrap_NAME, the bounds of the
// initializer tables) and the C library's, reserved for just such use.
// NOLINTBEGIN(bugprone-reserved-identifier)

// The versions the wrappers call, each under a name of its own.
#define LAUNCHER_OLD_VERSION(name, symbol, version) \
  __asm__(".symver " #name ", " #symbol "@" version)

extern "C" {

int old_libc_start_main(int (*main)(int, char**, char**), int argc, char** argv,
                        void (*init)(int, char**, char**), void (*fini)(),
                        void (*rtldFini)(), void* stackEnd);
LAUNCHER_OLD_VERSION(old_libc_start_main, __libc_start_main, "GLIBC_2.2.5");

int old_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                       void*);
int old_pthread_join(pthread_t, void**);
int old_pthread_once(pthread_once_t*, void (*)());
int old_pthread_key_create(pthread_key_t*, void (*)(void*));
int old_pthread_sigmask(int, const sigset_t*, sigset_t*);
LAUNCHER_OLD_VERSION(old_pthread_create, pthread_create, "GLIBC_2.2.5");
LAUNCHER_OLD_VERSION(old_pthread_join, pthread_join, "GLIBC_2.2.5");
LAUNCHER_OLD_VERSION(old_pthread_once, pthread_once, "GLIBC_2.2.5");
LAUNCHER_OLD_VERSION(old_pthread_key_create, __pthread_key_create,
                     "GLIBC_2.2.5");
LAUNCHER_OLD_VERSION(old_pthread_sigmask, pthread_sigmask, "GLIBC_2.2.5");

void* old_dlopen(const char*, int);
void* old_dlsym(void*, const char*);
char* old_dlerror();
int old_dladdr(const void*, Dl_info*);
LAUNCHER_OLD_VERSION(old_dlopen, dlopen, "GLIBC_2.2.5");
LAUNCHER_OLD_VERSION(old_dlsym, dlsym, "GLIBC_2.2.5");
LAUNCHER_OLD_VERSION(old_dlerror, dlerror, "GLIBC_2.2.5");
LAUNCHER_OLD_VERSION(old_dladdr, dladdr, "GLIBC_2.2.5");

// The stat family before 2.33: the first argument is the layout of struct
// stat, 1 (_STAT_VER_LINUX) on x86-64, the one that <sys/stat.h> gives.
int old_xstat(int, const char*, struct stat*);
int old_lxstat(int, const char*, struct stat*);
int old_fxstat(int, int, struct stat*);
int old_fxstatat(int, int, const char*, struct stat*, int);
LAUNCHER_OLD_VERSION(old_xstat, __xstat, "GLIBC_2.2.5");
LAUNCHER_OLD_VERSION(old_lxstat, __lxstat, "GLIBC_2.2.5");
LAUNCHER_OLD_VERSION(old_fxstat, __fxstat, "GLIBC_2.2.5");
LAUNCHER_OLD_VERSION(old_fxstatat, __fxstatat, "GLIBC_2.4");

// Bounds of the program's initializer tables and its .init code, which
// the linker and the start files define.
extern void (*__preinit_array_start[])(int, char**, char**)
    __attribute__((visibility("hidden")));
extern void (*__preinit_array_end[])(int, char**, char**)
    __attribute__((visibility("hidden")));
extern void (*__init_array_start[])(int, char**, char**)
    __attribute__((visibility("hidden")));
extern void (*__init_array_end[])(int, char**, char**)
    __attribute__((visibility("hidden")));
void _init();

}  // extern "C"

namespace {

const int kStatLayout = 1;

// Runs the program's own initializers, as the start files of glibc before
// 2.34 did (__libc_csu_init): the C library of those versions runs those of
// the shared libraries only, and the newer one runs them itself only when
// the start files pass none.
void runInitializers(int argc, char** argv, char** environment) {
  for (auto* at = __preinit_array_start; at != __preinit_array_end; at++)
    (*at)(argc, argv, environment);
  _init();
  for (auto* at = __init_array_start; at != __init_array_end; at++)
    (*at)(argc, argv, environment);
}

}  // namespace

#define LAUNCHER_WRAPPER extern "C" __attribute__((visibility("hidden")))

// The start files of glibc 2.34 and later pass no initializer: the old
// entry is given the one above. The destructors are run by the dynamic
// loader in both, so none is passed.
LAUNCHER_WRAPPER int __wrap___libc_start_main(int (*main)(int, char**, char**),
                                              int argc, char** argv,
                                              void (*)(int, char**, char**),
                                              void (*)(), void (*rtldFini)(),
                                              void* stackEnd) {
  return old_libc_start_main(main, argc, argv, runInitializers, nullptr,
                             rtldFini, stackEnd);
}

LAUNCHER_WRAPPER int __wrap_pthread_create(pthread_t* thread,
                                           const pthread_attr_t* attributes,
                                           void* (*start)(void*),
                                           void* argument) {
  return old_pthread_create(thread, attributes, start, argument);
}

LAUNCHER_WRAPPER int __wrap_pthread_join(pthread_t thread, void** result) {
  return old_pthread_join(thread, result);
}

LAUNCHER_WRAPPER int __wrap_pthread_once(pthread_once_t* once,
                                         void (*routine)()) {
  return old_pthread_once(once, routine);
}

LAUNCHER_WRAPPER int __wrap___pthread_key_create(pthread_key_t* key,
                                                 void (*destructor)(void*)) {
  return old_pthread_key_create(key, destructor);
}

LAUNCHER_WRAPPER int __wrap_pthread_sigmask(int how, const sigset_t* set,
                                            sigset_t* old) {
  return old_pthread_sigmask(how, set, old);
}

LAUNCHER_WRAPPER void* __wrap_dlopen(const char* file, int mode) {
  return old_dlopen(file, mode);
}

LAUNCHER_WRAPPER void* __wrap_dlsym(void* handle, const char* name) {
  return old_dlsym(handle, name);
}

LAUNCHER_WRAPPER char* __wrap_dlerror() { return old_dlerror(); }

LAUNCHER_WRAPPER int __wrap_dladdr(const void* address, Dl_info* info) {
  return old_dladdr(address, info);
}

LAUNCHER_WRAPPER int __wrap_stat(const char* path, struct stat* status) {
  return old_xstat(kStatLayout, path, status);
}

LAUNCHER_WRAPPER int __wrap_lstat(const char* path, struct stat* status) {
  return old_lxstat(kStatLayout, path, status);
}

LAUNCHER_WRAPPER int __wrap_fstat(int fd, struct stat* status) {
  return old_fxstat(kStatLayout, fd, status);
}

LAUNCHER_WRAPPER int __wrap_fstatat(int directory, const char* path,
                                    struct stat* status, int flags) {
  return old_fxstatat(kStatLayout, directory, path, status, flags);
}

// getentropy's contract: at most 256 bytes, all of them or -1 with errno.
// The getrandom system call (Linux 3.17) blocks only until the kernel's
// pool is first ready; older kernels get /dev/urandom.
LAUNCHER_WRAPPER int __wrap_getentropy(void* buffer, size_t length) {
  if (length > 256) {
    errno = EIO;
    return -1;
  }
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < length) {
    long got = syscall(SYS_getrandom, bytes + done, length - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == ENOSYS) break;
    if (got < 0) return -1;
    done += (size_t)got;
  }
  if (done == length) return 0;
  int fd;
  do fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  while (done < length) {
    ssize_t got = read(fd, bytes + done, length - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      close(fd);
      errno = EIO;
      return -1;
    }
    done += (size_t)got;
  }
  close(fd);
  return 0;
}

extern "C" {
__attribute__((visibility("hidden"))) char __wrap___libc_single_threaded = 0;
}
// NOLINTEND(bugprone-reserved-identifier)
