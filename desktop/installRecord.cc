/*
 * Turns an installRecord into its line-per-entry text and back; the reader takes only the exact
 * shapes the writer produces and refuses the whole record otherwise.
 */
#include "desktop/installRecord.h"

#include "util/pathText.h"
#include "util/strings.h"

std::string createInstallRecord(const installRecord& record) {
  std::string text;
  for (const installRecord::file& file : record.files)
    text += "file " + file.hash + " " + file.path + "\n";
  for (const std::string& directory : record.directories)
    text += "dir " + directory + "\n";
  return text;
}

installRecord parseInstallRecord(const std::string& text) {
  installRecord record;
  int number = 0;
  for (const std::string& line : textLines(text)) {
    number++;
    // A file line holds "file " at 0 to 4, sixteen lowercase hex digits at 5 to 20, a space at 21
    // and an absolute path from 22, e.g. "file 0123456789abcdef /d/a" gives hash
    // "0123456789abcdef" and path "/d/a".
    if (startsWith(line, "file ") && line.size() > 22 && line[21] == ' ' &&
        line[22] == '/' &&
        line.find_first_not_of("0123456789abcdef", 5) == 21) {
      record.files.push_back({line.substr(22), line.substr(5, 16)});
    } else if (startsWith(line, "dir /")) {
      record.directories.push_back(line.substr(4));
    } else {
      throwMessage("the record is damaged at line %d", number);
    }
  }
  return record;
}
