/*
 * Parses launcher-pack's arguments into a packCommand and holds its help text. parsePackCommand
 * hands them to a commandReader, which walks argv once. Plain arguments, and everything after
 * "--", become the JAR and then its libraries; flags set booleans through flagOf; options with
 * values are taken apart by splitOption, matched against kValueOptions, fetched by valueOf and
 * stored by setValue. Two tallies, packing and runtimeDetail, record which kinds of options were
 * seen, so that finish can reject combinations only once every argument is read. Each error is
 * thrown as a one-line message through throwMessage.
 */
#include "pack/commandLine.h"

#include <cstdint>
#include <cstring>

#include "util/pathText.h"
#include "util/strings.h"

const char* const packUsage =
    "Usage: launcher-pack -o OUT [--launcher FILE] [--mainclass CLASS]\n"
    "                     [--vmparam OPTION]... [--startup-cache]\n"
    "                     [--directives FILE] [--max-inflated-size SIZE]\n"
    "                     [--drop-class-path] [--min-glibc VERSION]\n"
    "                     [--runtime JDK|auto|keep [--add-modules M,...]\n"
    "                      [--locales all|none|TAG,...]\n"
    "                      [--allow-untrusted-jdk]\n"
    "                      [--system-libraries carry|leave]]\n"
    "                     [--app-id ID [--app-name NAME] [--comment TEXT]\n"
    "                      [--categories A;B] [--icon FILE]...\n"
    "                      [--file-type MIME=PATTERN[,PATTERN...][:TEXT]]...\n"
    "                      [--terminal]]\n"
    "                     JAR [LIBRARY.jar]...\n"
    "       launcher-pack --show FILE\n"
    "\n"
    "Joins a launcher program and an application's Java archive (JAR), with\n"
    "its libraries merged in, into one executable, OUT, whose archive\n"
    "comment carries the launch directives: a \"mainclass\" line, a\n"
    "\"vmparam\" line for each OPTION, \"startupcache\" with --startup-cache,\n"
    "then the lines of the directives FILE.\n"
    "An entry found in several jars comes from the first (a versioned entry\n"
    "of a multi-release jar counts as its name); service provider files are\n"
    "joined; libraries' signatures, manifests and module descriptors are\n"
    "left out, and so are the entries of the manifest's Class-Path that\n"
    "name jars packed into OUT.\n"
    "\n"
    "  -o, --output OUT       the executable to write (mode 0755; replaced\n"
    "                         only once everything has been checked)\n"
    "  --launcher FILE        the launcher program (default: launcher-unix\n"
    "                         beside launcher-pack)\n"
    "  --mainclass CLASS      the main class (default: a \"mainclass\" line\n"
    "                         of the directives file, else the Main-Class of\n"
    "                         the JAR's manifest)\n"
    "  --vmparam OPTION       a Java VM option; may be repeated\n"
    "  --startup-cache        keep a start-up cache, so that the program\n"
    "                         starts faster from its second launch on\n"
    "  --directives FILE      more directives, one per line; relative paths\n"
    "                         in them resolve against OUT's directory\n"
    "  --max-inflated-size SIZE\n"
    "                         refuse jars whose entries hold more than SIZE\n"
    "                         bytes uncompressed, all together (K, M, G, T:\n"
    "                         binary multiples; default 8G)\n"
    "  --drop-class-path      leave out of the manifest's Class-Path also\n"
    "                         what is not packed, which the program would\n"
    "                         read from the machine it runs on\n"
    "  --min-glibc VERSION    warn when the program needs a newer GNU C\n"
    "                         library than this (default: 2.28)\n"
    "  --runtime JDK          carry a Java runtime linked from the JDK at\n"
    "                         this home directory (Java 11 or later, with\n"
    "                         jlink): the program then needs no Java\n"
    "                         installed. \"auto\": the JDK of JAVA_HOME,\n"
    "                         else of java on PATH. \"keep\": the runtime\n"
    "                         that JAR, a packed program, carries\n"
    "  --add-modules M,...    modules the runtime gets besides those that\n"
    "                         jdeps finds and the default ones; may be\n"
    "                         repeated\n"
    "  --locales LIST         the locales of the runtime's locale data:\n"
    "                         language tags joined by commas, \"all\", or\n"
    "                         \"none\" for no locale data (default: 19\n"
    "                         common languages)\n"
    "  --allow-untrusted-jdk  link from a JDK that other users could change\n"
    "                         (with a warning) instead of refusing\n"
    "  --system-libraries carry|leave\n"
    "                         \"carry\" (the default): copy the shared\n"
    "                         libraries that the runtime needs, apart from\n"
    "                         the C library's and the display's and\n"
    "                         sound's, from this machine into it; \"leave\":\n"
    "                         leave them to the system it runs on\n"
    "  --app-id ID            describe the program for the desktop under this\n"
    "                         reverse-DNS id (com.example.Notes), which\n"
    "                         \"OUT +INSTALL\" puts in the menu\n"
    "  --app-name NAME        the name the menu shows (default: the id)\n"
    "  --comment TEXT         one line that the menu shows under the name\n"
    "  --categories A;B       menu categories (freedesktop.org names, at\n"
    "                         least one main one such as Office)\n"
    "  --icon FILE            a square PNG of 16 to 512 pixels or an SVG; may\n"
    "                         be repeated; one of 48 pixels or more, or an\n"
    "                         SVG, is needed unless --terminal\n"
    "  --file-type MIME=PATTERN[,PATTERN...][:TEXT]\n"
    "                         a file type the program opens, as\n"
    "                         'application/x-notes=*.notes:Notes'; may be\n"
    "                         repeated\n"
    "  --terminal             a command-line program: run in a terminal\n"
    "  --show FILE            print the directives that FILE carries, how\n"
    "                         many entries its archive holds, the Java\n"
    "                         runtime it carries and the systems it runs on\n"
    "  --help                 print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "Options take their value as the next argument or after \"=\".\n"
    "Exit status: 0 on success, 1 when packing or --show fails, 2 for a\n"
    "command-line error.\n";

