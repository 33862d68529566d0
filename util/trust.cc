/*
 * Tells from a file's status whether anyone but the user or root could write it, giving the reason
 * as text, and builds a quoted chmod command for messages.
 */
#include "util/trust.h"

#include "util/userDatabase.h"

std::string distrustOf(const struct stat& status, uid_t user) {
  if (status.st_uid != user && status.st_uid != 0)
    return "belongs to user " + std::to_string((unsigned long)status.st_uid);
  if (status.st_mode & S_IWOTH) return "is writable by other users";
  // The group check asks about the file's owner, which may be root rather than `user`.
  if ((status.st_mode & S_IWGRP) &&
      !groupHoldsOnlyUser(status.st_gid, status.st_uid))
    return "is writable by its group " +
           std::to_string((unsigned long)status.st_gid) +
           ", which holds other users";
  return "";
}

std::string removeWritePermissionCommand(const std::string& path) {
  std::string quoted;
  for (char c : path) {
    // Inside single quotes a quote becomes '\'' (close, escaped quote, reopen), so a's yields
    // 'a'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return "chmod go-w '" + quoted + "'";
}
