/*
 * Checks the message made for each kind of failure, thrown and passed on as a top-level catch
 * would.
 */
#include "util/internalError.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

std::string messageFor(const std::function<void()>& fail) {
  try {
    fail();
  } catch (...) {
    char* message = createInternalErrorMessage(std::current_exception());
    // Null falls back to the static message, as callers must.
    std::string text = message ? message : kOutOfMemoryMessage;
    delete[] message;
    return text;
  }
  return "<nothing thrown>";
}

}  // namespace

TEST(createInternalErrorMessage, saysWhatIsKnownOfAnyFailure) {
  // Each case throws one kind of failure; the substr case throws std::out_of_range with the GNU
  // standard library's wording.
  struct {
    std::function<void()> fail;
    std::string message;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "Internal error: out of memory"},
      {[] { std::string().substr(1); },
       "Internal error: basic_string::substr: __pos (which is 1) > "
       "this->size() (which is 0)"},
      {[] {
         // std::system_error's what() joins the given text and the error code's description.
         throw std::system_error(
             std::make_error_code(std::errc::resource_unavailable_try_again),
             "thread");
       },
       "Internal error: thread: Resource temporarily unavailable"},
      {[] { throw 42; }, "Internal error: an exception of unknown kind"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, messageFor(c.fail));
}
