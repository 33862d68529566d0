/*
 * Tracks the configuration sources being parsed: constructing an entered checks nesting depth, the
 * total source count and self-inclusion before pushing the source's identity, and its destructor
 * pops it.
 */
#include "config/parseContext.h"

#include "util/strings.h"

parseContext::entered::entered(parseContext& context, const char* name,
                               const std::string& identity, int maxNesting,
                               int maxSources)
    : context(context) {
  // With maxNesting 2, entering passes while 2 sources are active and throws while 3 are.
  if ((int)context.active.size() > maxNesting)
    throwMessage(
        "Configuration '%s' is nested too deeply: include and includedir "
        "go at most %d levels deep.",
        name, maxNesting);
  if (++context.parsed > maxSources)
    throwMessage(
        "Configuration '%s' is one source too many: a launch reads at most "
        "%d (do include and includedir repeat sources?).",
        name, maxSources);
  for (const std::string& active : context.active)
    if (active == identity)
      throwMessage("Configuration '%s' includes itself.", name);
  context.active.push_back(identity);
}

parseContext::entered::~entered() { context.active.pop_back(); }
