/*
 * Checks the owned string list through its public calls: order and pointer identity after append,
 * insert and remove, growth past 8 slots, null elements, the thrown messages on bad indices, and
 * find's lowest match and argument order. Each list is filled with fresh createStringCopy strings,
 * so the list's destructor frees them.
 */
#include "util/stringArray.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/testSupport.h"
#include "util/strings.h"

namespace {

// Each item is copied with createStringCopy, because the list takes over and later delete[]s what
// it is given.
void fill(stringArray* list, const std::vector<std::string>& items) {
  for (const std::string& item : items)
    list->append(createStringCopy(item.c_str()));
}

// Records the arguments of the last comparison so that their order can be
// checked.
const char* lastFirst = nullptr;
const char* lastSecond = nullptr;
int recordingCompare(const char* a, const char* b) {
  lastFirst = a;
  lastSecond = b;
  return strcmp(a, b);
}

}  // namespace

TEST(stringArray, startsEmpty) {
  stringArray list;
  EXPECT_EQ(0, list.size());
  EXPECT_EQ(-1, list.find("a", strcmp));
}

TEST(stringArray, appendKeepsTheVeryPointerInOrder) {
  stringArray list;
  std::vector<char*> appended;
  for (const char* text : {"one", "two", "three", "four"}) {
    appended.push_back(createStringCopy(text));
    list.append(appended.back());
  }
  ASSERT_EQ(4, list.size());
  // list[i] must return the very pointer handed to append, not a copy.
  for (int i = 0; i < 4; i++) EXPECT_EQ(appended[i], list[i]);
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "four"}),
            contents(list));
}

TEST(stringArray, nullElementsAreKeptAndSkippedWhenFreed) {
  stringArray list;
  // Null elements count toward size() and move like any other element; delete[] of a null pointer
  // does nothing.
  list.append(nullptr);
  list.append(createStringCopy("x"));
  list.append(nullptr);
  EXPECT_EQ((std::vector<std::string>{"<null>", "x", "<null>"}),
            contents(list));
  list.remove(0);
  EXPECT_EQ((std::vector<std::string>{"x", "<null>"}), contents(list));
}

TEST(stringArray, removeClosesTheGapKeepingOrder) {
  struct removeCase {
    std::vector<std::string> before;
    int index;
    std::vector<std::string> after;
  };
  const removeCase cases[] = {
      {{"a", "b", "c"}, 1, {"a", "c"}},
      {{"a", "b", "c"}, 0, {"b", "c"}},
      {{"a", "b", "c"}, 2, {"a", "b"}},
      {{"a"}, 0, {}},
  };
  for (const removeCase& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index) + " of " +
                 std::to_string(c.before.size()));
    stringArray list;
    fill(&list, c.before);
    std::vector<char*> kept;
    // The surviving pointers are collected before remove, because remove frees the element at
    // c.index.
    for (int i = 0; i < list.size(); i++)
      if (i != c.index) kept.push_back(list[i]);
    list.remove(c.index);
    EXPECT_EQ(c.after, contents(list));
    // The remaining elements are the same pointers, not copies.
    ASSERT_EQ((int)kept.size(), list.size());
    for (int i = 0; i < list.size(); i++) EXPECT_EQ(kept[i], list[i]);
  }
}

TEST(stringArray, insertPutsTheElementAtItsIndexKeepingOrder) {
  struct insertCase {
    std::vector<std::string> before;
    int index;
    std::vector<std::string> after;
  };
  // In the last case the 8 elements fill the initial 8 slots, so insert's append must first grow
  // the array to 16 before shifting elements 3 to 7 up.
  const insertCase cases[] = {
      {{}, 0, {"x"}},
      {{"a", "b"}, 0, {"x", "a", "b"}},
      {{"a", "b"}, 1, {"a", "x", "b"}},
      {{"a", "b"}, 2, {"a", "b", "x"}},
      // Past a growth of the pointer array.
      {{"1", "2", "3", "4", "5", "6", "7", "8"},
       3,
       {"1", "2", "3", "x", "4", "5", "6", "7", "8"}},
  };
  for (const insertCase& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index) + " of " +
                 std::to_string(c.before.size()));
    stringArray list;
    fill(&list, c.before);
    char* inserted = createStringCopy("x");
    list.insert(c.index, inserted);
    EXPECT_EQ(c.after, contents(list));
    // The element at the index is the inserted pointer itself, not a copy.
    EXPECT_EQ(inserted, list[c.index]);
  }
}

