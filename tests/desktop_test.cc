// A packed program on a real desktop: packed with an id, an icon and a file
// type, installed for a user, a file of that type opened as a file manager
// opens it (gio open), the window's class matching the entry, a second file
// handed to the running instance, and everything taken off again. The X
// server is Xvfb; the databases are the desktop's own tools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

#include "tests/support/testSupport.h"
#include "util/pathText.h"

namespace {

// The user that the desktop's part runs as when the tests run as root, so
// that "+INSTALL" writes into the user's data directory.
const int kDesktopUser = 65534;

const char kMainClass[] = "org.example.notes.NotesApp";
const char kWindowClass[] = "org-example-notes-NotesApp";

// The path of the program `tool` along PATH; "" when it is not installed.
std::string toolPath(const std::string& tool) {
  runResult found = runProgram({"/bin/sh", "-c", "command -v " + tool});
  return found.status == 0 ? trimmed(found.out, "\n") : "";
}

// Opens `file` as a file manager does, through `gio open`, with
// `options`. Its output goes to a file: the program it starts keeps
// running, and would hold a pipe open.
runResult gioOpen(const std::string& file, const runOptions& options,
                  const std::string& output) {
  runResult result =
      runProgram({"/bin/sh", "-c", "exec \"$0\" open \"$1\" >\"$2\" 2>&1",
                  toolPath("gio"), file, output},
                 options);
  result.err = readFile(output);
  return result;
}

// The first of `tools` that is not installed, "" when all are.
std::string missingTool(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools)
    if (toolPath(tool).empty()) return tool;
  return "";
}

void putBigEndian(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out->push_back((char)(value >> shift & 0xff));
}

void putChunk(std::string* png, const char* type, const std::string& data) {
  putBigEndian(png, (uint32_t)data.size());
  std::string typed = type + data;
  *png += typed;
  putBigEndian(
      png, (uint32_t)crc32(0, (const Bytef*)typed.data(), (uInt)typed.size()));
}

// A whole PNG image, `side` pixels square, opaque blue.
std::string pngImage(uint32_t side) {
  std::string header;
  putBigEndian(&header, side);
  putBigEndian(&header, side);
  header += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA
  std::string rows;
  for (uint32_t y = 0; y < side; y++) {
    rows += '\0';
    for (uint32_t x = 0; x < side; x++) rows += std::string("\x20\x40\xc0\xff");
  }
  uLongf length = compressBound(rows.size());
  std::string packed(length, '\0');
  compress((Bytef*)&packed[0], &length, (const Bytef*)rows.data(), rows.size());
  packed.resize(length);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  putChunk(&png, "IHDR", header);
  putChunk(&png, "IDAT", packed);
  putChunk(&png, "IEND", "");
  return png;
}

