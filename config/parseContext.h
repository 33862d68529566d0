// The state of one parse of a first configuration source and of every
// source it includes: which sources are being parsed, outermost first, so
// that a source reached again through its own includes is refused instead
// of recursing without end, and how many have been parsed, so that sources
// that include the next one twice cannot grow the work exponentially.
#ifndef LAUNCHER_CONFIG_PARSECONTEXT_H
#define LAUNCHER_CONFIG_PARSECONTEXT_H

#include <string>
#include <vector>

class parseContext {
 public:
  // Holds `source` as being parsed, for the lifetime of the holder.
  class entered {
   public:
    // Enters the source `name` (its path as shown) whose canonical path is
    // `identity`. Throws "Configuration '%s' includes itself." when it is
    // being parsed already, and the messages for a source more than
    // `maxNesting` levels below the first or beyond `maxSources` in the
    // parse, naming `name`.
    entered(parseContext& context, const char* name,
            const std::string& identity, int maxNesting, int maxSources);
    ~entered();
    entered(const entered&) = delete;
    entered& operator=(const entered&) = delete;

   private:
    parseContext& context;
  };

 private:
  std::vector<std::string> active;  // canonical paths, outermost first
  int parsed = 0;                   // sources entered, the first included
};

#endif
