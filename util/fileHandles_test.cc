/*
 * Checks fileDescriptor's ownership with real descriptors on /dev/null: a holder closes only what
 * it still holds, moves and release leave it holding none, and close reports the system's outcome.
 */
#include "util/fileHandles.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace {

// F_GETFD fails on a descriptor number that is not open, which tells closed from open.
bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int openNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

}  // namespace

TEST(fileDescriptor, closesWhatItHoldsExactlyOnce) {
  int first = openNull();
  int second = openNull();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  {
    fileDescriptor holder(first);
    EXPECT_TRUE(holder.valid());
    EXPECT_EQ(first, holder.get());
    holder.reset(second);
    EXPECT_FALSE(isOpen(first)) << "reset closes the one it held";
    EXPECT_TRUE(isOpen(second));

    // Moving passes the descriptor on without closing it; only the holder left at the end of the
    // block closes it.
    fileDescriptor moved(std::move(holder));
    // What a move leaves behind is part of the contract.
    EXPECT_FALSE(holder.valid());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(second, moved.get());
    fileDescriptor assigned;
    assigned = std::move(moved);
    EXPECT_EQ(second, assigned.get());
    EXPECT_TRUE(isOpen(second));
  }
  EXPECT_FALSE(isOpen(second)) << "the last holder closes it";
}

TEST(fileDescriptor, releaseHandsTheDescriptorOver) {
  int fd = openNull();
  ASSERT_GE(fd, 0);
  {
    fileDescriptor holder(fd);
    EXPECT_EQ(fd, holder.release());
    EXPECT_FALSE(holder.valid());
  }
  EXPECT_TRUE(isOpen(fd));
  close(fd);
}

TEST(fileDescriptor, closeReportsItsOutcome) {
  fileDescriptor none;
  EXPECT_EQ(0, none.close());

  fileDescriptor open(openNull());
  int fd = open.get();
  EXPECT_EQ(0, open.close());
  EXPECT_FALSE(open.valid());
  EXPECT_FALSE(isOpen(fd));

  // A descriptor that someone else already closed: the failure and its
  // reason reach the caller.
  fileDescriptor stale(openNull());
  // Closed behind the holder's back, so the holder's own close gets EBADF; the holder still drops
  // it, and its destructor then closes nothing.
  ASSERT_EQ(0, ::close(stale.get()));
  errno = 0;
  EXPECT_EQ(-1, stale.close());
  EXPECT_EQ(EBADF, errno);
  EXPECT_FALSE(stale.valid());
}
