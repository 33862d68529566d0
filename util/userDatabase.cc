/*
 * Parses the password and group files as colon-separated lines, skipping blank and '#' lines, to
 * find a user's home, to tell whether a group holds only one user, and to choose the effective
 * user's home.
 */
#include "util/userDatabase.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "util/pathText.h"
#include "util/posixFile.h"

namespace {

// The ":"-separated fields of `line`.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    size_t colon = line.find(':', at);
    // With no colon left, colon - at with npos takes the rest of the line, so the last field is
    // always pushed; "a::b" gives three fields.
    fields.push_back(line.substr(at, colon - at));
    if (colon == std::string::npos) return fields;
    at = colon + 1;
  }
}

// The number in `text`, or -1 when it is not a plain decimal number.
long long numberIn(const std::string& text) {
  // Up to 18 digits cannot overflow a long long; empty, signed or non-digit text gives -1.
  if (text.empty() || text.size() > 18 ||
      text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return atoll(text.c_str());
}

// Calls `visit` with the fields of every entry of the file at `path`;
// false when it cannot be read.
template <typename visitor>
bool forEachEntry(const char* path, visitor visit) {
  std::string text;
  if (!readWholeFile(path, &text)) return false;
  for (const std::string& line : textLines(text)) {
    if (line.empty() || line[0] == '#') continue;
    visit(fieldsOf(line));
  }
  return true;
}

}  // namespace

std::string homeDirectoryInPasswd(uid_t uid, const char* passwdPath) {
  // name:password:uid:gid:gecos:home:shell
  std::string home;
  forEachEntry(passwdPath, [&](const std::vector<std::string>& fields) {
    // The first entry with seven or more fields and that uid wins.
    if (home.empty() && fields.size() >= 7 &&
        numberIn(fields[2]) == (long long)uid)
      home = fields[5];
  });
  return home;
}

bool groupHoldsOnlyUser(gid_t gid, uid_t uid, const char* passwdPath,
                        const char* groupPath) {
  std::string ownName;
  bool othersHaveIt = false;
  bool read = forEachEntry(passwdPath, [&](const std::vector<std::string>& f) {
    if (f.size() < 7) return;
    // The user's own entry gives the name that may appear in member lists; another user with gid
    // as primary group makes the group shared.
    if (numberIn(f[2]) == (long long)uid) {
      if (ownName.empty()) ownName = f[0];
    } else if (numberIn(f[3]) == (long long)gid) {
      othersHaveIt = true;
    }
  });
  if (!read || othersHaveIt) return false;
  // name:password:gid:member,member,...
  bool listed = false, othersListed = false;
  read = forEachEntry(groupPath, [&](const std::vector<std::string>& f) {
    // Every line with this gid is read; an empty member list, or one naming only the user, keeps
    // the group private.
    if (f.size() < 4 || numberIn(f[2]) != (long long)gid) return;
    listed = true;
    size_t at = 0;
    const std::string& members = f[3];
    while (at < members.size()) {
      size_t comma = members.find(',', at);
      std::string member = members.substr(at, comma - at);
      // Empty items from doubled or trailing commas are skipped.
      if (!member.empty() && member != ownName) othersListed = true;
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  });
  return read && listed && !othersListed;
}

std::string effectiveUserHome() {
  uid_t user = geteuid();
  std::string home = homeDirectoryInPasswd(user);
  if (!home.empty() && home[0] == '/') return home;
  const char* variable = getenv("HOME");
  struct stat status;
  // stat follows symbolic links, so the ownership checked is that of the directory $HOME leads to.
  if (variable && variable[0] == '/' && stat(variable, &status) == 0 &&
      S_ISDIR(status.st_mode) && status.st_uid == user)
    return variable;
  return "";
}