namespace {

// field is a pointer to a packRequest string member, so setValue's last branch can store any of
// the plain string options with a single `command.request.*field` assignment.
struct optionField {
  const char* name;
  // null for --vmparam, --show, the runtime's and the desktop's options
  std::string packRequest::*field;
};

// Every option that takes a value must be listed here or readOption calls it unknown. Entries with
// a null field need their own branch in setValue, because its final else dereferences the field.
// "--output" is absent because splitOption renames it to "-o" before the lookup.
const optionField kValueOptions[] = {
    {"-o", &packRequest::output},
    {"--launcher", &packRequest::launcher},
    {"--mainclass", &packRequest::mainClass},
    {"--directives", &packRequest::directivesFile},
    {"--vmparam", nullptr},
    {"--show", nullptr},
    {"--max-inflated-size", nullptr},
    {"--min-glibc", nullptr},
    {"--runtime", nullptr},
    {"--add-modules", nullptr},
    {"--locales", nullptr},
    {"--system-libraries", nullptr},
    {"--app-id", nullptr},
    {"--app-name", nullptr},
    {"--comment", nullptr},
    {"--categories", nullptr},
    {"--icon", nullptr},
    {"--file-type", nullptr},
};

// Reads a size: decimal digits, then optionally K, M, G or T (either case)
// for 2^10, 2^20, 2^30 or 2^40. False when `text` is no such size or the
// size does not fit 64 bits.
bool readSize(const std::string& text, uint64_t* size) {
  // The guard stops the multiply-and-add from wrapping: for 18446744073709551615 the last step has
  // value 1844674407370955161 and digit 5, and (UINT64_MAX - 5) / 10 equals that value, so it
  // passes; a final digit 6 would make the limit 1844674407370955160 and fail.
  uint64_t value = 0;
  size_t at = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; at++) {
    unsigned digit = (unsigned)(text[at] - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  // No leading digit at all, as in "G", "x", "-1" or " 8G", is refused here.
  if (at == 0) return false;
  int shift = 0;
  // A suffix is read only when exactly one character follows the digits; "8GB" and "1.5G" leave
  // more than one and fall to the refusal below.
  if (at + 1 == text.size()) {
    const char* suffixes = "kmgt";
    // OR-ing 0x20 folds an upper-case letter to lower case, so 'G' and 'g' both match; the shift
    // is ten times the letter's 1-based position, so 'g', the third, gives 30 and "8G" becomes 8
    // << 30.
    const char* found = strchr(suffixes, text[at] | 0x20);
    if (!found || !*found) return false;
    shift = 10 * (int)(found - suffixes + 1);
  } else if (at != text.size()) {
    return false;
  }
  // The shifted value must fit: "16777216T" is 2^24 shifted by 40, which is above UINT64_MAX >> 40
  // (2^24 - 1), so it is refused rather than wrapped to 0.
  if (shift && value > (UINT64_MAX >> shift)) return false;
  *size = value << shift;
  return true;
}

// An option argument taken apart: "--name=value", "-oVALUE" or "--name".
struct optionArgument {
  std::string name;
  std::string value;
  bool hasValue = false;
};

// Only the first '=' splits, so "--vmparam=-Da=b=c" gives the value "-Da=b=c". "-oout" gives "-o"
// with "out", while a bare "-o" gets no value here. Other single-dash arguments such as "-h" or
// "-x" stay whole names without a value.
optionArgument splitOption(const std::string& argument) {
  optionArgument option;
  option.name = argument;
  if (startsWith(argument, "--")) {
    size_t equals = argument.find('=');
    if (equals != std::string::npos) {
      option.name = argument.substr(0, equals);
      option.value = argument.substr(equals + 1);
      option.hasValue = true;
    }
  } else if (startsWith(argument, "-o") && argument.size() > 2) {
    option.name = "-o";
    option.value = argument.substr(2);
    option.hasValue = true;
  }
  // Done after splitting, so "--output=out" and "--output out" both end up under "-o".
  if (option.name == "--output") option.name = "-o";
  return option;
}

// Reads the arguments one by one into a command.
class commandReader {
 public:
  commandReader(int argc, const char* const* argv) : argc(argc), argv(argv) {}

  // at starts at 1 to skip the program name. An empty argument and a lone "-" go to addJar, where
  // the empty one is refused. Returning early means --help or --version win over any argument
  // before or after them, unknown options included, and skip finish's checks.
  packCommand read() {
    for (at = 1; at < argc; at++) {
      std::string argument = argv[at];
      if (optionsEnded || argument.empty() || argument[0] != '-' ||
          argument == "-") {
        addJar(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else if (!readOption(argument)) {
        return command;  // --help or --version
      }
    }
    return finish();
  }

 private:
  // The first JAR is the application and later ones are libraries in the order given; repeated
  // names are kept as they are.
  void addJar(const std::string& argument) {
    if (argument.empty()) throwMessage("an empty JAR name was given");
    if (hasJar)
      command.request.libraries.push_back(argument);
    else
      command.request.jar = argument;
    hasJar = packing = true;
  }

  // Carries out one option; false when it ends the reading (--help,
  // --version).
  bool readOption(const std::string& argument) {
    optionArgument option = splitOption(argument);
    if (option.name == "--help" || option.name == "-h") {
      command.action = packCommand::help;
      return false;
    }
    if (option.name == "--version") {
      command.action = packCommand::version;
      return false;
    }
    // A flag counts as a packing option so that finish can refuse it beside --show; only
    // --allow-untrusted-jdk also needs --runtime and so raises runtimeDetail.
    if (bool* flag = flagOf(option.name)) {
      if (option.hasValue)
        throwMessage("option '%s' takes no value", option.name.c_str());
      *flag = packing = true;
      if (flag == &command.request.runtime.allowUntrustedJdk)
        runtimeDetail = true;
      return true;
    }
    const optionField* known = nullptr;
    for (const optionField& candidate : kValueOptions)
      if (option.name == candidate.name) known = &candidate;
    if (!known)
      throwMessage("unknown option '%s' (see launcher-pack --help)",
                   argument.c_str());
    // valueOf may take the next argument by advancing at, so read's loop resumes after the
    // consumed value.
    setValue(*known, valueOf(option));
    return true;
  }

  // The field of an option that takes no value, null for other names.
  bool* flagOf(const std::string& name) {
    if (name == "--startup-cache") return &command.request.startupCache;
    if (name == "--drop-class-path") return &command.request.dropClassPath;
    if (name == "--terminal") return &command.request.desktop.terminal;
    if (name == "--allow-untrusted-jdk")
      return &command.request.runtime.allowUntrustedJdk;
    return nullptr;
  }

  // The option's value: joined to it, or the next argument.
  std::string valueOf(const optionArgument& option) {
    std::string value = option.value;
    if (!option.hasValue) {
      // The option is the last argument, as in "a.jar -o".
      if (at + 1 >= argc)
        throwMessage("option '%s' needs a value", option.name.c_str());
      value = argv[++at];
    }
    // Empty values are refused here, whether joined ("--vmparam=") or given apart, so setValue's
    // checks may call front() and back() freely.
    if (value.empty())
      throwMessage("option '%s' needs a non-empty value", option.name.c_str());
    return value;
  }

  void setValue(const optionField& option, const std::string& value) {
    std::string name = option.name;
    // --show alone does not raise packing; finish refuses it only when a packing option or JAR was
    // also seen.
    if (name == "--show") {
      command.showFile = value;
      showing = true;
    } else if (name == "--max-inflated-size") {
      if (!readSize(value, &command.request.maxInflatedSize))
        throwMessage(
            "option '--max-inflated-size' takes a size in bytes, with K, M, "
            "G or T for binary multiples (as in 8G), not '%s'",
            value.c_str());
      packing = true;
    } else if (name == "--min-glibc") {
      // "2.28" passes, while ".2", "2.", "2..28" and "2.28a" are refused; any number of dotted
      // parts is allowed.
      if (value.find_first_not_of("0123456789.") != std::string::npos ||
          value.front() == '.' || value.back() == '.' ||
          value.find("..") != std::string::npos)
        throwMessage(
            "option '--min-glibc' takes a C library version (as in 2.28), "
            "not '%s'",
            value.c_str());
      command.request.minGlibc = value;
      packing = true;
    } else if (name == "--vmparam") {
      command.request.vmParams.push_back(value);
      packing = true;
    } else if (name == "--runtime") {
      command.request.runtime.jdk = value;
      packing = true;
    } else if (name == "--add-modules") {
      command.request.runtime.addModules.push_back(value);
      packing = runtimeDetail = true;
    } else if (name == "--icon") {
      command.request.desktop.iconFiles.push_back(value);
      packing = true;
    } else if (name == "--file-type") {
      command.request.desktop.fileTypes.push_back(value);
      packing = true;
    } else if (name == "--app-id" || name == "--app-name" ||
               name == "--comment" || name == "--categories") {
      desktopRequest& desktop = command.request.desktop;
      std::string* field = name == "--app-id"     ? &desktop.appId
                           : name == "--app-name" ? &desktop.appName
                           : name == "--comment"  ? &desktop.comment
                                                  : &desktop.categories;
      *field = value;
      packing = true;
    } else if (name == "--system-libraries") {
      if (value != "carry" && value != "leave")
        throwMessage(
            "option '--system-libraries' takes \"carry\" or \"leave\", not "
            "'%s'",
            value.c_str());
      // Any word besides the two is refused above, so the flag is true exactly for "carry".
      command.request.runtime.carrySystemLibraries = value == "carry";
      packing = runtimeDetail = true;
    } else if (name == "--locales") {
      command.request.runtime.locales = value;
      packing = runtimeDetail = true;
    } else {
      // Reached only by the four entries with a field: -o, --launcher, --mainclass and
      // --directives. Repeating one of them overwrites it, so the last one given is kept.
      command.request.*(option.field) = value;
      packing = true;
    }
  }

  // These checks run after every argument is read, so option order does not matter: "--show f
  // a.jar" is refused although the JAR comes last.
  packCommand finish() {
    if (showing) {
      if (packing) throwMessage("--show takes no other options and no JAR");
      command.action = packCommand::show;
      return command;
    }
    if (command.request.output.empty())
      throwMessage("no output given: use -o OUT");
    if (!hasJar) throwMessage("no JAR given");
    const runtimeRequest& runtime = command.request.runtime;
    // "keep" reuses a runtime already carried and links nothing, so these linking options count as
    // unsupported with it, as with no --runtime.
    if (runtimeDetail && (runtime.jdk.empty() || runtime.jdk == "keep"))
      throwMessage(
          "--add-modules, --locales, --allow-untrusted-jdk and "
          "--system-libraries need --runtime JDK or auto");
    return command;
  }

  int argc;
  const char* const* argv;
  // Shared by read and valueOf: valueOf moves it past a value it consumes.
  int at = 1;
  packCommand command;
  // packing is raised by each JAR and by every option except --show, --help and --version.
  bool packing = false, showing = false, optionsEnded = false, hasJar = false;
  // --add-modules, --locales, --allow-untrusted-jdk or --system-libraries
  bool runtimeDetail = false;
};

}  // namespace

packCommand parsePackCommand(int argc, const char* const* argv) {
  return commandReader(argc, argv).read();
}