TEST(stringArray, removingTheLastElementAllowsAppendingAgain) {
  stringArray list;
  list.append(createStringCopy("only"));
  // Removing the only element frees the pointer array; the following append must rebuild it from
  // nothing.
  list.remove(0);
  EXPECT_EQ(0, list.size());
  EXPECT_EQ(-1, list.find("only", strcmp));
  list.append(createStringCopy("again"));
  EXPECT_EQ((std::vector<std::string>{"again"}), contents(list));
}

TEST(stringArray, badIndexThrowsAndChangesNothing) {
  struct badIndexCase {
    int listSize;
    int index;
  };
  // Each pair is a list size and an index that is invalid for remove and [], covering an empty
  // list, a negative index, one past the end and far past it.
  const badIndexCase cases[] = {{0, 0}, {0, -1}, {3, -1}, {3, 3}, {3, 100}};
  for (const badIndexCase& c : cases) {
    SCOPED_TRACE("index " + std::to_string(c.index) + " of " +
                 std::to_string(c.listSize));
    stringArray list;
    std::vector<std::string> items;
    for (int i = 0; i < c.listSize; i++) items.push_back(std::to_string(i));
    fill(&list, items);
    EXPECT_EQ("stringArray.remove: Array index out of bounds.",
              thrownMessage([&] { list.remove(c.index); }));
    EXPECT_EQ("stringArray[]: Array index out of bounds.",
              thrownMessage([&] { list[c.index]; }));
    if (c.index != c.listSize) {
      EXPECT_EQ("stringArray.insert: Array index out of bounds.",
                thrownMessage([&] {
                  // A non-negative index is shifted by one so that it also lies past size(): 3 of
                  // 3 tries 4, and 100 of 3 tries 101. insert frees the rejected copy before it
                  // throws, so nothing leaks.
                  list.insert(c.index < 0 ? c.index : c.index + 1,
                              createStringCopy("x"));
                }));
    }
    EXPECT_EQ(items, contents(list));
  }
}

TEST(stringArray, findReturnsTheLowestMatchingIndex) {
  stringArray list;
  // "/x/b.jar" appears at 1 and 3, and "/X/A.JAR" differs from index 0 only in case. Both let the
  // cases show that the lowest match wins and that the comparison function decides what is equal.
  fill(&list, {"/x/a.jar", "/x/b.jar", "/X/A.JAR", "/x/b.jar"});
  struct findCase {
    const char* wanted;
    int (*compare)(const char*, const char*);
    int expected;
  };
  const findCase cases[] = {
      {"/x/a.jar", strcmp, 0},
      {"/x/b.jar", strcmp, 1},
      {"/X/A.JAR", strcmp, 2},
      {"/X/A.JAR", strcasecmp, 0},
      {"/X/B.JAR", strcasecmp, 1},
      {"/x/c.jar", strcmp, -1},
      {"", strcmp, -1},
  };
  for (const findCase& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(c.expected, list.find(c.wanted, c.compare));
  }
}

TEST(stringArray, findPassesTheSearchedStringFirst) {
  stringArray list;
  fill(&list, {"element"});
  const char* wanted = "wanted";
  lastFirst = lastSecond = nullptr;
  // A single non-matching element makes exactly one call, so the recorded arguments are those of
  // that call.
  EXPECT_EQ(-1, list.find(wanted, recordingCompare));
  EXPECT_EQ(wanted, lastFirst);
  EXPECT_EQ(list[0], lastSecond);
}