// Every path below `root` with what it holds (a directory "/", a file its
// mode and content), sorted: what a directory is, to compare it whole.
std::vector<std::string> everythingBelow(const std::string& root,
                                         const std::string& below = "") {
  std::vector<std::string> found;
  for (const std::string& name : directoryEntries(root + below)) {
    std::string path = below + "/" + name;
    struct stat status;
    if (lstat((root + path).c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      found.push_back(path + "/");
      for (const std::string& inner : everythingBelow(root, path))
        found.push_back(inner);
    } else {
      found.push_back(path + " " + std::to_string(status.st_mode & 07777) +
                      " " + readFile(root + path));
    }
  }
  return found;
}

// An X server of the test's own: Xvfb on a display that it chooses free.
class virtualDisplay {
 public:
  virtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    server = fork();
    if (server == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
             "-screen", "0", "640x480x24", (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name = ":" + number;
  }
  ~virtualDisplay() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
  virtualDisplay(const virtualDisplay&) = delete;
  virtualDisplay& operator=(const virtualDisplay&) = delete;

  std::string name;  // ":N"; "" when the server did not start

 private:
  pid_t server = -1;
};

// A free port of 127.0.0.1, for the program's socket directive.
int freePort() {
  localSocket taken(false);
  return taken.getPort();
}

// A directory for `user` (when >= 0) below the scratch directory.
std::string userDirectory(const scratchDirectory& dir, const std::string& name,
                          int user) {
  std::string path = dir / name;
  mkdir(path.c_str(), 0755);
  if (user >= 0) chown(path.c_str(), user, user);
  return path;
}

// The notes fixture packed with an id, a name, a 48-pixel icon and the
// file type *.tnotes, listening on `port`, logging to `log`.
runResult packNotes(const scratchDirectory& dir, const std::string& out,
                    int port, const std::string& log) {
  writeFile(dir / "notes-48.png", pngImage(48));
  writeFile(dir / "notes.directives", "socket " + std::to_string(port) + "\n");
  return runProgram({LAUNCHER_PACK,
                     "-o",
                     out,
                     "--mainclass",
                     kMainClass,
                     "--vmparam",
                     "-Dnotes.log=" + log,
                     "--directives",
                     dir / "notes.directives",
                     "--app-id",
                     "org.example.Notes",
                     "--app-name",
                     "Notes",
                     "--comment",
                     "Takes test notes",
                     "--categories",
                     "Office",
                     "--icon",
                     dir / "notes-48.png",
                     "--file-type",
                     "application/x-tnotes=*.tnotes:Test notes document",
                     std::string(FIXTURE_DIR) + "/desktopApp.jar"});
}

}  // namespace

TEST(desktop, aDoubleClickOpensTheFileInTheProgramThenInItsRunningInstance) {
  std::string missing =
      missingTool({"Xvfb", "xprop", "gio", "xdg-mime", "desktop-file-validate",
                   "update-mime-database", "update-desktop-database"});
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
  int user = geteuid() == 0 ? kDesktopUser : -1;
  scratchDirectory dir;
  chmod(dir.path().c_str(), 0755);
  std::string home = userDirectory(dir, "home", user);
  std::string state = userDirectory(dir, "state", user);
  std::string docs = userDirectory(dir, "docs", user);
  std::string program = dir / "notes";
  std::string log = docs + "/log";
  runResult packed = packNotes(dir, program, freePort(), log);
  ASSERT_EQ(0, packed.status) << packed.err;

  virtualDisplay display;
  ASSERT_NE("", display.name) << "Xvfb did not start";
  runOptions options = withJavaHome();
  options.userId = user;
  // The desktop's own settings and caches live outside the home directory,
  // which must end as it started.
  for (const std::string& variable : std::vector<std::string>{
           "HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
           "XDG_CONFIG_HOME=" + state, "XDG_CACHE_HOME=" + state,
           "XDG_DATA_DIRS=/usr/share", "XDG_CURRENT_DESKTOP=GNOME",
           "DISPLAY=" + display.name})
    options.environment.push_back(variable);
  options.unset = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
  std::vector<std::string> before = everythingBelow(home);

  runResult installed = runProgram({program, "+INSTALL"}, options);
  ASSERT_EQ(0, installed.status) << installed.out << installed.err;
  std::string entry =
      home + "/.local/share/applications/org.example.Notes.desktop";
  EXPECT_PRED2(contains, installed.out, "wrote " + entry + "\n");
  EXPECT_PRED2(contains, installed.out,
               "refreshed " + home + "/.local/share/mime\n");
  EXPECT_TRUE(fileExists(home + "/.local/share/icons/hicolor/48x48/apps/"
                                "org.example.Notes.png"));
  runResult valid = runProgram({toolPath("desktop-file-validate"), entry});
  EXPECT_EQ("", valid.out + valid.err);
  EXPECT_PRED2(contains, readFile(entry),
               std::string("StartupWMClass=") + kWindowClass + "\n");

  std::string first = docs + "/first.tnotes", second = docs + "/second.tnotes";
  writeFile(first, "first note\n");
  writeFile(second, "second note\n");
  EXPECT_EQ(
      "application/x-tnotes\n",
      runProgram({toolPath("xdg-mime"), "query", "filetype", first}, options)
          .out);
  runProgram({toolPath("xdg-mime"), "default", "org.example.Notes.desktop",
              "application/x-tnotes"},
             options);
  EXPECT_EQ("org.example.Notes.desktop\n",
            runProgram({toolPath("xdg-mime"), "query", "default",
                        "application/x-tnotes"},
                       options)
                .out);

  // The first double-click starts the program with the file.
  runResult opened = gioOpen(first, options, docs + "/gio.out");
  EXPECT_EQ(0, opened.status) << opened.err;
  ASSERT_TRUE(waitFor([&] {
    return contains(readFile(log), "arg " + first + "\n") &&
           contains(readFile(log), "window\n");
  })) << readFile(log);
  runResult windowClass =
      runProgram({toolPath("xprop"), "-display", display.name, "-name",
                  "Notes fixture", "WM_CLASS"});
  EXPECT_PRED2(contains, windowClass.out,
               std::string("\"") + kWindowClass + "\"");

  // The second reaches the running instance; no second Java starts.
  runResult forwarded = gioOpen(second, options, docs + "/gio.out");
  EXPECT_EQ(0, forwarded.status) << forwarded.err;
  ASSERT_TRUE(waitFor([&] {
    return contains(readFile(log), "open " + second + "\n");
  })) << readFile(log);
  std::string notes = readFile(log);
  EXPECT_FALSE(contains(notes, "arg " + second)) << notes;
  size_t started = notes.find("started ");
  ASSERT_NE(std::string::npos, started);
  EXPECT_EQ(std::string::npos, notes.find("started ", started + 1)) << notes;

  pid_t java = (pid_t)std::stol(notes.substr(started + 8));
  kill(java, SIGTERM);
  EXPECT_TRUE(waitFor([&] {
    std::string status = readFile("/proc/" + std::to_string(java) + "/stat");
    return status.empty() || contains(status, ") Z ");
  }));

  runResult uninstalled = runProgram({program, "+UNINSTALL"}, options);
  EXPECT_EQ(0, uninstalled.status) << uninstalled.out << uninstalled.err;
  EXPECT_PRED2(contains, uninstalled.out, "removed " + entry + "\n");
  EXPECT_EQ(before, everythingBelow(home));
}

TEST(desktop, installingAProgramThatCarriesNoIdSaysHowToGiveItOne) {
  scratchDirectory dir;
  std::string program = dir / "plain";
  ASSERT_EQ(0,
            runProgram({LAUNCHER_PACK, "-o", program, "--mainclass", kMainClass,
                        std::string(FIXTURE_DIR) + "/desktopApp.jar"})
                .status);
  runOptions options;
  options.environment = {"XDG_DATA_HOME=" + dir / "share",
                         "HOME=" + dir.path()};
  for (const char* which : {"+INSTALL", "+UNINSTALL"}) {
    runResult result = runProgram({program, which}, options);
    EXPECT_EQ(254, result.status);
    EXPECT_EQ("'" + program +
                  "' carries no desktop description: pack it with "
                  "launcher-pack --app-id ID (and --icon, --file-type) to "
                  "install it\n",
              result.out);
  }
  EXPECT_FALSE(fileExists(dir / "share"));
}

TEST(desktop, packingRefusesABadDescriptionInOneLineAndWritesNothing) {
  scratchDirectory dir;
  writeFile(dir / "icon.png", pngImage(48));
  writeFile(dir / "icon.gif", "GIF89a and more");
  struct {
    std::vector<std::string> options;
    std::string line;
  } cases[] = {
      {{"--app-id", "Notes", "--icon", dir / "icon.png"},
       "--app-id 'Notes' is no application id"},
      {{"--app-id", "a.b", "--icon", dir / "missing.png"},
       "--icon '" + dir / "missing.png" + "' cannot be read"},
      {{"--app-id", "a.b", "--icon", dir / "icon.gif"},
       "is neither a PNG image nor an SVG file"},
      {{"--app-id", "a.b", "--icon", dir / "icon.png", "--file-type",
        "a/b=x/*.n"},
       "the pattern 'x/*.n'"},
      {{"--app-id", "a.b", "--icon", dir / "icon.png", "--file-type", "ab=*.n"},
       "'ab' is no MIME type"},
      {{"--app-id", "a.b", "--icon", dir / "icon.png", "--categories",
        "Office;Notes"},
       "'Notes' is no registered desktop menu category"},
      {{"--app-name", "Notes"}, "need --app-id"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{LAUNCHER_PACK, "-o", dir / "out",
                                  "--mainclass", kMainClass};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(std::string(FIXTURE_DIR) + "/desktopApp.jar");
    runResult result = runProgram(argv);
    EXPECT_EQ(1, result.status) << c.line;
    EXPECT_PRED2(contains, result.err, c.line);
    EXPECT_EQ(1, std::count(result.err.begin(), result.err.end(), '\n'))
        << result.err;
    EXPECT_FALSE(fileExists(dir / "out")) << c.line;
  }
}

TEST(desktop, theServiceUnitPassesSystemdsCheckAsAUserAndAsRoot) {
  if (toolPath("systemd-analyze").empty())
    GTEST_SKIP() << "systemd-analyze is not installed";
  scratchDirectory dir;
  chmod(dir.path().c_str(), 0755);
  std::string program = dir / "notes server";
  ASSERT_EQ(0, packNotes(dir, program, freePort(), dir / "log").status);
  struct {
    int user;
    const char* wantedBy;
  } cases[] = {
      {geteuid() == 0 ? kDesktopUser : -1, "WantedBy=default.target\n"},
      {0, "WantedBy=multi-user.target\n"}};
  for (const auto& c : cases) {
    if (c.user == 0 && geteuid() != 0) continue;
    runOptions options;
    options.userId = c.user;
    runResult printed = runProgram({program, "+SERVICE-UNIT"}, options);
    ASSERT_EQ(0, printed.status) << printed.out;
    EXPECT_PRED2(contains, printed.out, c.wantedBy);
    EXPECT_PRED2(contains, printed.out, "ExecStart=\"" + program + "\"\n");
    writeFile(dir / "notes.service", printed.out);
    runResult verified = runProgram(
        {toolPath("systemd-analyze"), "verify", dir / "notes.service"});
    EXPECT_EQ("", verified.err) << printed.out;
  }
}
